/*
 * Reads the JSON form and replays it into a serializer, in one pass when nothing about the text is
 * in doubt. BodySplitter scans the text and cuts the body into batches, FastReader turns the
 * objects of a batch into items for an ItemSink, and what is left around the body is checked last.
 * Items therefore reach the sink before the whole text is known to be good, and a Doubt makes
 * readJsonFast() return false. JsonConversion::read() then drops the serializer and starts over
 * with jsonToItems(), which also supplies the error message; fromJson() writes the resulting bytes
 * to files.
 */
#include "json_stream/json_stream_reader.h"

#include <fcntl.h>
#include <simdjson.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <Orvel.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>

#include "base/base.h"
#include "codec/read_limits.h"
#include "codec/tags.h"
#include "json/json.h"

namespace ot {

namespace {

using simdjson::ondemand::array;
using simdjson::ondemand::number_type;
using simdjson::ondemand::object;
using simdjson::ondemand::value;

// Any doubt (an error, a form the one-pass reading does not take) ends the
// fast reading: the checking reader then reads the text again.
struct Doubt {};

// Does not return; the callers rely on that and go on as if the tested condition held. The
// exception is caught in readJsonFast().
void doubt() { throw Doubt(); }

template <typename T>
T take(simdjson::simdjson_result<T> r) {
    T v;
    if (std::move(r).get(v) != simdjson::SUCCESS) doubt();
    return v;
}

// A string without tab, newline or carriage return (raw ones are errors the
// checking reader names).
std::string_view str(value v) {
    // The view lies in the parser's buffer and lasts until the parser takes its next text, so what
    // is kept must be copied.
    std::string_view s = take(v.get_string());
    if (s.find_first_of("\t\n\r") != std::string_view::npos) doubt();
    return s;
}

double number(value v) {
    simdjson::ondemand::number n = take(v.get_number());
    switch (n.get_number_type()) {
        case number_type::floating_point_number:
            return n.get_double();
        case number_type::signed_integer:
            return double(n.get_int64());
        case number_type::unsigned_integer:
            return double(n.get_uint64());
        default:
            doubt();
    }
    return 0;
}

// Takes numbers written as integers; 1.0 counts as a floating-point number and ends the fast
// reading, as does a value outside lo to hi, both included.
int64_t integer(value v, int64_t lo, int64_t hi) {
    simdjson::ondemand::number n = take(v.get_number());
    int64_t i = 0;
    if (n.get_number_type() == number_type::signed_integer) {
        i = n.get_int64();
    } else if (n.get_number_type() == number_type::unsigned_integer &&
               n.get_uint64() <= uint64_t(INT64_MAX)) {
        i = int64_t(n.get_uint64());
    } else {
        doubt();
    }
    if (i < lo || i > hi) doubt();
    return i;
}

float ranged(value v, double lo, double hi, bool hiIncluded) {
    double d = number(v);
    // Checked on the double, before it is narrowed. hiIncluded separates pressure, where 1.0 is
    // allowed, from coordinates, where 4096 is not.
    if (!(d >= lo && (hiIncluded ? d <= hi : d < hi))) doubt();
    return static_cast<float>(d);
}

// Inverse of the writer's floatText(): the three names, a string of 0x and eight hex digits read
// with the highest byte first, or a number. "0x7fc00001" gives the bits 0x7fc00001, so a NaN keeps
// its payload.
uint32_t floatBitsOf(value v) {
    if (v.type() == simdjson::ondemand::json_type::string) {
        std::string_view s = str(v);
        if (s == "NaN") return 0x7fc00000u;
        if (s == "Infinity") return 0x7f800000u;
        if (s == "-Infinity") return 0xff800000u;
        std::vector<uint8_t> b;
        std::string why;
        if (s.size() == 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X') &&
            fromHex(std::string(s.substr(2)), b, why) && b.size() == 4)
            return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
        doubt();
    }
    double d = number(v);
    // The shortest text of the largest float, 3.4028235e38, is as a double slightly above that
    // float, so the limit lies a little higher and the cast rounds back down.
    if (std::fabs(d) > 3.4028235677973366e38) doubt();
    return floatBits(static_cast<float>(d));
}

void floats(value v, double lo, double hi, bool hiIncluded, std::vector<float>& out) {
    out.clear();
    for (auto e : take(v.get_array())) out.push_back(ranged(take(std::move(e)), lo, hi, hiIncluded));
}

// Builds items while simdjson walks forward once, so a decision has to be possible when a key is
// met. That fixes part of the key order: tag first, section before the value, kind before a
// channel's values. Other orders are left to the checking reader.
class FastReader {
public:
    explicit FastReader(ItemSink& sink) : sink_(sink) {}

