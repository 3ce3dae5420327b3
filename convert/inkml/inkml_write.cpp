// The items of a document as InkML (docs/inkml.md).
//
// One trace format for the file (X Y, and F when strokes have pressure: a
// regular channel when every stroke has it, an intermittent one otherwise),
// declared as the current context; a brush for each distinct draw attribute
// value and a context with a canvas transform for each distinct transform,
// in the definitions; containers as trace groups that refer to them.
//
// The items come twice, as a walk of the document gives them: the first walk
// only looks (the map, the channels, the definitions, what each container
// becomes and what is lost); the second writes the text as it goes, holding no
// more than the few items of a container written as an annotation or a trace.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <pugixml.hpp>

#include "base/base.h"
#include "inkml/inkml.h"
#include "inkml/inkml_xml.h"

namespace ot::inkml {

namespace {

using pugi::xml_node;

std::string num(double v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// v with d decimals, trailing zeros left out.
std::string_view fixed(double v, int d, char (&buf)[64]) {
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, d);
    char* e = r.ptr;
    if (d > 0) {
        while (e[-1] == '0') --e;
        if (e[-1] == '.') --e;
    }
    if (e - buf == 2 && buf[0] == '-' && buf[1] == '0') return std::string_view(buf + 1, 1);
    return std::string_view(buf, size_t(e - buf));
}

double parsed(std::string_view t) {
    double v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

// The value of a decimal that fixed() wrote, as from_chars reads it: the
// integer of its digits over a power of ten, correctly rounded by the division
// while both are exact doubles.
double decimalValue(std::string_view t) {
    static const double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    uint64_t m = 0;
    size_t digits = 0, decimals = 0;
    bool negative = false, point = false;
    for (char c : t) {
        if (c == '-') {
            negative = true;
        } else if (c == '.') {
            point = true;
        } else {
            m = m * 10 + uint64_t(c - '0');
            if (++digits > 18) return parsed(t);
            if (point) ++decimals;
        }
    }
    if (m >= (uint64_t(1) << 53) || decimals > 22) return parsed(t);
    double v = double(m) / kPow10[decimals];
    return negative ? -v : v;
}

const double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
const int kMostDecimals = 15;
const int64_t kYear2000Ms = 946684800000;  // 2000-01-01 UTC in milliseconds since 1970

// An integer of ticks written with d decimals, every one of them (so that
// the reader finds the same last digit).
void putTicks(OutputBuffer& o, int64_t v, int d) {
    char buf[32];
    uint64_t m = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
    auto r = std::to_chars(buf, buf + sizeof buf, m);
    std::string_view digits(buf, size_t(r.ptr - buf));
    if (v < 0) o.put('-');
    if (d == 0) {
        o.put(digits);
        return;
    }
    if (digits.size() <= size_t(d)) {
        o.put("0.");
        o.spaces(0);
        for (size_t k = digits.size(); k < size_t(d); ++k) o.put('0');
        o.put(digits);
        return;
    }
    o.put(digits.substr(0, digits.size() - size_t(d)));
    o.put('.');
    o.put(digits.substr(digits.size() - size_t(d)));
}

// The shortest resolution r for which unit / r is the scale (as the reader
// computes it); empty when no decimal gives it.
std::string resolutionOf(double unit, double scale) {
    char buf[64];
    auto shortest = std::to_chars(buf, buf + sizeof buf, unit / scale);
    if (unit / parsed(std::string_view(buf, size_t(shortest.ptr - buf))) == scale)
        return std::string(buf, shortest.ptr);
    for (int p = 1; p <= 17; ++p) {
        auto r = std::to_chars(buf, buf + sizeof buf, unit / scale, std::chars_format::general, p);
        if (unit / parsed(std::string_view(buf, size_t(r.ptr - buf))) == scale)
            return std::string(buf, r.ptr);
    }
    return "";
}

// How a channel's values are written: the units, the decimals, and the
// resolution when no power of ten of the units is the scale. The reader's
// scale is (seconds per unit, for time) / 10^decimals / resolution: the
// first choice that gives the record's scale bit for bit is taken.
struct ChannelText {
    std::string units;
    int decimals = 0;
    std::string resolution;  // empty: none
};

ChannelText channelText(const ChannelView& c) {
    struct Unit {
        const char* name;
        double perUnit;
    };
    static const Unit time[] = {{"ms", 1e-3}, {"s", 1}, {"us", 1e-6}, {"ns", 1e-9}};
    std::vector<Unit> units;
    std::string own(c.units);
    if (own == "s") {
        units.assign(std::begin(time), std::end(time));
    } else {
        units.push_back({nullptr, 1});
    }
    ChannelText t;
    t.units = own;
    if (c.kind == ChannelKind::Float32) {  // the reader's scale: per unit / resolution
        if (c.scale != 1.0) t.resolution = resolutionOf(1.0, c.scale);
        return t;
    }
    for (bool withResolution : {false, true})
        for (const Unit& u : units)
            for (int d = 0; d <= kMostDecimals; ++d) {
                double step = u.perUnit / kPow10[d];
                std::string r;
                if (withResolution ? (r = resolutionOf(step, c.scale)).empty() : step / 1.0 != c.scale)
                    continue;
                if (u.name) t.units = u.name;
                t.decimals = d;
                t.resolution = r;
                return t;
            }
    t.units = own;  // no decimal text gives the scale: written under the nearest resolution
    t.decimals = 0;
    t.resolution = num(1.0 / c.scale);
    return t;
}

// The code a value of a coordinate channel reads back as (as the reader computes it).
double codeOf(double v, double t, double step) { return std::round((v - t) / step); }

// The pressure code a value of the F channel (declared 0 to 1) reads back as.
int pressureCode(double v) {
    float f = float(v);
    return f >= 0.996f ? 255 : f <= 0 ? 0 : int(f * 256.0f);
}

bool isStroke(const Item& it) {
    return it.kind == IK::Track || it.kind == IK::Points || it.kind == IK::Outline;
}
bool isText(const Item& it) { return it.kind == IK::Bytes && it.asText && it.pad == 0; }
bool isBrush(const Item& it) { return it.kind == IK::DrawAttr && !it.orphan; }

// The transform of an InkML file's coordinate map, as the first child of its
// outer container.
bool mapOf(const Item& x, CoordMap& m) {
    if (x.kind != IK::Transform) return false;
    float s = bitsFloat(x.xf[0]);
    if (x.xf[0] != x.xf[4] || x.xf[1] != 0 || x.xf[3] != 0 || !(s > 0) || !std::isfinite(s)) return false;
    int e;
    if (std::frexp(double(s), &e) != 0.5) return false;
    CoordMap c;
    c.exponent = e - 1;
    c.tx = bitsFloat(x.xf[2]);
    c.ty = bitsFloat(x.xf[5]);
    if (!std::isfinite(c.tx) || !std::isfinite(c.ty)) return false;
    double span = 65535 * c.step();
    CoordMap back;
    std::string err;
    if (!chooseCoordMap(c.tx, c.tx + span, c.ty, c.ty + span, back, err) || !(back == c)) return false;
    m = c;
    return true;
}

// Text that XML 1.0 can hold: controls other than tab and line feed are left
// out (counted in dropped).
std::string xmlText(const std::string& in, size_t& dropped) {
    std::string s;
    dropped = 0;
    for (char c : in) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\n') {
            ++dropped;
            continue;
        }
        s += c;
    }
    // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are not XML characters either.
    for (size_t p; (p = s.find("\xEF\xBF\xBE")) != std::string::npos ||
                   (p = s.find("\xEF\xBF\xBF")) != std::string::npos;) {
        s.erase(p, 3);
        ++dropped;
    }
    return s;
}

const char* const kDropped = "characters of a text that XML cannot hold (left out)";

// The parts of an annotation container (a type and a text) or nothing.
struct AnnotationParts {
    const Item* type = nullptr;
    const Item* text = nullptr;
    std::string typeText;  // the type as UTF-8
};

bool annotationParts(const std::vector<Item>& children, AnnotationParts& a) {
    for (const Item& k : children) {
        if (k.kind == IK::Bytes && k.tag == kTypeTag && !a.type) {
            a.type = &k;
        } else if (isText(k) && !a.text) {
            a.text = &k;
        } else {
            return false;
        }
    }
    if (a.type) {
        a.typeText.assign(a.type->bytes.begin(), a.type->bytes.end());
        std::vector<uint8_t> probe;
        if (!utf8ToUtf16le(a.typeText, probe)) return false;
    }
    return true;
}

// The annotationXML element an annotation-XML container holds as its text,
// parsed as the reader parses a file, so that it reads back as the same text.
bool annotationXmlOf(const std::vector<Item>& children, pugi::xml_document& frag) {
    if (children.size() != 1 || !isText(children[0])) return false;
    std::string s;
    if (!utf16leToUtf8(children[0].bytes.data(), children[0].bytes.size(), s)) return false;
    if (!frag.load_buffer(s.data(), s.size(), kXmlParseOptions | pugi::parse_fragment)) return false;
    xml_node e = frag.first_child();
    return e && !e.next_sibling() && std::string(e.name()) == "annotationXML";
}

// The transform and the draw attributes that hold for a scope: the first of
// each among its items, which came first, and how many more there were.
struct Scope {
    bool haveX = false, haveB = false, xFirst = false;
    std::array<uint32_t, 6> xf{};
    int daFlags = 0;
    int32_t daInt = 0;
    uint16_t daFixed = 0;
    size_t moreX = 0, moreB = 0;

