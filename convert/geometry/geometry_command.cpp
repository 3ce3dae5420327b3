// The geometry command: the document read by the bulk page reader, the
// operation run by the geometry handle, the result written by the bulk
// page writer with the channels carried along.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "OrvelGeometry.h"
#include "OrvelPage.h"
#include "geometry/geometry.h"

namespace ot {

namespace {

// Owns the three library handles for one command and frees them on whichever return is taken. Pass
// it by reference: a copy would free the same handles twice.
struct Handles {
    OrvelPageReader* reader = orvel_page_reader_new();
    OrvelPageWriter* writer = orvel_page_writer_new();
    OrvelGeometry* geometry = orvel_geometry_new();
    ~Handles() {
        orvel_page_reader_free(reader);
        orvel_page_writer_free(writer);
        orvel_geometry_free(geometry);
    }
};

// Writes one line: the label, the index unless it is negative, then the four bounds. The page's
// own box is passed with index -1 and so has no number.
void putBox(OutputBuffer& o, const char* label, long long index, const OrvelGeometryBox& b) {
    o.put(label);
    if (index >= 0) {
        o.put(' ');
        o.putInt(index);
    }
    // A minimum above the maximum marks a box that holds nothing; "stroke 3 empty" is then written
    // in place of numbers.
    if (b.minX > b.maxX) {
        o.put(" empty\n");
        return;
    }
    for (double v : {b.minX, b.minY, b.maxX, b.maxY}) {
        o.put(' ');
        o.putThreeDecimals(v);
    }
    o.put('\n');
}

// The boxes are computed before the output is opened, so a failure of the geometry leaves an
// existing output file as it was.
int bbox(const GeometryOptions& a, Handles& h, const OrvelPage& page, CommandIo& io) {
    int flags = (a.transformed ? ORVEL_GEOMETRY_TRANSFORMED : 0) | (a.widths ? ORVEL_GEOMETRY_WIDTHS : 0);
    const OrvelGeometryBox* boxes;
    OrvelGeometryBox all;
    if (orvel_geometry_bounds(h.geometry, &page, flags, &boxes, &all) != ORVEL_PAGE_OK) {
        io.error(a.name + ": " + orvel_geometry_message(h.geometry));
        return 1;
    }
    OutputBuffer o;
    std::string err;
    if (!o.open(a.out.empty() ? "-" : a.out, err, io.standardOutput)) {
        io.error(err);
        return 1;
    }
    putBox(o, "page", -1, all);
    for (int64_t s = 0; s < page.strokeCount; ++s) putBox(o, "stroke", s, boxes[s]);
    // Closing can fail too, so success is returned only after it.
    if (!o.close(err)) {
        io.error(err);
        return 1;
    }
    return 0;
}

// For erase and hit, which take no account of widths; bbox builds its own flags.
int flagsOf(const GeometryOptions& a) { return a.transformed ? ORVEL_GEOMETRY_TRANSFORMED : 0; }

// What is wrong with the options of erase and hit, or "".
std::string optionError(const GeometryOptions& a) {
    // Coordinates come interleaved, so the count must be even and reach twice the least number of
    // points. For a lasso (least 3), 6 numbers pass while 4 or 7 do not.
    auto pairs = [](const std::vector<double>& v, size_t least) {
        return v.size() % 2 == 0 && v.size() >= 2 * least;
    };
    if (a.operation == "erase") {
        if (!pairs(a.path, 1)) return "erase: --path takes x,y of one point or more";
        return "";
    }
    // The other operations have no checks here; a value the library refuses is reported after its
    // call.
    if (a.operation != "hit") return "";
    // Each non-empty list adds 1, so none gives 0 and two give 2, and both are refused.
    // hitStrokes() relies on exactly one being there.
    int given = !a.point.empty() + !a.rect.empty() + !a.lasso.empty();
    if (given != 1) return "hit: give one of --point, --rect and --lasso";
    if (!a.point.empty() && a.point.size() != 2) return "hit: --point takes x,y";
    if (!a.rect.empty() && a.rect.size() != 4) return "hit: --rect takes x0,y0,x1,y1";
    if (!a.lasso.empty() && !pairs(a.lasso, 3)) return "hit: --lasso takes x,y of three points or more";
    if (a.wholly && a.lasso.empty()) return "hit: --wholly goes with --lasso";
    // A distance of 0 is the default and cannot be told from one not given, so it passes with any
    // shape.
    if (a.distance != 0 && a.point.empty()) return "hit: --distance goes with --point";
    return "";
}

// The strokes the hit test finds: near the point, crossing the rectangle
// (its corners in either order) or inside the lasso.
int hitStrokes(const GeometryOptions& a, Handles& h, const OrvelPage& page, const int64_t** found,
               int64_t* count) {
    // Must run after optionError() has passed: the elements of rect and point are read here
    // without a check of their size.
    if (!a.rect.empty()) {
        const std::vector<double>& r = a.rect;
        // The smaller value of each axis goes first, so corners 5,8,1,2 are searched as 1,2,5,8.
        return orvel_geometry_hit_rect(h.geometry, &page, std::min(r[0], r[2]), std::min(r[1], r[3]),
                                       std::max(r[0], r[2]), std::max(r[1], r[3]), flagsOf(a), nullptr, found,
                                       count);
    }
    if (!a.lasso.empty()) {
        int mode = a.wholly ? ORVEL_GEOMETRY_LASSO_WHOLLY : ORVEL_GEOMETRY_LASSO_PARTLY;
        return orvel_geometry_hit_lasso(h.geometry, &page, a.lasso.data(), int64_t(a.lasso.size() / 2), mode,
                                        flagsOf(a), nullptr, found, count);
    }
    // With neither a rectangle nor a lasso, the point is what was given.
    return orvel_geometry_hit_point(h.geometry, &page, a.point[0], a.point[1], a.distance, flagsOf(a),
                                    nullptr, found, count);
}

int hit(const GeometryOptions& a, Handles& h, const OrvelPage& page, CommandIo& io) {
    const int64_t* found = nullptr;
    int64_t count = 0;
    int r = hitStrokes(a, h, page, &found, &count);
    if (r != ORVEL_PAGE_OK) {
        // Lack of memory is a failure of the run (1); other refusals are put down to the options
        // and give 2.
        if (r == ORVEL_PAGE_NO_MEMORY) {
            io.error("out of memory");
            return 1;
        }
        io.usageError("hit: " + std::string(orvel_geometry_message(h.geometry)));
        return 2;
    }
    OutputBuffer o;
    std::string err;
    if (!o.open(a.out.empty() ? "-" : a.out, err, io.standardOutput)) {
        io.error(err);
        return 1;
    }
    // Finding no stroke is not an error: the output is then empty and the status 0.
    for (int64_t k = 0; k < count; ++k) {
        o.putInt(found[k]);
        o.put('\n');
    }
    if (!o.close(err)) {
        io.error(err);
        return 1;
    }
    return 0;
}

// Chooses the library call by name and returns its code, leaving the messages to transform(). A
// name not compared here ends as a resample.
int run(const GeometryOptions& a, Handles& h, const OrvelPage& page, const OrvelPageChannels* channels,
        OrvelGeometryPage& out) {
    if (a.operation == "erase")
        return orvel_geometry_erase(h.geometry, &page, channels, a.path.data(), int64_t(a.path.size() / 2),
                                    a.radius, flagsOf(a), nullptr, &out);
    if (a.operation == "simplify")
        return orvel_geometry_simplify(h.geometry, &page, channels, a.epsilon, &out);
    if (a.operation == "smooth")
        return orvel_geometry_smooth(h.geometry, &page, channels, a.amount, a.passes, &out);
    // A positive count wins over the spacing, which is then not looked at.
    if (a.count > 0) return orvel_geometry_resample_count(h.geometry, &page, channels, a.count, &out);
    return orvel_geometry_resample(h.geometry, &page, channels, a.spacing, &out);
}

// Whether the page form holds the whole document: written back unchanged,
// it gives the same bytes.
bool pageHoldsDocument(Handles& h, const OrvelPage& page, const OrvelPageChannels& channels,
                       const DocumentBytes& bytes) {
    // Guards against silent loss: what the page form cannot hold would be missing from the
    // rewritten bytes. The sizes are compared first, so memcmp never reads past the shorter
    // document. A rewrite with an image or text pool is refused as well.
    OrvelPageDocument same;
    if (orvel_page_write_channels(h.writer, &page, &channels, &same) != ORVEL_PAGE_OK) return false;
    return same.size == int64_t(bytes.document.size) && same.imageSize == 0 && same.textUnits == 0 &&
           std::memcmp(same.data, bytes.document.data, bytes.document.size) == 0;
}

int transform(const GeometryOptions& a, Handles& h, const OrvelPage& page, const DocumentBytes& bytes,
              CommandIo& io) {
    std::string out = a.out.empty() ? "-" : a.out;
    // Checked before any work is done; an empty name has already become "-", so both spellings of
    // standard output are caught.
    if (out == "-" && io.standardOutputIsTerminal) {
        io.usageError(a.operation + ": refusing to write a binary document to a terminal; give -o DOC");
        return 2;
    }
    OrvelPageChannels channels{};
    // The structure's size has to be filled in before the library is given the structure.
    channels.structSize = sizeof channels;
    // A failure here is not reported by itself. The page goes on with no channels, and the
    // comparison below decides whether that still gives the document's bytes.
    if (orvel_page_reader_channels(h.reader, &channels) != ORVEL_PAGE_OK) channels.channelCount = 0;
    // This comes before the operation, while page and channels are still as read; afterwards a
    // difference from the source would be expected and prove nothing.
    if (!pageHoldsDocument(h, page, channels, bytes)) {
        io.error(a.name +
                 ": the document holds records besides strokes, containers, draw attributes and transforms "
                 "(rectangles, sources, values), which the geometry commands do not keep; nothing written");
        return 1;
    }
    OrvelGeometryPage result;
    int r = run(a, h, page, &channels, result);
    if (r == ORVEL_PAGE_NO_MEMORY) {
        io.error("out of memory");
        return 1;
    }
    if (r != ORVEL_PAGE_OK) {
        io.usageError(a.operation + ": " + orvel_geometry_message(h.geometry));
        return 2;
    }
    OrvelPageDocument doc;
    // Takes the channels from the result, not those read above, because the operation may change
    // the number of points and the values must follow them.
    if (orvel_page_write_channels(h.writer, &result.page, result.channels, &doc) != ORVEL_PAGE_OK) {
        io.error(a.name + ": " + orvel_page_writer_message(h.writer));
        return 1;
    }
    std::string err;
    // The output is touched only now, with the whole new document in memory, so the earlier
    // failures leave an existing file unchanged.
    if (!writeFile(out, doc.data, size_t(doc.size), err, io.standardOutput)) {
        io.error(err);
        return 1;
    }
    return 0;
}

// Runs the command and returns its exit status. Options are checked first, so a bad one gives 2
// even when the document is damaged too.
int geometryStatus(const GeometryOptions& a, const DocumentBytes& bytes, CommandIo& io) {
    std::string bad = optionError(a);
    if (!bad.empty()) {
        io.usageError(bad);
        return 2;
    }
    Handles h;
    // Tested once here, so the functions below can use the three handles without checks of their
    // own.
    if (!h.reader || !h.writer || !h.geometry) {
        io.error("out of memory");
        return 1;
    }
    OrvelPage page;
    int r = orvel_page_read(h.reader, bytes.document.data, int64_t(bytes.document.size), bytes.images.data,
                            int64_t(bytes.images.size), bytes.texts, int64_t(bytes.textUnits), &page);
    // Done before the result is tested, so it happens for a failed read as well.
    dropLines(io.libraryLines);
    if (r != ORVEL_PAGE_OK) {
        // A negative offset means the error has no place in the document, and the message then
        // ends without one.
        int64_t at = orvel_page_reader_offset(h.reader);
        io.error(a.name + ": " + orvel_page_reader_message(h.reader) +
                 (at >= 0 ? strprintf(" at byte %lld", static_cast<long long>(at)) : std::string()));
        return 1;
    }
    // These two only report on the page. Any other name goes to transform(), which writes a
    // document.
    if (a.operation == "bbox") return bbox(a, h, page, io);
    if (a.operation == "hit") return hit(a, h, page, io);
    return transform(a, h, page, bytes, io);
}

}  // namespace

CommandResult geometry(const GeometryOptions& options, const DocumentBytes& bytes, CommandIo& io) {
    return resultOf(geometryStatus(options, bytes, io), io);
}

}  // namespace ot