    // The items of one batch of the body.
    void items(array a) {
        for (auto e : a) item(take(std::move(e)), true, 0);
    }

private:
    void item(value v, bool top, int depth) {
        if (depth > int(orvel::kMaxNesting)) doubt();
        object o = take(v.get_object());
        Item& it = depthItem(depth);
        // Clears what the last item at this depth left behind, as fields not given in the JSON
        // must hold their defaults.
        it = Item();
        bool haveTag = false, container = false, opened = false, haveValue = false, section = false;
        bool havePressure = false, haveVerbs = false, havePad = false, haveOrphan = false,
             haveComment = false;
        for (auto f : o) {
            simdjson::ondemand::field field = take(std::move(f));
            std::string_view key = take(field.unescaped_key());
            value fv = field.value();
            if (!haveTag) {
                // The keys that follow are judged by the tag, so it has to be known first.
                if (key != "tag") doubt();
                haveTag = true;
                it.tag = int(integer(fv, 0, 255));
                int t = it.tag;
                if (isNoNodeTag(t) || t == orvel::kTagRoot || isTableTag(t) || t == orvel::kTagProxy ||
                    isDrawAttribName(t))
                    doubt();
                continue;
            }
            if (opened) {
                // The container and its children have already gone to the sink, so no key that
                // would change the container may follow; a single comment changes nothing and is
                // taken.
                if (key != "comment" || haveComment) doubt();
                haveComment = true;
                str(fv);
                continue;
            }
            int t = it.tag;
            if (key == "comment") {
                if (haveComment) doubt();
                haveComment = true;
                str(fv);
            } else if (key == "section") {
                // section has to precede the value because beginContainer() hands the item on as
                // soon as children is met.
                if (section || haveValue || !top || !globalClassAtTop(t)) doubt();
                section = true;
                std::string_view s = str(fv);
                if (s != "local" && s != "global") doubt();
                it.local = s == "local";
            } else if (key == "pressure") {
                if (t != orvel::kTagTrack || havePressure) doubt();
                havePressure = true;
                floats(fv, 0.0, 1.0, true, it.pressure);
            } else if (key == "verbs") {
                if (t != orvel::kTagOutline || haveVerbs) doubt();
                haveVerbs = true;
                for (auto e : take(fv.get_array()))
                    it.verbs.push_back(uint8_t(integer(take(std::move(e)), 0, 255)));
            } else if (key == "pad") {
                if (!isTextTag(t) || havePad) doubt();
                havePad = true;
                it.pad = size_t(integer(fv, 0, 1));
            } else if (key == "orphan") {
                if (t != orvel::kTagDrawAttribIndex || haveOrphan) doubt();
                haveOrphan = true;
                it.orphan = take(fv.get_bool());
            } else {
                // One value key per item: a second one, or the same one again, is a doubt.
                if (haveValue) doubt();
                haveValue = true;
                if (key == "children") {
                    if (!isContainerTag(t)) doubt();
                    container = opened = true;
                    it.kind = IK::Container;
                    sink_.beginContainer(it);
                    // A child may make depthItem() grow items_, which moves its elements and
                    // leaves the reference it dangling. Nothing may read it after this loop: the
                    // opened branch above takes keys without it, and a container returns before
                    // finish().
                    for (auto e : take(fv.get_array())) item(take(std::move(e)), false, depth + 1);
                    sink_.endContainer();
                } else {
                    valueKey(key, fv, it);
                }
            }
        }
        if (!haveTag || !haveValue) doubt();
        if (container) return;
        finish(it, havePressure, haveVerbs, havePad);
        sink_.item(it);
    }