    void see(const Item& it) {
        if (it.kind == IK::Transform) {
            if (haveX) {
                ++moreX;
                return;
            }
            haveX = true;
            xFirst = !haveB;
            xf = it.xf;
        } else if (isBrush(it)) {
            if (haveB) {
                ++moreB;
                return;
            }
            haveB = true;
            daFlags = it.daFlags;
            daInt = it.daInt;
            daFixed = it.daFixed;
        }
    }
};

// Hands the items on, with each channel group of the convention's shape (a
// stroke, then one valid channel record per channel, as many values as
// points, names distinct) given as its stroke with the channels' payloads;
// any other container of that tag as it came.
class ChannelGroupFolder : public ItemSink {
public:
    void to(ItemSink* s) { out_ = s; }
    void beginContainer(const Item& c) override {
        if (depth_) {
            ++depth_;
            held_.push_back({0, c});
            return;
        }
        if (c.tag != Orvel::CHANNEL_GROUP_TAG) return out_->beginContainer(c);
        depth_ = 1;
        held_.clear();
        group_ = c;
    }
    void endContainer() override {
        if (!depth_) return out_->endContainer();
        if (--depth_) {
            held_.push_back({2, Item()});
            return;
        }
        if (fold()) {
            out_->item(held_[0].second);
        } else {
            out_->beginContainer(group_);
            for (const auto& [k, it] : held_) {
                if (k == 0) out_->beginContainer(it);
                if (k == 1) out_->item(it);
                if (k == 2) out_->endContainer();
            }
            out_->endContainer();
        }
        held_.clear();
    }
    void item(const Item& it) override {
        if (!depth_) return out_->item(it);
        held_.push_back({1, it});
    }

private:
    ItemSink* out_ = nullptr;
    int depth_ = 0;
    Item group_;
    std::vector<std::pair<int, Item>> held_;  // 0 begin, 1 item, 2 end

