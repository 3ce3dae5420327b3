/*
 * Converts a document held in memory to JSON, SVG, statistics or a check result, and JSON back to
 * a document. The functions that convert or check a document first pass convertible(), which
 * limits sizes and nesting, then hand the bytes to the ot code and put text, flags and errors into
 * a Converted that is reset at the start. fromJson() has no document to parse yet, so it estimates
 * the nesting from the brackets of the text.
 */
#include "conversions.h"

#include <Orvel.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "base/base.h"
#include "items/items.h"
#include "json/json.h"
#include "line_sink.h"
#include "records/records.h"
#include "render/render.h"
#include "report/report.h"

namespace orvel_wasm {

namespace {

// The library's lines of a conversion, from the module's sink.
class ModuleLines : public ot::LibraryLines {
public:
    std::string take() override { return takeLines(); }
};

ot::DocumentBytes bytesOf(const ConversionInput& in) {
    ot::DocumentBytes b;
    b.document = ot::ByteSpan{in.document, in.documentSize};
    b.images = ot::ByteSpan{in.images, in.imagesSize};
    b.texts = in.texts;
    b.textUnits = in.textUnits;
    // Set only when a name was given; otherwise the default of DocumentBytes stands.
    if (!in.missingImages.empty()) b.missingImages = in.missingImages.c_str();
    if (!in.missingTexts.empty()) b.missingTexts = in.missingTexts.c_str();
    return b;
}

std::string tooDeep(int depth) {
    return "containers nest " + std::to_string(depth) + " levels deep; the module converts at most " +
           std::to_string(kMaxConversionDepth);
}

// False, with the error, for input the conversions cannot take.
bool convertible(const ConversionInput& in, Converted& out) {
    // Must come before documentDepth(), which casts these sizes to int. The text pool is limited
    // in 16-bit units, not in bytes.
    if (in.documentSize > INT_MAX || in.imagesSize > INT_MAX || in.textUnits > INT_MAX) {
        out.error = "the document or a pool is larger than the library reads (2 GiB)";
        return false;
    }
    int depth = documentDepth(in);
    if (depth > kMaxConversionDepth) {
        out.error = tooDeep(depth);
        return false;
    }
    return true;
}

// The parser comes from the library's factory and has to go back to it, so a plain delete will not
// do.
struct ParserDeleter {
    void operator()(PullParser* p) const { Orvel::Factory::delPullParser(p); }
};

// An in-memory FILE for the commands that write to standard output.
class MemoryFile {
public:
    // The stream keeps the addresses of data_ and size_ and updates them on flush and close, which
    // is why the object cannot be copied. Both are declared before file_ so that their
    // initializers run before the stream is opened.
    MemoryFile() : file_(open_memstream(&data_, &size_)) {}
    ~MemoryFile() {
        // Closing may still write to the buffer and move it, so the buffer is freed only
        // afterwards. Freeing it is the caller's duty with open_memstream.
        if (file_) std::fclose(file_);
        std::free(data_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;
    std::FILE* file() { return file_; }
    std::string text() {
        // Without the flush, data_ and size_ may lag behind what was written.
        if (file_) std::fflush(file_);
        return data_ ? std::string(data_, size_) : std::string();
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    std::FILE* file_;
};

}  // namespace

int documentDepth(const ConversionInput& in) {
    static const unsigned char noBytes = 0;
    static const unsigned short noUnits = 0;
    std::unique_ptr<PullParser, ParserDeleter> parser(Orvel::Factory::newPullParser(0));
    PullParser* p = parser.get();
    // Empty inputs may come as null pointers, so the address of a static zero stands in for them,
    // with a length of 0.
    p->setImageData(in.images ? in.images : &noBytes, static_cast<int>(in.imagesSize), false);
    p->setTextData(in.texts ? in.texts : &noUnits, static_cast<int>(in.textUnits), false);
    p->setInput(in.document ? in.document : &noBytes, static_cast<int>(in.documentSize), false);
    int depth = 0, deepest = 0;
    // Stops at an error as well, so a damaged document yields the depth reached up to the damage,
    // and reporting it is left to the conversion. Three tags open at once, the body included, give
    // 2.
    for (int ev = p->getEventType(); ev != Orvel::END_DOCUMENT && ev != Orvel::ERROR; ev = p->next()) {
        if (ev == Orvel::START_TAG && ++depth > deepest) deepest = depth;
        if (ev == Orvel::END_TAG) --depth;
    }
    takeLines();
    return deepest > 0 ? deepest - 1 : 0;  // the document body is no nesting
}

// Counts brackets without parsing, so it also gives a number for malformed text. Brackets inside
// strings are skipped: {"a":["]"]} has depth 2.
int jsonDepth(const std::string& text) {
    int depth = 0, deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Steps over the escaped character, so that an escaped quote does not end the
                // string.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

void toJson(const ConversionInput& in, Converted& out) {
    out = Converted();
    if (!convertible(in, out)) return;
    takeLines();
    ot::Doc d;
    d.bytes.assign(in.document, in.document + in.documentSize);
    if (in.imagesSize) d.images.assign(in.images, in.images + in.imagesSize);
    if (in.textUnits) d.texts.assign(in.texts, in.texts + in.textUnits);
    if (!ot::decodeDocument(d)) {
        out.error = "damaged document: " + d.error + " (at " + ot::posText(d.errOff, d.errInPool) + ")";
        takeLines();
        return;
    }
    ot::ItemDoc items;
    std::vector<std::string> warnings;
    std::string err;
    if (!ot::toItems(d, items, err, warnings)) {
        out.error = "the document has no JSON form: " + err;
        takeLines();
        return;
    }
    out.text = ot::itemsToJson(items);
    out.ok = true;
    takeLines();
}

void fromJson(const std::string& text, Converted& out) {
    out = Converted();
    // The form's object and its body take two levels, a container two more
    // (its object and its children).
    int depth = (jsonDepth(text) - 2) / 2;
    // Brackets 8 deep give (8 - 2) / 2 = 3 containers. Text with fewer than two levels gives 0 or
    // -1 and passes. Testing here keeps text that is too deep away from jsonToItems().
    if (depth > kMaxConversionDepth) {
        out.error = tooDeep(depth);
        return;
    }
    takeLines();
    ot::ItemDoc items;
    std::string err;
    if (!ot::jsonToItems(text, items, err)) {
        out.error = "not the JSON form of a document: " + err;
        return;
    }
    ot::Output written;
    ot::replay(items, written);
    out.document = std::move(written.doc);
    out.images = std::move(written.images);
    out.texts = std::move(written.texts);
    out.ok = true;
    takeLines();
}

void toSvg(const ConversionInput& in, Converted& out) {
    out = Converted();
    if (!convertible(in, out)) return;
    ModuleLines lines;
    ot::CommandIo io;
    io.libraryLines = &lines;
    // Messages of every kind are joined with "; ", so error can hold text after a success too.
    // Callers must go by ok.
    io.message = [&out](const std::string& line, ot::MessageKind) {
        out.error += (out.error.empty() ? "" : "; ") + line;
    };
    ot::OutputBuffer o;
    out.ok = ot::writeSvg(in.name, bytesOf(in), o, nullptr, io);
    if (out.ok) out.text = o.text();
    takeLines();
}

void stat(const ConversionInput& in, Converted& out) {
    out = Converted();
    if (!convertible(in, out)) return;
    ModuleLines lines;
    MemoryFile file;
    ot::CommandIo io;
    io.standardOutput = file.file();
    io.libraryLines = &lines;
    io.message = [&out](const std::string& line, ot::MessageKind) {
        out.error += (out.error.empty() ? "" : "; ") + line;
    };
    ot::CommandResult r = ot::stat(in.name, bytesOf(in), io);
    // Taken whatever the status, so output printed before a failure is kept.
    out.text = file.text();
    out.ok = r.status == 0;
    takeLines();
}

void check(const ConversionInput& in, Converted& out) {
    out = Converted();
    if (!convertible(in, out)) return;
    ModuleLines lines;
    ot::Progress progress(in.documentSize, nullptr);
    ot::CheckResult r = ot::checkDocument(bytesOf(in), progress, 0, &lines);
    // ok says that the check ran, while whole carries its verdict. A damaged document can thus
    // give ok with whole false.
    out.ok = true;
    out.whole = r.whole;
    out.text = r.line;
    takeLines();
}

std::string missingPool(const ConversionInput& in) {
    Converted out;
    if (!convertible(in, out)) return "";
    ot::RecordVisitor nothing;
    ot::DocumentBytes bytes = bytesOf(in);
    ot::RecordFramer framer(bytes);
    // The visitor does nothing with the records; the walk is made only for the error it leaves in
    // the framer. An empty result covers input that is not convertible as well as a walk that
    // lacked neither pool.
    framer.walk(nothing);
    ot::Pool pool = framer.error().missingPool;
    return pool == ot::Pool::Images ? "images" : pool == ot::Pool::Texts ? "texts" : "";
}

}  // namespace orvel_wasm