    void valueKey(std::string_view key, value v, Item& it) {
        int t = it.tag;
        if (key == "int") {
            if (!isIntegerTag(t)) doubt();
            it.kind = IK::Int;
            // Takes signed and unsigned spellings of the same 32 bits: 4294967295 and -1 both give
            // -1.
            it.i = int32_t(uint32_t(uint64_t(integer(v, INT32_MIN, UINT32_MAX))));
        } else if (key == "float") {
            if (!isFloatTag(t)) doubt();
            it.kind = IK::Float;
            it.fbits = floatBitsOf(v);
        } else if (key == "hex" || key == "base64") {
            if (!isBytesTag(t)) doubt();
            it.kind = IK::Bytes;
            std::string s(str(v));
            std::string why;
            if (key == "hex" ? !fromHex(s, it.bytes, why) : !fromBase64(s, it.bytes, why)) doubt();
        } else if (key == "channel") {
            if (t != Orvel::CHANNEL_RECORD_TAG) doubt();
            it.kind = IK::Bytes;
            channel(v, it.bytes);
        } else if (key == "text") {
            if (!isTextTag(t)) doubt();
            it.kind = IK::Bytes;
            it.asText = true;
            if (!utf8ToUtf16le(std::string(str(v)), it.bytes)) doubt();
        } else if (key == "rect") {
            if (orvel::recordKind(t) != orvel::RecordKind::kRect) doubt();
            it.kind = IK::Rect;
            std::vector<float> r;
            floats(v, 0.0, 4096.0, false, r);
            if (r.size() != 4) doubt();
            for (size_t k = 0; k < 4; ++k) it.rect[k] = r[k];
        } else if (key == "transform") {
            if (t != orvel::kTagTransformIndex) doubt();
            it.kind = IK::Transform;
            size_t k = 0;
            for (auto e : take(v.get_array())) {
                uint32_t b = floatBitsOf(take(std::move(e)));
                // Of nine values the last three must read as floats but are not kept; counts other
                // than six and nine are a doubt.
                if (k < 6) it.xf[k] = b;
                ++k;
            }
            if (k != 6 && k != 9) doubt();
        } else if (key == "attributes") {
            if (t != orvel::kTagDrawAttribIndex) doubt();
            it.kind = IK::DrawAttr;
            for (auto f : take(v.get_object())) {
                simdjson::ondemand::field field = take(std::move(f));
                std::string_view k = take(field.unescaped_key());
                value fv = field.value();
                // A repeated key fails its flag test and falls through to the doubt.
                if (k == "int" && !(it.daFlags & 1)) {
                    it.daFlags |= 1;
                    it.daInt = int32_t(integer(fv, INT32_MIN, INT32_MAX));
                } else if (k == "fraction" && !(it.daFlags & 2)) {
                    it.daFlags |= 2;
                    float f = ranged(fv, 0.0, 256.0, false);
                    // The fraction is stored in 1/256 steps, cut off toward zero: 1.5 gives 384,
                    // 0.999 gives 255.
                    it.daFixed = uint16_t(int32_t(double(f) * 256.0) & 0xFFFF);
                } else {
                    doubt();
                }
            }
        } else if (key == "points") {
            if (t != orvel::kTagOutline && t != orvel::kTagTrack &&
                !(orvel::recordKind(t) == orvel::RecordKind::kPoints))
                doubt();
            it.kind = t == orvel::kTagTrack ? IK::Track : t == orvel::kTagOutline ? IK::Outline : IK::Points;
            floats(v, 0.0, 4096.0, false, it.points);
        } else {
            doubt();
        }
    }

