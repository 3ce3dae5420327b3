// export sketch-ndjson: each drawing container of a document made by an
// import written back as one line of the ndjson form.
#include <cmath>
#include <cstring>

#include "dataset/drawing_items.h"
#include "items/items.h"
#include "records/records.h"
#include "sketch/sketch.h"

namespace ot::sketch {

namespace {

void jsonString(const std::string& s, std::string& out) {
    out += '"';
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20) {
            out += strprintf("\\u%04x", c);
        } else {
            out += char(c);
        }
    }
    out += '"';
}

// shortestNear gives both the number to print and, in d, how many decimals to print it with; step
// is the drawing's resolution.
void coordinate(double v, double step, std::string& out) {
    int d;
    double r = dataset::shortestNear(v, step, d);
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", d, r);
    out += b;
}

// One drawing as a line of the ndjson form: its labels as the fields, in
// their order, then the strokes.
void writeLine(const dataset::Drawing& d, std::string& line) {
    line.clear();
    line += '{';
    for (const dataset::Label& l : d.labels) {
        // A type with the prefix "json:" marks a label whose text is already JSON: type
        // "json:score" with text "3" becomes "score":3, without quotes around the 3. The 5 is the
        // length of that prefix.
        bool raw = l.type.compare(0, 5, "json:") == 0;
        jsonString(raw ? l.type.substr(5) : l.type, line);
        line += ':';
        if (raw || (l.type == "recognized" && (l.text == "true" || l.text == "false")))
            line += l.text;
        else
            jsonString(l.text, line);
        // Always right, also after the last label, because the drawing field follows.
        line += ',';
    }
    line += "\"drawing\":[";
    for (size_t s = 0; s < d.strokeCount(); ++s) {
        // The points of all strokes lie one after another in x, y and t; e is one past the
        // stroke's last point.
        size_t b = d.strokeBegin(s), e = d.ends[s];
        line += s ? ",[[" : "[[";
        for (size_t i = b; i < e; ++i) {
            if (i > b) line += ',';
            coordinate(d.x[i], d.resolution, line);
        }
        line += "],[";
        for (size_t i = b; i < e; ++i) {
            if (i > b) line += ',';
            coordinate(d.y[i], d.resolution, line);
        }
        line += ']';
        // The third array is written only for drawings with times, so a stroke is [[x...],[y...]]
        // or [[x...],[y...],[t...]].
        if (!d.t.empty()) {
            line += ",[";
            for (size_t i = b; i < e; ++i) line += (i > b ? "," : "") + std::to_string(d.t[i]);
            line += ']';
        }
        line += ']';
    }
    line += "]}\n";
}

int exportStatus(const ExportCommand& c, CommandIo& io) {
    Doc d;
    std::string err;
    if (!loadDocument({c.in, "", c.texts}, d, err, nullptr)) {
        io.error(err);
        return 1;
    }
    DocumentBytes bytes = bytesOf(d);
    OutputBuffer out;
    if (!out.open(c.out.empty() ? "-" : c.out, err, io.standardOutput)) {
        io.error(err);
        return 1;
    }
    // One walk checks the document whole before the other writes.
    {
        // Takes the items of the checking walk and drops them, so a damaged document is reported
        // before any line is put out.
        struct Nothing : ItemSink {
            void beginContainer(const Item&) override {}
            void endContainer() override {}
            void item(const Item&) override {}
        } nothing;
        RecordFramer check(bytes);
        ItemConverter look(check, bytes, nothing, SIZE_MAX);
        check.walk(look);
        dropLines(io.libraryLines);
        const FrameError& e = check.error();
        if (!e.ok) {
            io.error(strprintf("%s: error at %s: %s", c.in.c_str(), posText(e.offset, e.inPool).c_str(),
                               e.message.c_str()));
            return 1;
        }
        RecordFramer framer(bytes);
        std::string line;
        // Called once for each drawing; line is kept outside so that its memory is used again, and
        // writeLine clears it first.
        dataset::DrawingItemSink sink([&](const dataset::Drawing& d) {
            writeLine(d, line);
            out.put(line);
        });
        // Takes the start of the local section from the framer of the finished first walk; the
        // converter of that walk had to do with SIZE_MAX.
        ItemConverter convert(framer, bytes, sink, check.localStart());
        framer.walk(convert);
        convert.finish();
        dropLines(io.libraryLines);
        // Only a warning: the status stays 0 and the output is empty.
        if (sink.drawings() == 0)
            io.warning(c.in + ": no drawing container (tag 57) in the document: nothing written");
    }
    // A failure while closing makes the status 1 even though every line was handed over.
    if (!out.close(err)) {
        io.error(err);
        return 1;
    }
    return 0;
}

}  // namespace

CommandResult exportNdjson(const ExportCommand& c, CommandIo& io) {
    return resultOf(exportStatus(c, io), io);
}

}  // namespace ot::sketch