    bool fold() {
        if (held_.size() < 2 || held_.size() > size_t(Orvel::CHANNEL_MAX_COUNT) + 1 || held_[0].first != 1 ||
            !isStroke(held_[0].second))
            return false;
        Item& stroke = held_[0].second;
        size_t n = stroke.points.size() / 2;
        std::vector<std::string_view> names;
        for (size_t k = 1; k < held_.size(); ++k) {
            const Item& c = held_[k].second;
            ChannelView v;
            if (held_[k].first != 1 || c.kind != IK::Bytes || c.tag != Orvel::CHANNEL_RECORD_TAG ||
                !readChannel(c.bytes.data(), c.bytes.size(), v) || v.count != n)
                return false;
            for (std::string_view m : names)
                if (m == v.name) return false;
            names.push_back(v.name);
        }
        stroke.channels.clear();
        for (size_t k = 1; k < held_.size(); ++k) stroke.channels.push_back(std::move(held_[k].second.bytes));
        return true;
    }
};

// A channel of the file's trace format beyond X, Y and F: as its first
// record gives it.
struct ChannelDecl {
    std::string name, units;
    ChannelKind kind = ChannelKind::Int32;
    double scale = 1;
    ChannelText text;
    size_t strokes = 0;     // strokes that have it
    int64_t minOrigin = 0;  // T: the earliest start
    bool regular = false;
    size_t column = 0;  // its place among the values of a point
};

// What a container becomes.
enum class Form { Group, Annotation, AnnotationXml, Trace };

// One container, in the order the containers begin.
struct Box {
    int tag = 0;
    size_t parent = SIZE_MAX;  // the box it is in, SIZE_MAX at the top of the document
    Scope scope;               // over all its items
    Scope scopeAfterMap;       // the first box: over the items after its first
    bool candidate = true;     // its items so far fit its tag's special form
    bool stroke = false, hasXf = false, hasBrush = false;  // the single-trace form's items so far
    std::vector<Item> held;                                // an annotation's items while it may be one
    Form form = Form::Group;
    int ctx = -1, brush = -1;  // the definitions it refers to
};

class Writer : public ItemSink {
public:
    explicit Writer(Report& r) : report_(r) {}

    // ---- the first walk --------------------------------------------------
    void beginContainer(const Item& c) override {
        if (writing_) return writeBegin(c);
        itemOfList(nullptr);
        Box b;
        b.tag = c.tag;
        b.parent = open_.empty() ? SIZE_MAX : open_.back();
        b.candidate = c.tag == kAnnotationTag || c.tag == kAnnotationXmlTag || c.tag == kTraceTag;
        if (open_.empty()) {
            if (topItems_++ == 0 && c.tag == kInkTag) firstIsInk_ = true;
        }
        boxes_.push_back(std::move(b));
        open_.push_back(boxes_.size() - 1);
        depth_ = std::max(depth_, int(open_.size()));
        firstChild_ = true;
    }

    void endContainer() override {
        if (writing_) return writeEnd();
        Box& b = boxes_[open_.back()];
        if (b.candidate) decideHeld(b);
        open_.pop_back();
        firstChild_ = false;
    }

    void item(const Item& it) override {
        if (writing_) return writeItem(it);
        if (coordinateRecord(it)) return;
        if (open_.empty()) ++topItems_;
        // The first child of the first container: the coordinate map?
        if (firstChild_ && open_.size() == 1 && open_.back() == 0 && firstIsInk_) haveMap_ = mapOf(it, map_);
        bool first = firstChild_;
        firstChild_ = false;
        Box* b = open_.empty() ? nullptr : &boxes_[open_.back()];
        (b ? b->scope : topScope_).see(it);
        if (b && open_.back() == 0 && !first) b->scopeAfterMap.see(it);
        if (isStroke(it)) {
            declareChannels(it);
            (it.kind == IK::Track ? track_ : plain_) = true;
            if (integral_) integral_ = integralUnder(CoordMap(), it);
            if (integralMapped_ && haveMap_ && !open_.empty() && open_[0] == 0)
                integralMapped_ = integralUnder(map_, it);
        }
        if (b && b->candidate && fits(*b, it)) {
            if (b->tag == kTraceTag) {
                strokeReports(it);  // the same as a trace or as the group's trace
            } else {
                b->held.push_back(it);
            }
            return;
        }
        itemOfList(&it);
    }