    // A channel record by its fields; anything unusual is the checking reader's.
    void channel(value v, std::vector<uint8_t>& out) {
        // The fields are gathered in channel_ and writeChannel() encodes them into the item's
        // bytes, so from there on the item is handled like one given in hex.
        ChannelData& c = channel_;
        c = ChannelData();
        bool name = false, kind = false, scale = false, values = false, units = false, origin = false;
        for (auto f : take(v.get_object())) {
            simdjson::ondemand::field field = take(std::move(f));
            std::string_view k = take(field.unescaped_key());
            value fv = field.value();
            if (k == "name" && !name) {
                name = true;
                c.name = std::string(str(fv));
            } else if (k == "kind" && !kind) {
                kind = true;
                std::string_view s = str(fv);
                if (s != "int32" && s != "float32") doubt();
                c.kind = s == "int32" ? ChannelKind::Int32 : ChannelKind::Float32;
            } else if (k == "units" && !units) {
                units = true;
                c.units = std::string(str(fv));
            } else if (k == "scale" && !scale) {
                scale = true;
                c.scale = number(fv);
            } else if (k == "origin" && !origin) {
                origin = true;
                c.origin = integer(fv, INT64_MIN, INT64_MAX);
            } else if (k == "values" && !values && kind) {
                // kind must already be known, since it decides whether an element is read as a
                // 32-bit integer or as a float.
                values = true;
                for (auto e : take(fv.get_array())) {
                    value x = take(std::move(e));
                    if (c.kind == ChannelKind::Int32)
                        c.ints.push_back(int32_t(integer(x, INT32_MIN, INT32_MAX)));
                    else
                        c.floats.push_back(bitsFloat(floatBitsOf(x)));
                }
            } else {
                doubt();
            }
        }
        // units and origin may be missing; an origin is refused with float32, for which the writer
        // puts none.
        if (!name || !kind || !scale || !values || (origin && c.kind == ChannelKind::Float32)) doubt();
        if (!writeChannel(c, out)) doubt();
    }
    ChannelData channel_;

    // The checks that need the whole item.
    static void finish(const Item& it, bool havePressure, bool haveVerbs, bool havePad) {
        int t = it.tag;
        if (havePad && it.asText) doubt();
        if (it.orphan && it.kind != IK::DrawAttr) doubt();
        switch (it.kind) {
            case IK::Bytes:
                // Image and text records need at least one byte, and a pad of 1 counts as one.
                if ((isImageTag(t) || isTextTag(t)) && it.bytes.size() + it.pad == 0) doubt();
                if (t == orvel::kTagOffsetsRun && it.bytes.empty()) doubt();
                if (it.bytes.size() > 0x7fffffffu) doubt();
                break;
            case IK::Track:
            case IK::Outline:
            case IK::Points:
                // Point numbers come in pairs, at least one pair; three numbers are a doubt.
                if (it.points.size() < 2 || it.points.size() % 2 || it.points.size() > 0x1fffffff) doubt();
                if (t == orvel::kTagTrack && (!havePressure || it.pressure.empty())) doubt();
                if (t == orvel::kTagOutline && (!haveVerbs || it.verbs.empty())) doubt();
                break;
            default:
                break;
        }
    }

    // One item per nesting level, reused (their buffers keep their room).
    Item& depthItem(int depth) {
        // Growing may move the existing elements, so references from shallower levels do not
        // survive the call.
        if (items_.size() <= size_t(depth)) items_.resize(size_t(depth) + 1);
        return items_[size_t(depth)];
    }

