/*
 * Turns one XML file of handwriting into a single Drawing. The first call of next reads the whole
 * input, chooses its encoding, parses it and finds the root element, then fills the drawing with
 * labels and after them strokes; later calls return false. A read error is a failure in the
 * diagnostics, while bad XML or another root element only warns, and none of these gives a
 * drawing. Strokes are walked twice, because the time tick must be known before the first time is
 * stored.
 */
#include "whiteboard/whiteboard.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ot::whiteboard {

using dataset::Diagnostics;
using dataset::Drawing;

namespace {

// The file's own encoding: what its declaration names, else UTF-8 when its
// bytes are UTF-8 and ISO-8859-1 (the data set's) when they are not.
pugi::xml_encoding encodingOf(const std::vector<uint8_t>& b) {
    // Only the first 200 bytes are searched, so a declaration that closes later counts as none.
    std::string head(reinterpret_cast<const char*>(b.data()), std::min<size_t>(b.size(), 200));
    size_t end = head.find("?>");
    // The declaration must start at byte 0. After a byte order mark or a blank it is not seen, and
    // the bytes decide.
    std::string decl =
        head.compare(0, 5, "<?xml") == 0 && end != std::string::npos ? head.substr(0, end) : "";
    for (char& c : decl) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (decl.find("iso-8859-1") != std::string::npos || decl.find("latin1") != std::string::npos)
        return pugi::encoding_latin1;
    if (decl.find("utf-8") != std::string::npos) return pugi::encoding_utf8;
    size_t i = 0;
    while (i < b.size()) {
        uint8_t c = b[i];
        // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14,
        // so three. A stray continuation byte gives 0, which means ISO-8859-1.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // A sequence cut off by the end of the input also counts as not UTF-8.
        if (!n || i + n > b.size()) return pugi::encoding_latin1;
        for (size_t k = 1; k < n; ++k)
            if ((b[i + k] & 0xC0) != 0x80) return pugi::encoding_latin1;
        i += n;
    }
    return pugi::encoding_utf8;
}

// Accepts an attribute only when the whole text is one finite number; a missing one reads as ""
// and fails. On success decimals is raised, never lowered, so one variable can gather the maximum
// over many calls.
bool number(const pugi::xml_node& n, const char* name, double& v, int* decimals) {
    const char* s = n.attribute(name).value();
    char* end = nullptr;
    v = std::strtod(s, &end);
    if (end == s || *end || !std::isfinite(v)) return false;
    if (decimals) *decimals = std::max(*decimals, dataset::writtenDecimals(s, size_t(end - s)));
    return true;
}

// An element's attributes as "name=value name=value".
std::string attributes(const pugi::xml_node& n) {
    std::string s;
    for (const pugi::xml_attribute& a : n.attributes())
        s += std::string(s.empty() ? "" : " ") + a.name() + "=" + a.value();
    return s;
}

// Holds references to the input and the diagnostics, so both must outlive the reader.
class Reader : public dataset::DrawingReader {
public:
    Reader(dataset::ByteInput& in, Diagnostics& diag) : in_(in), diag_(diag) {}

    bool next(Drawing& d) override {
        if (done_ || diag_.stopped()) return false;
        // Set before reading, so a failed attempt is not repeated by the next call.
        done_ = true;
        std::vector<uint8_t> text;
        uint8_t chunk[65536];
        for (size_t got; (got = in_.read(chunk, sizeof chunk)) > 0;)
            text.insert(text.end(), chunk, chunk + got);
        // A read of 0 bytes ends the loop at the end of input and on failure alike; only this
        // check tells them apart.
        if (in_.failed()) {
            diag_.fail("read error");
            return false;
        }
        pugi::xml_document doc;
        pugi::xml_parse_result r =
            doc.load_buffer(text.data(), text.size(), pugi::parse_default, encodingOf(text));
        if (!r) {
            diag_.warn(dataset::byteAt(uint64_t(r.offset)),
                       std::string("bad XML (") + r.description() + "), the file skipped");
            return false;
        }
        pugi::xml_node root = doc.child("WhiteboardCaptureSession");
        if (!root) {
            diag_.warn("", "not a WhiteboardCaptureSession file, skipped");
            return false;
        }
        d.clear();
        d.resolution = 1;
        labels(root, d);
        // A file with the right root but no usable points still gives a drawing, with its labels
        // alone.
        return strokes(root, d);
    }
    uint64_t offset() const override { return in_.offset(); }

private:
    void labels(const pugi::xml_node& root, Drawing& d) {
        std::string transcription;
        for (pugi::xml_node line : root.child("Transcription").children("TextLine"))
            transcription += std::string(transcription.empty() ? "" : "\n") + line.attribute("text").value();
        if (root.child("Transcription")) d.addLabel("transcription", transcription);
        // Takes the first element in document order that has the attribute, wherever it stands.
        pugi::xpath_node writer = root.select_node("//*[@writerID]");
        if (writer) d.addLabel("writer", writer.node().attribute("writerID").value());
        for (pugi::xml_node n : root.child("General").children())
            if (std::strcmp(n.name(), "") != 0) d.addLabel("general:" + std::string(n.name()), attributes(n));
        for (pugi::xml_node n : root.child("WhiteboardDescription").children())
            d.addLabel("whiteboard:" + std::string(n.name()), attributes(n));
    }

    bool strokes(const pugi::xml_node& root, Drawing& d) {
        // The decimals of the times first: one tick for the whole line.
        int decimals = 0;
        double v;
        for (pugi::xml_node s : root.child("StrokeSet").children("Stroke"))
            for (pugi::xml_node p : s.children("Point")) number(p, "time", v, &decimals);
        // At most nine decimals. Times "12.5" and "12.53" give 2 decimals, a tick of 0.01 and a
        // stored 1253 for the second.
        decimals = std::min(decimals, 9);
        double ticks = std::pow(10.0, decimals);
        d.tick = 1 / ticks;
        size_t index = 0;
        bool timed = true;
        // Filled in step with the drawing's points: a skipped point reaches neither.
        std::vector<int64_t> times;
        for (pugi::xml_node s : root.child("StrokeSet").children("Stroke")) {
            ++index;
            size_t before = d.x.size();
            for (pugi::xml_node p : s.children("Point")) {
                double x, y, t = 0;
                if (!number(p, "x", x, nullptr) || !number(p, "y", y, nullptr)) {
                    diag_.warn(
                        dataset::byteAt(uint64_t(p.offset_debug())),
                        "point without a numeric x and y in stroke " + std::to_string(index) + ", skipped");
                    continue;
                }
                // The bound lies just under 2^53, where doubles still hold every integer. One
                // point without a usable time drops the times of the whole line.
                if (!number(p, "time", t, nullptr) || !(std::fabs(t * ticks) < 9e15)) timed = false;
                d.addPoint(x, y);
                times.push_back(std::llround(t * ticks));
            }
            // No endStroke for a stroke that added no point, so no empty stroke is stored. The
            // index still counts it, and warnings keep the file's numbering.
            if (d.x.size() == before) {
                diag_.warn(dataset::byteAt(uint64_t(s.offset_debug())),
                           "empty stroke " + std::to_string(index) + ", skipped");
                continue;
            }
            d.endStroke();
        }
        if (timed)
            d.t = std::move(times);
        else if (!d.x.empty())
            diag_.warn("", "points without a time: the line is kept without time");
        return true;
    }

    dataset::ByteInput& in_;
    Diagnostics& diag_;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<dataset::DrawingReader> reader(dataset::ByteInput& in, Diagnostics& diag) {
    return std::make_unique<Reader>(in, diag);
}

}  // namespace ot::whiteboard