    // After the first walk: the map, the channels, the definitions and the
    // form of every container.
    void planned() {
        mapped_ = firstIsInk_ && haveMap_ && topItems_ == 1;
        if (!mapped_) map_ = CoordMap();
        integral_ = mapped_ ? integralMapped_ : integral_;
        int depth = mapped_ ? depth_ - 1 : depth_;
        indent_ = depth > 64 ? 0 : 2;
        fRegular_ = track_ && !plain_;
        firstDigits_ = std::max(0, int(std::floor(-std::log10(map_.step()))) - 1);

        xml_node defs = head_.append_child("definitions");
        defs_ = defs;
        bool resolutions = hasResolutions();
        xml_node source = resolutions ? defs.append_child("inkSource") : xml_node();
        if (source) source.append_attribute("xml:id") = "source";
        xml_node tf = (source ? source : defs).append_child("traceFormat");
        tf.append_attribute("xml:id") = "format";
        channel(tf, "X", map_.tx, mapped_ ? &coordX_ : nullptr);
        channel(tf, "Y", map_.ty, mapped_ ? &coordY_ : nullptr);
        planChannels();
        xml_node intermittent;
        auto section = [&](bool regular) {
            if (regular) return tf;
            if (!intermittent) intermittent = tf.append_child("intermittentChannels");
            return intermittent;
        };
        if (track_ && fRegular_) pressureChannel(tf);
        for (const ChannelDecl& c : decls_)
            if (c.regular) declare(section(true), c);
        if (track_ && !fRegular_) pressureChannel(section(false));
        for (const ChannelDecl& c : decls_)
            if (!c.regular) declare(section(false), c);
        if (source) properties(source);
        xml_node cur = head_.append_child("context");
        cur.append_attribute("xml:id") = "ctx";
        cur.append_attribute("traceFormatRef") = "#format";
        if (timeMs_) {
            xml_node ts = cur.append_child("timestamp");
            ts.append_attribute("xml:id") = "start";
            ts.append_attribute("time") = std::to_string(timeMs_).c_str();
        }

        // The definitions in the order a walk of the tree meets them.
        scopeIds(mapped_ ? boxes_[0].scopeAfterMap : topScope_, topCtx_, topBrush_);
        for (size_t k = mapped_ ? 1 : 0; k < boxes_.size(); ++k) {
            Box& b = boxes_[k];
            bool atTop = b.parent == (mapped_ ? 0 : SIZE_MAX);
            int ctx = atTop ? topCtx_ : -1, brush = atTop ? topBrush_ : -1;
            if (b.form == Form::Annotation || b.form == Form::AnnotationXml) continue;
            if (b.tag == kTraceTag && b.candidate && b.stroke && ctx < 0 && brush < 0) {
                b.form = Form::Trace;
                if (b.scope.haveX) b.ctx = contextId(b.scope.xf);
                if (b.scope.haveB) b.brush = brushId(b.scope);
                continue;
            }
            b.ctx = ctx;
            b.brush = brush;
            scopeIds(b.scope, b.ctx, b.brush);
        }
    }

    // ---- the second walk -------------------------------------------------
    void start(OutputBuffer& o) {
        out_ = &o;
        writing_ = true;
        next_ = 0;
        o.put("<?xml version=\"1.0\"?>\n<ink xmlns=\"http://www.w3.org/2003/InkML\">\n");
        for (xml_node n : head_.children()) print(n, 1);
    }

    void finish() { out_->put("</ink>\n"); }

    // The items with their channel groups folded into their strokes.
    ItemSink& folded() {
        fold_.to(this);
        return fold_;
    }

private:
    Report& report_;
    ChannelGroupFolder fold_;

    // The first walk.
    std::vector<Box> boxes_;
    std::vector<size_t> open_;
    Scope topScope_;
    size_t topItems_ = 0;  // items at the top of the document
    bool firstIsInk_ = false, haveMap_ = false, mapped_ = false, firstChild_ = false;
    bool track_ = false, plain_ = false, integral_ = true, integralMapped_ = true;
    int depth_ = 0;  // of the containers
    size_t strokes_ = 0;
    bool coordsSeen_ = false;      // a coordinate units record was met
    ChannelData coordX_, coordY_;  // the file's coordinate units, when the document gives them
    std::map<std::string, size_t> declIndex_;

    // What the two walks share.
    std::vector<ChannelDecl> decls_;
    int64_t timeRef_ = 0;   // the ticks of T that the file's timestamp stands for
    long long timeMs_ = 0;  // and its milliseconds (0: no timestamp)
    CoordMap map_;
    bool fRegular_ = false;
    int firstDigits_ = 0;  // the fewest decimals worth trying
    int indent_ = 2;
    pugi::xml_document head_;  // the definitions and the current context
    xml_node defs_;
    std::map<std::tuple<int, int32_t, uint16_t>, int> brushes_;
    std::map<std::array<uint32_t, 6>, int> contexts_;
    int topCtx_ = -1, topBrush_ = -1;

    // The second walk.
    struct Open {
        size_t box = SIZE_MAX;  // SIZE_MAX: the container that holds the coordinate map
        bool group = false;     // written as a trace group
        bool pending = false;   // its start tag is not closed yet
        std::vector<Item> held;
    };
    bool writing_ = false;
    OutputBuffer* out_ = nullptr;
    size_t next_ = 0;  // the next box
    std::vector<Open> stack_;
    char text_[64];

    // -- looking
    // The units of the coordinates that a document made from InkML gives
    // after its map: channel records of X and Y without values.
    bool coordinateRecord(const Item& it) {
        if (!(firstIsInk_ && haveMap_ && open_.size() == 1 && open_[0] == 0 && !coordsSeen_2_)) return false;
        ChannelView v;
        if (it.kind != IK::Bytes || it.tag != Orvel::CHANNEL_RECORD_TAG ||
            !readChannel(it.bytes.data(), it.bytes.size(), v) || v.count != 0 ||
            v.kind != ChannelKind::Int32 || (v.name != "X" && v.name != "Y")) {
            coordsSeen_2_ = true;
            return false;
        }
        ChannelData& d = v.name == "X" ? coordX_ : coordY_;
        d.name = std::string(v.name);
        d.units = std::string(v.units);
        d.scale = v.scale;
        coordsSeen_ = true;
        return true;
    }
    bool coordsSeen_2_ = false;  // an item other than a coordinate units record followed the map