    ItemSink& sink_;
    std::vector<Item> items_;
};

}  // namespace

// Control characters and \u escapes are left to the checking reader (it
// rejects raw control characters in strings and lone surrogates), and so is
// nesting deeper than the on-demand parser follows.
constexpr int kFastDepth = 1000;

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool onlySpace(std::string_view s) {
    for (char c : s)
        if (!isSpace(c)) return false;
    return true;
}

// Parses one padded copy of a JSON text at a time; the copy and the parser's
// index keep their room for the next.
class Batches {
public:
    // text wrapped in brackets, as one array.
    simdjson::ondemand::document array(std::string_view text) {
        copy_.clear();
        copy_.push_back('[');
        copy_.insert(copy_.end(), text.begin(), text.end());
        copy_.push_back(']');
        return parse();
    }
    // text[0, a) and text[b, end): the form without the body's items.
    simdjson::ondemand::document skeleton(std::string_view text, size_t a, size_t b) {
        // With a just after the opening bracket of the body and b at its closing one, this leaves
        // "body": [] for readSkeleton().
        copy_.assign(text.begin(), text.begin() + std::ptrdiff_t(a));
        copy_.insert(copy_.end(), text.begin() + std::ptrdiff_t(b), text.end());
        return parse();
    }

private:
    // simdjson may read beyond the end of the text, so the copy gets padding that n leaves out.
    // The document refers to copy_ and parser_, so it is valid until the next call.
    simdjson::ondemand::document parse() {
        size_t n = copy_.size();
        copy_.resize(n + simdjson::SIMDJSON_PADDING, '\0');
        return take(parser_.iterate(simdjson::padded_string_view(copy_.data(), n, copy_.size())));
    }

    simdjson::ondemand::parser parser_;
    std::vector<char> copy_;
};

void endOfText(simdjson::ondemand::document& doc) {
    // On-demand parsing goes no further than the reading does, so text after the closing bracket
    // has to be looked for here: the location must be past the end.
    const char* rest = nullptr;
    if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS) doubt();
}

// The top-level object of the form, with "body" an empty array (its items
// are read in batches).
void readSkeleton(simdjson::ondemand::document doc) {
    object top = take(doc.get_object());
    bool body = false, format = false, version = false, comment = false;
    for (auto f : top) {
        simdjson::ondemand::field field = take(std::move(f));
        std::string_view key = take(field.unescaped_key());
        value v = field.value();
        if (key == "body" && !body) {
            body = true;
            for (auto e : take(v.get_array())) {
                (void)e;
                doubt();
            }
        } else if (key == "format" && !format) {
            format = true;
            if (str(v) != "orvel-json") doubt();
        } else if (key == "version" && !version) {
            version = true;
            if (integer(v, 1, 1) != 1) doubt();
        } else if (key == "comment" && !comment) {
            comment = true;
            str(v);
        } else {
            doubt();
        }
    }
    // body has to be there; format, version and comment may be missing, but a wrong or repeated
    // one is a doubt.
    if (!body) doubt();
    endOfText(doc);
}

// One pass over the text: it checks what the fast reading leaves to the
// checking reader, finds the array of the top-level "body" and cuts it at
// its commas into batches of about batchBytes, each read as an array of its
// own (so the parser's index covers one batch, not the whole text).
class BodySplitter {
public:
    BodySplitter(std::string_view text, FastReader& reader, size_t batchBytes,
                 const std::function<void(size_t)>& passed)
        : text_(text), reader_(reader), batchBytes_(batchBytes ? batchBytes : 1), passed_(passed) {}

