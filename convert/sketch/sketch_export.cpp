// export sketch-ndjson: each drawing container of a document made by an
// import written back as one line of the ndjson form.
#include <cmath>
#include <cstring>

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

void coordinate(double v, double step, std::string& out) {
    int d;
    double r = dataset::shortestNear(v, step, d);
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", d, r);
    out += b;
}

struct Stroke {
    std::vector<float> points;
    std::vector<int64_t> t;
};

class NdjsonSink : public ItemSink {
public:
    explicit NdjsonSink(OutputBuffer& out) : out_(out) {}

    void beginContainer(const Item& c) override {
        ++depth_;
        if (c.tag == dataset::kDrawingTag && !in_) {
            in_ = true;
            drawingDepth_ = depth_;
            hasMap_ = false;
            labels_.clear();
            strokes_.clear();
        } else if (in_ && c.tag == dataset::kLabelTag && depth_ == drawingDepth_ + 1) {
            label_ = depth_;
            type_.clear();
            text_.clear();
        } else if (in_ && c.tag == dataset::kChannelGroup) {
            group_ = depth_;
        }
    }
    void endContainer() override {
        if (label_ == depth_) {
            labels_.push_back({type_, text_});
            label_ = 0;
        }
        if (group_ == depth_) group_ = 0;
        if (in_ && depth_ == drawingDepth_) {
            writeLine();
            in_ = false;
        }
        --depth_;
    }
    void item(const Item& it) override {
        if (!in_) return;
        if (label_) {
            if (it.kind == IK::Bytes && it.tag == dataset::kLabelTypeTag) type_.assign(it.bytes.begin(), it.bytes.end());
            if (it.kind == IK::Bytes && it.tag == dataset::kLabelTextTag)
                utf16leToUtf8(it.bytes.data(), it.bytes.size(), text_);
        } else if (it.kind == IK::Transform && !hasMap_) {
            hasMap_ = true;
            float m[6];
            for (int k = 0; k < 6; ++k) std::memcpy(&m[k], &it.xf[size_t(k)], 4);
            scale_ = m[0];
            tx_ = m[2];
            ty_ = m[5];
        } else if (it.kind == IK::Points || it.kind == IK::Track || it.kind == IK::Outline) {
            strokes_.push_back({it.points, {}});
        } else if (it.kind == IK::Bytes && it.tag == dataset::kChannelRecord && group_ && !strokes_.empty()) {
            dataset::IntChannelView v;
            if (dataset::decodeIntChannel(it.bytes.data(), it.bytes.size(), v) && v.name == "T" &&
                v.count * 2 == strokes_.back().points.size()) {
                for (size_t i = 0; i < v.count; ++i) strokes_.back().t.push_back(v.origin + v.value(i));
            }
        }
    }
    size_t drawings() const { return drawings_; }

private:
    void writeLine() {
        line_.clear();
        line_ += '{';
        for (const dataset::Label& l : labels_) {
            bool raw = l.type.compare(0, 5, "json:") == 0;
            jsonString(raw ? l.type.substr(5) : l.type, line_);
            line_ += ':';
            if (raw || (l.type == "recognized" && (l.text == "true" || l.text == "false"))) line_ += l.text;
            else jsonString(l.text, line_);
            line_ += ',';
        }
        line_ += "\"drawing\":[";
        double step = hasMap_ ? scale_ / 16 : 1.0 / 16;
        for (size_t s = 0; s < strokes_.size(); ++s) {
            const Stroke& st = strokes_[s];
            line_ += s ? ",[[" : "[[";
            for (int axis = 0; axis < 2; ++axis) {
                if (axis) line_ += "],[";
                for (size_t i = axis; i < st.points.size(); i += 2) {
                    if (i > size_t(axis)) line_ += ',';
                    double v = (axis ? ty_ : tx_) + scale_ * double(st.points[i]);
                    coordinate(v, step, line_);
                }
            }
            line_ += ']';
            if (!st.t.empty()) {
                line_ += ",[";
                for (size_t i = 0; i < st.t.size(); ++i) line_ += (i ? "," : "") + std::to_string(st.t[i]);
                line_ += ']';
            }
            line_ += ']';
        }
        line_ += "]}\n";
        out_.put(line_);
        ++drawings_;
    }

    OutputBuffer& out_;
    int depth_ = 0, drawingDepth_ = 0, label_ = 0, group_ = 0;
    bool in_ = false, hasMap_ = false;
    double scale_ = 1, tx_ = 0, ty_ = 0;
    std::vector<dataset::Label> labels_;
    std::vector<Stroke> strokes_;
    std::string type_, text_, line_;
    size_t drawings_ = 0;
};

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
        NdjsonSink sink(out);
        ItemConverter convert(framer, bytes, sink, check.localStart());
        framer.walk(convert);
        convert.finish();
        dropLines(io.libraryLines);
        if (sink.drawings() == 0)
            io.warning(c.in + ": no drawing container (tag 57) in the document: nothing written");
    }
    if (!out.close(err)) {
        io.error(err);
        return 1;
    }
    return 0;
}

}  // namespace

CommandResult exportNdjson(const ExportCommand& c, CommandIo& io) { return resultOf(exportStatus(c, io), io); }

}  // namespace ot::sketch