    void declareChannels(const Item& it) {
        ++strokes_;
        std::vector<std::string> order;
        for (const std::vector<uint8_t>& p : it.channels) {
            ChannelView v;
            readChannel(p.data(), p.size(), v);
            std::string name(v.name);
            order.push_back(name);
            auto f = declIndex_.find(name);
            if (f == declIndex_.end()) {
                ChannelDecl d;
                d.name = name;
                d.units = std::string(v.units);
                d.kind = v.kind;
                d.scale = v.scale;
                d.text = channelText(v);
                d.minOrigin = v.origin;
                f = declIndex_.emplace(name, decls_.size()).first;
                decls_.push_back(std::move(d));
            }
            ChannelDecl& d = decls_[f->second];
            if (d.units != v.units || d.kind != v.kind || d.scale != v.scale) {
                report_.lose("channel " + name + " in other units or steps than its first record (left out)");
                continue;
            }
            ++d.strokes;
            d.minOrigin = std::min(d.minOrigin, v.origin);
            if (v.kind == ChannelKind::Float32)
                report_.lose("channel " + name +
                             " of 32-bit floats (written as decimals, read back at their digits)");
            if (!finite(v))
                report_.lose("channel " + name + " with values that are not finite numbers (left out)");
        }
        if (!order.empty()) ++orders_[order];
    }
    std::map<std::vector<std::string>, size_t> orders_;  // the strokes' orders of their channels

    // Whether every value of a float32 channel is a number XML can write.
    static bool finite(const ChannelView& v) {
        if (v.kind != ChannelKind::Float32) return true;
        for (size_t i = 0; i < v.count; ++i)
            if (!std::isfinite(v.value(i))) return false;
        return true;
    }

    // The order of the channels, and the timestamp that T's starts are given from.
    void planChannels() {
        // Regular while every stroke has them, in the order first met (a
        // stroke's channels are read back in the format's order).
        bool regular = true;
        for (ChannelDecl& d : decls_) d.regular = regular = regular && d.strokes == strokes_;
        size_t col = 0;
        for (ChannelDecl& d : decls_) d.column = col++;
        for (size_t k = 0; k < decls_.size(); ++k) declIndex_[decls_[k].name] = k;
        for (const auto& [order, n] : orders_)
            for (size_t k = 1; k < order.size(); ++k)
                if (declIndex_[order[k]] < declIndex_[order[k - 1]]) {
                    report_.lose("strokes whose channels stand in another order than the file's format's", n);
                    break;
                }
        auto t = declIndex_.find("T");
        if (t == declIndex_.end()) return;
        const ChannelDecl& d = decls_[t->second];
        if (d.kind != ChannelKind::Int32 || !d.text.resolution.empty() || d.units != "s" ||
            (d.text.units != "ms" && d.text.units != "s"))
            return;
        // The milliseconds of the earliest start, rounded down to a whole one.
        int64_t perMs = 1, msPer = 1;  // ticks per millisecond, or milliseconds per tick
        if (d.text.units == "ms") {
            perMs = int64_t(kPow10[d.text.decimals]);
        } else if (d.text.decimals >= 3) {
            perMs = int64_t(kPow10[d.text.decimals - 3]);
        } else {
            msPer = int64_t(kPow10[3 - d.text.decimals]);
        }
        int64_t o = d.minOrigin;
        int64_t ms = (o >= 0 ? o : o - perMs + 1) / perMs;  // floor
        // Only a start that is a date (after 2000) is given as one.
        if (ms < kYear2000Ms / msPer || ms > (int64_t(1) << 50) / msPer) return;
        timeRef_ = ms * perMs;
        timeMs_ = (long long)(ms * msPer);
    }

    bool hasResolutions() const {
        if (mapped_ &&
            ((coordX_.scale != 1 && !coordX_.name.empty()) || (coordY_.scale != 1 && !coordY_.name.empty())))
            return true;
        for (const ChannelDecl& d : decls_)
            if (!d.text.resolution.empty()) return true;
        return false;
    }

    static void pressureChannel(xml_node parent) {
        xml_node f = parent.append_child("channel");
        f.append_attribute("name") = "F";
        f.append_attribute("type") = "decimal";
        f.append_attribute("min") = "0";
        f.append_attribute("max") = "1";
    }

    static void declare(xml_node parent, const ChannelDecl& d) {
        xml_node c = parent.append_child("channel");
        c.append_attribute("name") = d.name.c_str();
        c.append_attribute("type") =
            d.kind == ChannelKind::Int32 && d.text.decimals == 0 ? "integer" : "decimal";
        if (!d.text.units.empty()) c.append_attribute("units") = d.text.units.c_str();
    }

    void properties(xml_node source) {
        xml_node props = source.append_child("channelProperties");
        auto one = [&](const std::string& name, const std::string& units, const std::string& value) {
            xml_node p = props.append_child("channelProperty");
            p.append_attribute("channel") = name.c_str();
            p.append_attribute("name") = "resolution";
            p.append_attribute("value") = value.c_str();
            if (!units.empty()) p.append_attribute("units") = ("1/" + units).c_str();
        };
        for (const ChannelData* c : {&coordX_, &coordY_})
            if (mapped_ && !c->name.empty() && c->scale != 1)
                one(c->name, c->units, resolutionOf(1.0, c->scale));
        for (const ChannelDecl& d : decls_)
            if (!d.text.resolution.empty()) one(d.name, d.text.units, d.text.resolution);
    }