    // depth counts both bracket kinds alike: 1 is directly inside the top-level object, 2 directly
    // inside the body. Mismatched pairs are left for the parser to find in the batch or the
    // skeleton.
    void run() {
        const char* p = text_.data();
        size_t n = text_.size();
        bool inString = false;
        size_t stringStart = 0;
        int depth = 0;
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(p[i]);
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') doubt();
            if (inString) {
                if (c == '\\') {
                    if (i + 1 < n && p[i + 1] == 'u') doubt();
                    // Skips the escaped character, so that an escaped quote does not end the
                    // string.
                    ++i;
                } else if (c == '"') {
                    inString = false;
                    if (depth == 1) noteKey(stringStart, i);
                }
            } else if (c == '"') {
                inString = true;
                stringStart = i;
            } else if (c == '[' || c == '{') {
                if (depth == 1 && c == '[' && opensBody(i)) {
                    bodyOpen_ = i;
                    batchStart_ = i + 1;
                }
                if (++depth > kFastDepth) doubt();
            } else if (c == ']' || c == '}') {
                if (depth == 2 && inBody()) {
                    // The last batch goes out while the body still counts as open; setting
                    // bodyClose_ then ends inBody(), so later brackets at this depth are not taken
                    // for it.
                    batch(i, true);
                    bodyClose_ = i;
                }
                --depth;
            } else if (c == ',' && depth == 2 && inBody()) {
                sawComma_ = true;
                // Cuts at the first comma that is at least batchBytes_ past the start: with 100
                // and a start at 50, a comma at 149 is passed over and one at 150 cuts. An item
                // longer than that stays whole.
                if (i - batchStart_ >= batchBytes_) batch(i, false);
            }
        }
        if (bodyOpen_ != kNone && bodyClose_ == kNone) doubt();
        if (bodyOpen_ == kNone)
            readSkeleton(batches_.skeleton(text_, n, n));
        else
            readSkeleton(batches_.skeleton(text_, bodyOpen_ + 1, bodyClose_));
    }

private:
    static constexpr size_t kNone = SIZE_MAX;

    bool inBody() const { return bodyOpen_ != kNone && bodyClose_ == kNone; }

    // A string that closed directly inside the top-level object.
    void noteKey(size_t open, size_t close) {
        lastString_ = close;
        // The five characters compared are the opening quote and the name; a quote at 10 closes at
        // 15. Strings that are values pass here too and are told apart by the colon test in
        // opensBody().
        lastIsBody_ = close - open == 5 && text_.compare(open, 5, "\"body") == 0;
    }

    // An array opening directly inside the top-level object: the value of a
    // "body" key (the key, a colon and spaces before it), the first one.
    bool opensBody(size_t at) const {
        if (bodyOpen_ != kNone || !lastIsBody_ || lastString_ == kNone) return false;
        int colons = 0;
        for (size_t k = lastString_ + 1; k < at; ++k) {
            if (text_[k] == ':')
                ++colons;
            else if (!isSpace(text_[k]))
                return false;
        }
        // Exactly one colon makes the string a key; after a value a comma would stand in between
        // and fail the space test.
        return colons == 1;
    }

    // Reads the items from batchStart_ to end (a comma of the body, or its close).
    void batch(size_t end, bool last) {
        std::string_view items = text_.substr(batchStart_, end - batchStart_);
        if (onlySpace(items)) {
            // Nothing between two commas, or after the last: not JSON. An empty body is.
            if (sawComma_ || !last) doubt();
        } else {
            simdjson::ondemand::document doc = batches_.array(items);
            reader_.items(take(doc.get_array()));
            endOfText(doc);
        }
        batchStart_ = end + 1;
        // Called after the batch is parsed from its copy, so the receiver may let go of the text
        // up to end. The text before the body is read once more for the skeleton.
        if (passed_) passed_(end);
    }

    std::string_view text_;
    FastReader& reader_;
    size_t batchBytes_;
    const std::function<void(size_t)>& passed_;
    Batches batches_;
    size_t lastString_ = kNone;
    bool lastIsBody_ = false;
    size_t bodyOpen_ = kNone, bodyClose_ = kNone, batchStart_ = 0;
    bool sawComma_ = false;
};

}  // namespace