    bool fits(Box& b, const Item& it) {
        bool ok;
        if (b.tag == kTraceTag) {
            ok = (isStroke(it) && !b.stroke) || (it.kind == IK::Transform && !b.hasXf && !b.stroke) ||
                 (isBrush(it) && !b.hasBrush && !b.stroke);
            if (ok) (isStroke(it) ? b.stroke : it.kind == IK::Transform ? b.hasXf : b.hasBrush) = true;
        } else if (b.tag == kAnnotationTag) {
            ok = b.held.size() < 2;
        } else {
            ok = b.held.empty() && isText(it);
        }
        if (!ok) dropCandidate(b);
        return ok;
    }

    // The container is a trace group after all: its held items count as its items.
    void dropCandidate(Box& b) {
        b.candidate = false;
        std::vector<Item> held = std::move(b.held);
        b.held.clear();
        for (const Item& k : held) itemOfList(&k);
    }

    void decideHeld(Box& b) {
        if (b.tag == kAnnotationTag) {
            AnnotationParts a;
            if (annotationParts(b.held, a)) {
                b.form = Form::Annotation;
                size_t d1 = 0, d2 = 0;
                if (a.type) xmlText(a.typeText, d1);
                if (a.text) {
                    std::string s;
                    utf16leToUtf8(a.text->bytes.data(), a.text->bytes.size(), s);
                    xmlText(s, d2);
                }
                if (d1) report_.lose(kDropped, d1);
                if (d2) report_.lose(kDropped, d2);
                b.held.clear();
                return;
            }
        } else if (b.tag == kAnnotationXmlTag) {
            pugi::xml_document frag;
            if (annotationXmlOf(b.held, frag)) {
                b.form = Form::AnnotationXml;
                b.held.clear();
                return;
            }
        } else {
            return;  // a single trace or a group: known once the definitions are
        }
        dropCandidate(b);
    }

    // What an item of a trace group's list costs (its scope is seen apart);
    // null for a container.
    void itemOfList(const Item* it) {
        if (!open_.empty()) {
            Box& b = boxes_[open_.back()];
            if (b.candidate && !it) dropCandidate(b);
        }
        if (!it) return;
        if (isStroke(*it)) {
            strokeReports(*it);
        } else if (isText(*it)) {
            std::string s;
            size_t d = 0;
            if (utf16leToUtf8(it->bytes.data(), it->bytes.size(), s)) xmlText(s, d);
            if (d) report_.lose(kDropped, d);
        } else if (it->kind != IK::Transform && it->kind != IK::DrawAttr) {
            lost(*it);
        }
    }

    void strokeReports(const Item& it) {
        size_t n = it.points.size() / 2;
        if (it.kind == IK::Track && it.pressure.size() != n)
            report_.lose("track whose pressure count differs from its point count");
        if (it.kind == IK::Outline) report_.lose("outline verbs (the outline is written as a trace)");
    }

    void lost(const Item& it) {
        switch (it.kind) {
            case IK::Int:
                report_.lose(strprintf("integer record (tag %d)", it.tag));
                break;
            case IK::Float:
                report_.lose(strprintf("float record (tag %d)", it.tag));
                break;
            case IK::Rect:
                report_.lose(strprintf("rectangle (tag %d)", it.tag));
                break;
            case IK::Bytes:
                if (isImageTag(it.tag))
                    report_.lose("image source");
                else if (isTextTag(it.tag))
                    report_.lose("text source that is not UTF-16 text");
                else
                    report_.lose(strprintf("byte record (tag %d)", it.tag));
                break;
            default:
                break;
        }
    }

    // Whether every point of the stroke reads back from integers under the map.
    static bool integralUnder(const CoordMap& m, const Item& it) {
        double step = m.step();
        auto fits = [&](float p, double t) {
            double r = std::round(t + double(p) * 16.0 * step);
            return codeOf(r, t, step) == double(p) * 16.0 && r >= t && r <= t + 65535 * step;
        };
        for (size_t i = 0; i + 1 < it.points.size(); i += 2)
            if (!fits(it.points[i], m.tx) || !fits(it.points[i + 1], m.ty)) return false;
        return true;
    }

    // -- the definitions
    void channel(xml_node tf, const char* name, double lo, const ChannelData* units) {
        xml_node c = tf.append_child("channel");
        c.append_attribute("name") = name;
        c.append_attribute("type") = integral_ ? "integer" : "decimal";
        c.append_attribute("min") = num(lo).c_str();
        c.append_attribute("max") = num(lo + 65535 * map_.step()).c_str();
        if (units && !units->units.empty()) c.append_attribute("units") = units->units.c_str();
    }

    void scopeIds(const Scope& s, int& ctx, int& brush) {
        if (s.moreX) report_.lose("second transform in one container", s.moreX);
        if (s.moreB) report_.lose("second draw attributes in one container", s.moreB);
        if (s.haveX && s.xFirst) ctx = contextId(s.xf);
        if (s.haveB) brush = brushId(s);
        if (s.haveX && !s.xFirst) ctx = contextId(s.xf);
    }

    int brushId(const Scope& d) {
        auto k =
            std::make_tuple(d.daFlags & 3, (d.daFlags & 1) ? d.daInt : 0, (d.daFlags & 2) ? d.daFixed : 0);
        auto it = brushes_.find(k);
        if (it != brushes_.end()) return it->second;
        int id = int(brushes_.size());
        xml_node b = defs_.append_child("brush");
        b.append_attribute("xml:id") = strprintf("brush%d", id).c_str();
        if (d.daFlags & 1) {
            uint32_t v = uint32_t(d.daInt);
            xml_node p = b.append_child("brushProperty");
            p.append_attribute("name") = "color";
            p.append_attribute("value") = strprintf("#%06X", v & 0xffffffu).c_str();
            if (v >> 24) {
                xml_node t = b.append_child("brushProperty");
                t.append_attribute("name") = "transparency";
                t.append_attribute("value") = strprintf("%u", v >> 24).c_str();
            }
        }
        if (d.daFlags & 2) {
            xml_node p = b.append_child("brushProperty");
            p.append_attribute("name") = "width";
            p.append_attribute("value") = num(d.daFixed / 256.0).c_str();
        }
        brushes_.emplace(k, id);
        return id;
    }