// On false the sink may already have received items, even part of a container, so the caller has
// to discard what it collected.
bool readJsonFast(std::string_view text, ItemSink& sink, size_t batchBytes,
                  const std::function<void(size_t)>& passed) {
    try {
        FastReader reader(sink);
        BodySplitter(text, reader, batchBytes, passed).run();
        return true;
    } catch (const Doubt&) {
        return false;
    }
}

JsonConversion::~JsonConversion() {
    // Kept until now because bytes_ points into the serializer's buffers after a fast reading.
    if (serializer_) Orvel::Factory::delSerializer(serializer_);
}

namespace {

// A regular file mapped for reading; the pages the reading has passed are
// let go of (they come back from the file if read again).
class MappedText {
public:
    ~MappedText() { unmap(); }
    // False when the file is not a regular file that can be mapped.
    // "-": standard input when it is a regular file, from its current position.
    bool map(const std::string& path) {
        bool in = path == "-";
        int fd = in ? 0 : ::open(path.c_str(), O_RDONLY);
        if (fd < 0) return false;
        struct stat st;
        // A pipe has no position: lseek gives -1 and the input is not mapped.
        off_t from = in ? lseek(fd, 0, SEEK_CUR) : 0;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && from >= 0 && st.st_size > from) {
            // A mapping must begin at a page boundary, so the whole file is mapped and from_ skips
            // what was read before.
            void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                data_ = static_cast<const char*>(p);
                size_ = size_t(st.st_size);
                from_ = size_t(from);
                madvise(p, size_, MADV_SEQUENTIAL);
            }
        }
        // The mapping outlives the descriptor; standard input is left open.
        if (!in) ::close(fd);
        return data_ != nullptr;
    }
    std::string_view text() const { return {data_ + from_, size_ - from_}; }
    void passed(size_t upTo) {
        size_t page = size_t(sysconf(_SC_PAGESIZE));
        // Rounded down to whole pages, so the page being read stays: with pages of 4096 and from_
        // at 0, 10000 releases up to 8192.
        size_t end = (from_ + upTo) / page * page;
        if (end <= released_) return;
        madvise(const_cast<char*>(data_) + released_, end - released_, MADV_DONTNEED);
        released_ = end;
    }
    void unmap() {
        if (data_) munmap(const_cast<char*>(data_), size_);
        data_ = nullptr;
    }

private:
    const char* data_ = nullptr;
    size_t size_ = 0, from_ = 0;
    size_t released_ = 0;
};

}  // namespace

// On Ok, bytes_ refers to memory held by this object, either the serializer's or replayed_, so the
// conversion must outlive its use.
JsonConversion::Result JsonConversion::read(const std::string& path, std::string& err,
                                            ProgressCallback* progressTo) {
    serializer_ = Orvel::Factory::newSerializer(0);
    serializer_->startDocument();
    SerializerSink sink(serializer_);
    std::string text;
    bool fast = false;
    {
        MappedText mapped;
        if (mapped.map(path)) {
            Progress progress(mapped.text().size(), progressTo);
            fast = readJsonFast(mapped.text(), sink, kJsonBatchBytes, [&mapped, &progress](size_t upTo) {
                mapped.passed(upTo);
                progress.updateSeldom(upTo);
            });
            progress.done();
            // The copy is taken before unmapping, as the view ends with the mapping.
            if (!fast) text.assign(mapped.text());  // for the checking reader
            mapped.unmap();
        } else {
            if (!readTextFile(path, text, err)) return Result::FileError;
            Progress progress(text.size(), progressTo);
            fast = readJsonFast(text, sink, kJsonBatchBytes,
                                [&progress](size_t upTo) { progress.updateSeldom(upTo); });
            progress.done();
        }
    }
    if (fast) {
        // The text is let go of first: the serializer's document is the one copy.
        std::string().swap(text);
        serializer_->endDocument();
        const unsigned char* im = serializer_->getImageData();
        const unsigned short* tx = serializer_->getTextData();
        bytes_ = DocumentBytes{{serializer_->getData(), size_t(serializer_->getDataSize())},
                               {im, size_t(std::max(serializer_->getImageDataSize(), 0))},
                               tx,
                               size_t(std::max(serializer_->getTextDataSize(), 0))};
        return Result::Ok;
    }
    // The serializer may hold part of the items from the abandoned reading, so it is dropped and
    // replayed_ is filled from the checked items instead. sink was built on it and must not be
    // used below.
    Orvel::Factory::delSerializer(serializer_);
    serializer_ = nullptr;
    ItemDoc items;
    if (!jsonToItems(text, items, err)) return Result::JsonError;
    // Freed before the replay, so the text and the replayed document need not be in memory
    // together.
    std::string().swap(text);
    replay(items, replayed_);
    bytes_ = DocumentBytes{{replayed_.doc.data(), replayed_.doc.size()},
                           {replayed_.images.data(), replayed_.images.size()},
                           replayed_.texts.data(),
                           replayed_.texts.size()};
    return Result::Ok;
}

namespace {

// Returns 1 for a file, JSON or missing-option error, 2 for output to a terminal, 0 when done. The
// option checks come before the first write.
int fromJsonStatus(const FromJsonOptions& a, CommandIo& io) {
    auto fileError = [&io](const std::string& msg) {
        io.error(msg);
        return 1;
    };
    std::string err;
    JsonConversion conversion;
    switch (conversion.read(a.in, err, io.progress)) {
        case JsonConversion::Result::FileError:
            return fileError(err);
        case JsonConversion::Result::JsonError:
            return fileError(a.in + ": " + err);
        case JsonConversion::Result::Ok:
            break;
    }
    const DocumentBytes& o = conversion.bytes();
    dropLines(io.libraryLines);
    std::string docOut = a.out.empty() ? "-" : a.out;
    if (docOut == "-" && io.standardOutputIsTerminal) {
        io.usageError("from-json: refusing to write a binary document to a terminal; give -o DOC");
        return 2;
    }
    std::string imgOut = a.imagesOut, txtOut = a.textsOut;
    if (docOut != "-") {
        // An existing pool file is overwritten even when the new pool is empty, so an old one does
        // not stay beside a document it does not belong to.
        if (imgOut.empty() && (o.images.size != 0 || fileExists(docOut + ".images")))
            imgOut = docOut + ".images";
        if (txtOut.empty() && (o.textUnits != 0 || fileExists(docOut + ".texts"))) txtOut = docOut + ".texts";
    } else {
        // Without a document path there is no name to derive, so a non-empty pool needs one given.
        if (imgOut.empty() && o.images.size != 0)
            return fileError(
                a.in +
                strprintf(": the document has an image pool of %zu bytes: give --images-out FILE or -o DOC",
                          o.images.size));
        if (txtOut.empty() && o.textUnits != 0)
            return fileError(
                a.in +
                strprintf(": the document has a text pool of %zu units: give --texts-out FILE or -o DOC",
                          o.textUnits));
    }
    // Written in the order document, images, texts; a failure leaves the files written before it
    // in place.
    if (!writeFile(docOut, o.document.data, o.document.size, err, io.standardOutput)) return fileError(err);
    if (!imgOut.empty() && !writeFile(imgOut, o.images.data, o.images.size, err, io.standardOutput))
        return fileError(err);
    if (!txtOut.empty()) {
        std::vector<uint8_t> b = textBytes(o.texts, o.textUnits);
        if (!writeFile(txtOut, b.data(), b.size(), err, io.standardOutput)) return fileError(err);
    }
    return 0;
}

}  // namespace

CommandResult fromJson(const FromJsonOptions& options, CommandIo& io) {
    return resultOf(fromJsonStatus(options, io), io);
}

}  // namespace ot