    // -1 (and a loss) for a transform that XML numbers cannot hold.
    int contextId(const std::array<uint32_t, 6>& xf) {
        auto it = contexts_.find(xf);
        if (it != contexts_.end()) return it->second;
        for (uint32_t b : xf)
            if (!std::isfinite(bitsFloat(b))) {
                report_.lose("transform with a value that is not a finite number");
                return -1;
            }
        int id = int(contexts_.size());
        xml_node c = defs_.append_child("context");
        c.append_attribute("xml:id") = strprintf("transform%d", id).c_str();
        c.append_attribute("traceFormatRef") = "#format";
        xml_node m = c.append_child("canvasTransform").append_child("mapping");
        m.append_attribute("type") = "affine";
        std::string a;
        for (int k = 0; k < 6; ++k)
            a += floatText(bitsFloat(xf[k])) + (k == 2 ? ", " : k == 5 ? ", 0 0 1" : " ");
        m.append_child("affine").text().set(a.c_str());
        contexts_.emplace(xf, id);
        return id;
    }

    // -- writing
    size_t depth() const {  // of the element to write next
        size_t d = 1;
        for (const Open& o : stack_)
            if (o.group) ++d;
        return d;
    }

    void indent(size_t d) { out_->spaces(d * size_t(indent_)); }

    // Closes the start tag of the group the next element goes in.
    void enter() {
        if (!stack_.empty() && stack_.back().pending) {
            out_->put(">\n");
            stack_.back().pending = false;
        }
    }

    void print(xml_node n, size_t d) {
        struct W : pugi::xml_writer {
            OutputBuffer* o;
            void write(const void* p, size_t k) override {
                o->put(std::string_view(static_cast<const char*>(p), k));
            }
        } w;
        w.o = out_;
        n.print(w, indent_ ? "  " : "", pugi::format_default, pugi::encoding_utf8, unsigned(d));
    }

    void refs(int ctx, int brush) {
        char buf[64];
        if (ctx >= 0) {
            out_->put(" contextRef=\"#transform");
            auto r = std::to_chars(buf, buf + sizeof buf, ctx);
            out_->put(std::string_view(buf, size_t(r.ptr - buf)));
            out_->put('"');
        }
        if (brush >= 0) {
            out_->put(" brushRef=\"#brush");
            auto r = std::to_chars(buf, buf + sizeof buf, brush);
            out_->put(std::string_view(buf, size_t(r.ptr - buf)));
            out_->put('"');
        }
    }

    bool atTop() const { return stack_.empty() || (stack_.size() == 1 && stack_[0].box == SIZE_MAX); }

    void writeBegin(const Item&) {
        size_t k = next_++;
        if (k == 0 && mapped_) {
            stack_.push_back(Open());
            return;
        }
        const Box& b = boxes_[k];
        enter();
        Open o;
        o.box = k;
        if (b.form == Form::Group) {
            indent(depth());
            out_->put("<traceGroup");
            refs(b.ctx, b.brush);
            o.group = o.pending = true;
        }
        stack_.push_back(std::move(o));
    }

    void writeEnd() {
        Open o = std::move(stack_.back());
        stack_.pop_back();
        if (o.box == SIZE_MAX) return;
        const Box& b = boxes_[o.box];
        if (b.form == Form::Annotation) {
            annotation(o.held);
        } else if (b.form == Form::AnnotationXml) {
            pugi::xml_document frag;
            annotationXmlOf(o.held, frag);
            print(frag.first_child(), depth());
        } else if (b.form == Form::Group) {
            if (o.pending) {
                out_->put(" />\n");
            } else {
                indent(depth());
                out_->put("</traceGroup>\n");
            }
        }
    }

    void writeItem(const Item& it) {
        if (!stack_.empty() && stack_.back().box != SIZE_MAX) {
            const Box& b = boxes_[stack_.back().box];
            if (b.form == Form::Annotation || b.form == Form::AnnotationXml) {
                stack_.back().held.push_back(it);
                return;
            }
            if (b.form == Form::Trace) {
                if (isStroke(it)) trace(it, b.ctx, b.brush);
                return;
            }
        }
        if (isStroke(it)) {
            enter();
            bool top = atTop();
            trace(it, top ? topCtx_ : -1, top ? topBrush_ : -1);
        } else if (isText(it)) {
            std::string s;
            if (utf16leToUtf8(it.bytes.data(), it.bytes.size(), s)) {
                enter();
                pugi::xml_document d;
                size_t dropped;
                d.append_child("annotation").text().set(xmlText(s, dropped).c_str());
                print(d.first_child(), depth());
            }
        }
    }

    void annotation(const std::vector<Item>& held) {
        AnnotationParts p;
        annotationParts(held, p);
        pugi::xml_document d;
        xml_node a = d.append_child("annotation");
        size_t dropped;
        if (p.type) a.append_attribute("type") = xmlText(p.typeText, dropped).c_str();
        if (p.text) {
            std::string s;
            utf16leToUtf8(p.text->bytes.data(), p.text->bytes.size(), s);
            a.text().set(xmlText(s, dropped).c_str());
        }
        print(a, depth());
    }

    void trace(const Item& it, int ctx, int brush) {
        OutputBuffer& o = *out_;
        indent(depth());
        o.put("<trace");
        refs(ctx, brush);
        strokeChannels(it);
        o.put('>');
        size_t n = it.points.size() / 2;
        size_t np = it.kind == IK::Track ? it.pressure.size() : 0;
        // The intermittent values a point gives: F, then the channels up to
        // the last one the stroke has (* for one it has not).
        size_t lastGiven = 0;
        for (size_t k = 0; k < given_.size(); ++k)
            if (given_[k] && !decls_[k].regular) lastGiven = k + 1;
        for (size_t i = 0; i < n; ++i) {
            if (i) o.put(", ");
            coord(it.points[2 * i], map_.tx);
            o.put(' ');
            coord(it.points[2 * i + 1], map_.ty);
            if (np && fRegular_) {
                o.put(' ');
                pressure(it.pressure[std::min(i, np - 1)]);
            }
            size_t k = 0;
            for (; k < decls_.size() && decls_[k].regular; ++k) channelValue(k, i);
            if (track_ && !fRegular_ && (np || lastGiven > k)) {
                o.put(' ');
                if (np)
                    pressure(it.pressure[std::min(i, np - 1)]);
                else
                    o.put('*');
            }
            for (; k < lastGiven; ++k) channelValue(k, i);
        }
        o.put("</trace>\n");
    }

    // The channel records of the stroke being written, by column of the
    // format (given_ says which it has), and its timeOffset.
    std::vector<ChannelView> views_;
    std::vector<unsigned char> given_;
    void strokeChannels(const Item& it) {
        views_.assign(decls_.size(), ChannelView());
        given_.assign(decls_.size(), 0);
        for (const std::vector<uint8_t>& p : it.channels) {
            ChannelView v;
            readChannel(p.data(), p.size(), v);
            auto f = declIndex_.find(std::string(v.name));
            const ChannelDecl& d = decls_[f->second];
            if (d.units != v.units || d.kind != v.kind || d.scale != v.scale || !finite(v)) continue;
            views_[f->second] = v;
            given_[f->second] = 1;
            if (v.name == "T" && v.kind == ChannelKind::Int32 && v.origin != timeRef_) {
                out_->put(" timeOffset=\"");
                putTicks(*out_, v.origin - timeRef_, d.text.decimals);
                out_->put('"');
            }
        }
    }

    void channelValue(size_t k, size_t i) {
        OutputBuffer& o = *out_;
        o.put(' ');
        if (!given_[k]) {
            o.put('*');
            return;
        }
        const ChannelView& v = views_[k];
        const ChannelDecl& d = decls_[k];
        if (v.kind == ChannelKind::Float32) {
            o.put(num(double(v.floatValue(i))));  // the raw value: its scale is the resolution
        } else if (v.name == "T") {
            putTicks(o, int64_t(v.intValue(i)), d.text.decimals);
        } else {
            putTicks(o, v.origin + int64_t(v.intValue(i)), d.text.decimals);
        }
    }

    // The shortest decimal that reads back as the same code and stays within
    // the channel's declared range (which gives the reader the same map).
    void coord(float p, double t) {
        double code = double(p) * 16.0, step = map_.step(), exact = t + code * step;
        if (integral_) {  // every value was checked to read back as an integer
            double r = std::round(exact);
            if (std::fabs(r) < 0x1p62) {  // the same digits as fixed(r, 0), faster
                char* at = out_->reserve(24);
                out_->commit(std::to_chars(at, at + 24, (long long)r).ptr);
            } else {
                out_->put(fixed(r, 0, text_));
            }
            return;
        }
        double hi = t + 65535 * step;
        for (int d = firstDigits_; d <= 20; ++d) {
            std::string_view c = fixed(exact, d, text_);
            double v = decimalValue(c);
            if (codeOf(v, t, step) == code && v >= t && v <= hi) {
                out_->put(c);
                return;
            }
        }
        out_->put(num(exact));
    }

    // The shortest decimals of the 256 pressure steps, made once per file.
    std::array<std::string, 256> pressureText_;

    void pressure(float p) {
        int code = pressureCode(p);
        if (float(code) * 0.00390625f == p) {  // a stored value: one of the steps
            std::string& t = pressureText_[size_t(code)];
            if (t.empty()) shortestPressure(t, p);
            out_->put(t);
            return;
        }
        std::string s;
        shortestPressure(s, p);
        out_->put(s);
    }

    static void shortestPressure(std::string& s, float p) {
        int code = pressureCode(p);
        char buf[64];
        for (int d = 0; d <= 9; ++d) {
            std::string_view c = fixed(p, d, buf);
            if (pressureCode(parsed(c)) == code) {
                s.append(c);
                return;
            }
        }
        s += num(p);
    }
};

}  // namespace

InkmlWriter::InkmlWriter(Report& report) : impl_(std::make_unique<Writer>(report)) {}
InkmlWriter::~InkmlWriter() = default;
ItemSink& InkmlWriter::look() { return static_cast<Writer&>(*impl_).folded(); }
void InkmlWriter::planned() { static_cast<Writer&>(*impl_).planned(); }
ItemSink& InkmlWriter::write(OutputBuffer& out) {
    static_cast<Writer&>(*impl_).start(out);
    return static_cast<Writer&>(*impl_).folded();
}
void InkmlWriter::end() { static_cast<Writer&>(*impl_).finish(); }

std::string itemsToInkml(const ItemDoc& items, Report& report) {
    InkmlWriter w(report);
    sendItems(items.body, w.look());
    w.planned();
    OutputBuffer out;
    sendItems(items.body, w.write(out));
    w.end();
    return out.text();
}

}  // namespace ot::inkml
