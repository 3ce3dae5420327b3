/*
 * Turns items into JSON text through the streaming writer, and JSON text back into items. For
 * reading, jsonToItems parses the whole text, checks the outer object and hands each element of
 * the body to Reader::item, which checks the keys and the tag, fills one Item and calls itself for
 * children. A failed check in Reader ends in fail, which stores the path and the message in err
 * and returns false; that false passes up through the callers to jsonToItems, which empties the
 * document. Unknown keys are errors at each level, so a misspelled key is reported and not
 * silently dropped.
 */
#include "json/json_form.h"

#include <cfloat>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/base.h"
#include "codec/read_limits.h"
#include "codec/tags.h"
#include "json/json_writer.h"

namespace ot {

using nlohmann::json;

// Sends the tree through the same JsonWriter that the streamed form uses, so both give their text
// by the same code. begin and end must enclose the items.
std::string itemsToJson(const ItemDoc& doc) {
    OutputBuffer text;
    JsonWriter writer(text);
    writer.begin();
    sendItems(doc.body, writer);
    writer.end();
    return text.text();
}

// Reading ---------------------------------------------------------------------

namespace {

// Names the value keys a tag accepts, for error messages only; the real test is okKind in
// Reader::item, and the two must be changed together. The text test stands before the bytes test
// so that a tag passing both is offered all three forms.
std::string takes(int t) {
    if (isIntegerTag(t)) return "\"int\"";
    if (isFloatTag(t)) return "\"float\"";
    if (isTextTag(t)) return "\"text\", \"hex\" or \"base64\"";
    if (isBytesTag(t)) return "\"hex\" or \"base64\"";
    if (orvel::recordKind(t) == orvel::RecordKind::kRect) return "\"rect\"";
    if (t == orvel::kTagTransformIndex) return "\"transform\"";
    if (t == orvel::kTagDrawAttribIndex) return "\"attributes\"";
    if (t == orvel::kTagTrack) return "\"points\" and \"pressure\"";
    if (t == orvel::kTagOutline) return "\"points\" and \"verbs\"";
    if (orvel::recordKind(t) == orvel::RecordKind::kPoints) return "\"points\"";
    if (isContainerTag(t)) return "\"children\"";
    return "";
}

// A JSON path, built only when an error names it: each level holds its own
// segment and points at the enclosing one (so deep nesting costs nothing).
struct Where {
    // Not owned: the enclosing level must outlive this one. A chain of temporaries such as path +
    // "/" + "3" is good as an argument, since the temporaries live until the call returns, but
    // must not be kept in a variable.
    const Where* up;
    std::string seg;
    std::string str() const {
        std::vector<const Where*> chain;
        for (const Where* w = this; w; w = w->up) chain.push_back(w);
        std::string s;
        // The chain was collected from the innermost level outwards, so it is read backwards to
        // put the outermost segment first.
        for (size_t i = chain.size(); i-- > 0;) s += chain[i]->seg;
        return s;
    }
};
Where operator+(const Where& w, const std::string& seg) { return Where{&w, seg}; }
Where operator+(const Where& w, const char* seg) { return Where{&w, seg}; }

struct Reader {
    std::string err;

    // Returns false in every case, so that a check can report and leave in one statement. err
    // holds the full text, path included; a later call would replace it.
    bool fail(const Where& path, const std::string& msg) {
        std::string p = path.str();
        if (p.empty()) p = "/";
        if (p.size() > 200) {
            // Deep paths: the start, the number of levels left out, the end.
            size_t cut = p.rfind("/children/", p.size() - 80);
            // With "/body/0" and fifty times "/children/0" the path has 557 characters. cut is the
            // last "/children/" starting at or before 477, which is 469; keep is the first one
            // from 60 on, which is 62. The loop counts the 37 segments from keep up to but not
            // including cut, and the text becomes the first 62 characters, the count and the last
            // 88.
            size_t keep = p.find("/children/", 60);
            if (cut != std::string::npos && keep != std::string::npos && keep < cut) {
                size_t levels = 0;
                for (size_t k = keep; (k = p.find("/children/", k)) != std::string::npos && k < cut; ++k)
                    ++levels;
                p = p.substr(0, keep) + strprintf("/...(%zu levels)...", levels) + p.substr(cut);
            }
        }
        err = p + ": " + msg;
        return false;
    }

    static std::string kindName(const json& j) {
        switch (j.type()) {
            case json::value_t::null:
                return "null";
            case json::value_t::boolean:
                return "a boolean";
            case json::value_t::string:
                return "a string";
            case json::value_t::array:
                return "an array";
            case json::value_t::object:
                return "an object";
            case json::value_t::number_float:
                return "a fractional number";
            // Signed and unsigned integers are separate types in the library, and both end here.
            default:
                return "an integer";
        }
    }

    // Reads an integer within lo to hi. lo must not be above 0 and hi not below 0: an unsigned
    // value is compared with hi alone, and hi is cast to unsigned for that.
    bool getInt(const json& j, const Where& path, int64_t lo, int64_t hi, int64_t& v) {
        // Comes before is_number_integer, which is true for unsigned values too; get<int64_t>
        // would turn a value above the signed range into a negative one.
        if (j.is_number_unsigned()) {
            uint64_t u = j.get<uint64_t>();
            if (u > uint64_t(hi))
                return fail(path, strprintf("%llu is outside %lld to %lld", (unsigned long long)u,
                                            (long long)lo, (long long)hi));
            v = int64_t(u);
            return true;
        }
        if (j.is_number_integer()) {
            v = j.get<int64_t>();
            if (v < lo || v > hi)
                return fail(path, strprintf("%lld is outside %lld to %lld", (long long)v, (long long)lo,
                                            (long long)hi));
            return true;
        }
        if (j.is_number_float()) {
            double d = j.get<double>();
            // A number written with a point or an exponent passes when it is whole: 5.0 gives 5
            // and 1e2 gives 100, while 1.5 is refused. The range is tested before the cast, which
            // is undefined for a double that does not fit.
            if (std::floor(d) == d && d >= double(lo) && d <= double(hi)) {
                v = int64_t(d);
                return true;
            }
            return fail(path, "expected an integer, got " + j.dump());
        }
        return fail(path, "expected an integer, got " + kindName(j));
    }

    bool getNumber(const json& j, const Where& path, double& v) {
        if (!j.is_number()) return fail(path, "expected a number, got " + kindName(j));
        v = j.get<double>();
        return true;
    }

    // A float value: a number, or "NaN", "Infinity", "-Infinity", "0xXXXXXXXX" (bit pattern).
    bool getFloatBits(const json& j, const Where& path, uint32_t& bits) {
        if (j.is_string()) {
            std::string s = j.get<std::string>();
            if (s == "NaN") {
                bits = 0x7fc00000u;
                return true;
            }
            if (s == "Infinity") {
                bits = 0x7f800000u;
                return true;
            }
            if (s == "-Infinity") {
                bits = 0xff800000u;
                return true;
            }
            // The eight digits are read with the most significant byte first: "0x3F800000" gives
            // the bytes 3F 80 00 00 and the bits of 1.0. This form can carry a NaN with any
            // payload, which a JSON number cannot. Bad digits fall through to the common message
            // below.
            if (s.size() == 10 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
                std::vector<uint8_t> b;
                std::string why;
                if (fromHex(s.substr(2), b, why) && b.size() == 4) {
                    bits = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
                    return true;
                }
            }
            return fail(path,
                        "expected a number, \"NaN\", \"Infinity\", \"-Infinity\" or a bit pattern "
                        "\"0xXXXXXXXX\", got " +
                            j.dump());
        }
        double d = 0;
        if (!getNumber(j, path, d)) return false;
        // The limit lies half a step above the largest float, about 3.40282347e38. So
        // 3.4028235e38, the usual short spelling of that float, is slightly above it yet passes
        // and rounds back to it.
        if (std::fabs(d) > 3.4028235677973366e38)
            return fail(path, j.dump() + " is too large for a 32-bit float");
        bits = floatBits(static_cast<float>(d));
        return true;
    }

    // Tests the double before it is narrowed to float. The upper bound itself is refused unless
    // hiIncl is set; range is only the wording for the message.
    bool getRanged(const json& j, const Where& path, double lo, double hiExcl, const char* range, float& f,
                   bool hiIncl = false) {
        double d = 0;
        if (!getNumber(j, path, d)) return false;
        if (!(d >= lo && (hiIncl ? d <= hiExcl : d < hiExcl)))
            return fail(path, j.dump() + " is outside " + range);
        f = static_cast<float>(d);
        return true;
    }

    // Replaces out with the numbers of the array and stops at the first bad one, whose index goes
    // into the path. After a failure out holds the elements before it. An empty array passes, so
    // callers that need values check the size themselves.
    bool floatArray(const json& j, const Where& path, double lo, double hi, const char* range, bool hiIncl,
                    std::vector<float>& out) {
        if (!j.is_array()) return fail(path, "expected an array, got " + kindName(j));
        out.clear();
        for (size_t i = 0; i < j.size(); ++i) {
            float f = 0.0f;
            if (!getRanged(j[i], path + "/" + std::to_string(i), lo, hi, range, f, hiIncl)) return false;
            out.push_back(f);
        }
        return true;
    }

    bool bytesValue(const json& j, const Where& path, const std::string& key, std::vector<uint8_t>& out) {
        // The inner parentheses join the text first, so p is a single level pointing at path.
        // Without them p would point at a temporary that is gone by the next line.
        Where p = path + ("/" + key);
        if (!j.is_string()) return fail(p, "expected a string, got " + kindName(j));
        std::string why;
        std::string s = j.get<std::string>();
        // key chooses the decoder, and whatever is not "hex" is read as base64, so callers pass
        // only these two. The decoder's own reason becomes the message.
        if (key == "hex" ? !fromHex(s, out, why) : !fromBase64(s, out, why)) return fail(p, why);
        return true;
    }

    // A channel record given by its fields (docs/json.md).
    bool channelValue(const json& j, const Where& p, std::vector<uint8_t>& out) {
        // Reads the fields into a ChannelData and lets writeChannel encode them into out, so the
        // item ends up holding plain record bytes, as if they had been given in hex.
        if (!j.is_object()) return fail(p, "expected an object, got " + kindName(j));
        for (auto& kv : j.items()) {
            static const char* keys[] = {"name", "kind", "units", "scale", "origin", "values"};
            bool ok = false;
            for (const char* k : keys) ok = ok || kv.key() == k;
            if (!ok) return fail(p, "unknown key \"" + kv.key() + "\"");
        }
        ChannelData c;
        if (!j.contains("name") || !j["name"].is_string()) return fail(p + "/name", "expected a string");
        c.name = j["name"].get<std::string>();
        if (!j.contains("kind") || !j["kind"].is_string() || (j["kind"] != "int32" && j["kind"] != "float32"))
            return fail(p + "/kind", "expected \"int32\" or \"float32\"");
        c.kind = j["kind"] == "int32" ? ChannelKind::Int32 : ChannelKind::Float32;
        if (j.contains("units")) {
            if (!j["units"].is_string()) return fail(p + "/units", "expected a string");
            c.units = j["units"].get<std::string>();
        }
        if (!j.contains("scale") || !j["scale"].is_number()) return fail(p + "/scale", "expected a number");
        c.scale = j["scale"].get<double>();
        if (j.contains("origin")) {
            // Only an int32 channel may have an origin. Unlike getInt, the next check refuses a
            // whole number written as 5.0.
            if (c.kind == ChannelKind::Float32) return fail(p + "/origin", "a float32 channel has no origin");
            if (!j["origin"].is_number_integer()) return fail(p + "/origin", "expected an integer");
            c.origin = j["origin"].get<int64_t>();
        }
        if (!j.contains("values") || !j["values"].is_array()) return fail(p + "/values", "expected an array");
        const json& v = j["values"];
        for (size_t i = 0; i < v.size(); ++i) {
            Where e = p + ("/values/" + std::to_string(i));
            if (c.kind == ChannelKind::Int32) {
                int64_t x;
                if (!getInt(v[i], e, INT32_MIN, INT32_MAX, x)) return false;
                c.ints.push_back(int32_t(x));
            } else {
                uint32_t bits;
                // Goes through the bit pattern, so a float32 channel may hold "NaN", the
                // infinities and "0x..." strings as well as numbers.
                if (!getFloatBits(v[i], e, bits)) return false;
                c.floats.push_back(bitsFloat(bits));
            }
        }
        // The limits on name, units and scale are not tested above; a refusal by writeChannel is
        // the only sign of them, so one message covers all.
        if (!writeChannel(c, out))
            return fail(p,
                        "not a channel record: a name of 1 to 63 bytes, units of up to 31, a scale above 0");
        return true;
    }

    // Fills it from one JSON item. The checks run from general to special: known keys, the tag,
    // tags that cannot be given, exactly one value key, a key that suits the tag, then the side
    // keys and the value. Later steps rely on the earlier ones, so vk is known to fit t when the
    // value is read. After a failure it may be partly filled.
    bool item(const json& j, const Where& path, bool top, Item& it, int depth = 0) {
        if (!j.is_object()) return fail(path, "expected an object, got " + kindName(j));
        // Bounds the recursion. Top-level items have depth 0, so a depth equal to kMaxNesting is
        // still accepted.
        if (depth > int(orvel::kMaxNesting))
            return fail(path, strprintf("containers nested deeper than %u levels", orvel::kMaxNesting));
        static const char* known[] = {"tag",   "children", "int",       "float",      "hex",     "base64",
                                      "text",  "rect",     "transform", "attributes", "points",  "pressure",
                                      "verbs", "section",  "orphan",    "pad",        "comment", "channel"};
        for (auto& kv : j.items()) {
            bool ok = false;
            for (const char* k : known) ok = ok || kv.key() == k;
            if (!ok) return fail(path, "unknown key \"" + kv.key() + "\"");
        }
        if (!j.contains("tag")) return fail(path, "missing \"tag\"");
        int64_t tag;
        if (!getInt(j["tag"], path + "/tag", 0, 255, tag)) return false;
        it.tag = int(tag);
        int t = it.tag;
        if (j.contains("comment") && !j["comment"].is_string())
            return fail(path + "/comment", "expected a string");
        // These tags are refused before the value is looked at, so that the message gives the real
        // cause or the form to use instead of naming a missing value.
        if (isNoNodeTag(t))
            return fail(path + "/tag",
                        strprintf("tag %d has no node: the serializer writes nothing for it", t));
        if (t == orvel::kTagRoot)
            return fail(path + "/tag", "tag 85 is the document root: the serializer ignores it");
        if (isTableTag(t))
            return fail(
                path + "/tag",
                strprintf("tag %d is a table that the serializer writes by itself at the end of the document",
                          t));
        if (t == orvel::kTagProxy)
            return fail(path + "/tag",
                        "tag 127 (proxy) is written by the serializer for a candidate: use {\"tag\": 72, "
                        "\"children\": [...]}");
        if (isDrawAttribName(t))
            return fail(
                path + "/tag",
                strprintf("tag %d: draw attributes are written as {\"tag\": 48, \"attributes\": {...}}", t));

        // The keys of which an item holds exactly one. "pressure" and "verbs" are left out because
        // they accompany "points"; "pad" and "orphan" only qualify another value.
        static const char* valueKeys[] = {"children", "int",       "float",      "hex",    "base64", "text",
                                          "rect",     "transform", "attributes", "points", "channel"};
        std::string vk;
        for (const char* k : valueKeys)
            if (j.contains(k)) {
                if (!vk.empty())
                    return fail(path, "both \"" + vk + "\" and \"" + k + "\": an item holds one value");
                vk = k;
            }
        std::string want = takes(t);
        if (vk.empty()) return fail(path, strprintf("tag %d needs %s", t, want.c_str()));

        bool okKind = (vk == "children" && isContainerTag(t)) || (vk == "int" && isIntegerTag(t)) ||
                      (vk == "float" && isFloatTag(t)) ||
                      ((vk == "hex" || vk == "base64") && isBytesTag(t)) || (vk == "text" && isTextTag(t)) ||
                      (vk == "channel" && t == Orvel::CHANNEL_RECORD_TAG) ||
                      (vk == "rect" && orvel::recordKind(t) == orvel::RecordKind::kRect) ||
                      (vk == "transform" && t == orvel::kTagTransformIndex) ||
                      (vk == "attributes" && t == orvel::kTagDrawAttribIndex) ||
                      (vk == "points" && (t == orvel::kTagOutline || t == orvel::kTagTrack ||
                                          orvel::recordKind(t) == orvel::RecordKind::kPoints));
        if (!okKind) return fail(path, strprintf("tag %d takes %s, not \"%s\"", t, want.c_str(), vk.c_str()));

        // Passes when the key is absent or allowed here. A side key on the wrong item is an error,
        // since its value would otherwise be ignored.
        auto onlyWith = [&](const char* key, bool allowed, const char* what) {
            if (j.contains(key) && !allowed) return fail(path + "/" + key, what);
            return true;
        };
        if (!onlyWith("pressure", t == orvel::kTagTrack, "\"pressure\" belongs to a track (tag 84)"))
            return false;
        if (!onlyWith("verbs", t == orvel::kTagOutline, "\"verbs\" belongs to an outline (tag 83)"))
            return false;
        if (!onlyWith("orphan", t == orvel::kTagDrawAttribIndex,
                      "\"orphan\" belongs to draw attributes (tag 48)"))
            return false;
        if (!onlyWith("pad", isTextTag(t) && vk != "text",
                      "\"pad\" belongs to a text given as \"hex\" or \"base64\""))
            return false;

        if (j.contains("section")) {
            const json& s = j["section"];
            Where sp = path + "/section";
            if (!s.is_string() || (s.get<std::string>() != "local" && s.get<std::string>() != "global"))
                return fail(sp, "expected \"local\" or \"global\"");
            // The flag means something only for a top-level record of a global class. Without the
            // key, local stays false; "global" merely states that default.
            if (!top) return fail(sp, "only top-level items choose a section");
            if (!globalClassAtTop(t))
                return fail(
                    sp,
                    strprintf(
                        "tag %d always goes to the local section; only tags 2, 9, 75 and 96 to 126 choose",
                        t));
            it.local = s.get<std::string>() == "local";
        }

        if (vk == "children") {
            it.kind = IK::Container;
            const json& c = j["children"];
            if (!c.is_array()) return fail(path + "/children", "expected an array, got " + kindName(c));
            // The children get their final places before the recursion, so each call fills its
            // Item directly in the tree and no reference moves.
            it.children.resize(c.size());
            for (size_t i = 0; i < c.size(); ++i)
                if (!item(c[i], path + "/children/" + std::to_string(i), false, it.children[i], depth + 1))
                    return false;
        } else if (vk == "int") {
            int64_t v;
            // Accepts the signed and the unsigned spelling of the same 32 bits: 4294967295 and -1
            // both become 0xFFFFFFFF and are stored as -1. 4294967296 is out of range.
            if (!getInt(j["int"], path + "/int", INT32_MIN, UINT32_MAX, v)) return false;
            it.kind = IK::Int;
            it.i = int32_t(uint32_t(uint64_t(v)));
        } else if (vk == "float") {
            it.kind = IK::Float;
            if (!getFloatBits(j["float"], path + "/float", it.fbits)) return false;
        } else if (vk == "hex" || vk == "base64") {
            it.kind = IK::Bytes;
            if (!bytesValue(j[vk], path, vk, it.bytes)) return false;
            if (j.contains("pad")) {
                int64_t v;
                if (!getInt(j["pad"], path + "/pad", 0, 1, v)) return false;
                it.pad = size_t(v);
            }
            // The missing byte counts: empty bytes with "pad" 1 make a size of 1 and pass, while
            // empty bytes without it are refused.
            if ((isImageTag(t) || isTextTag(t)) && it.bytes.size() + it.pad == 0)
                return fail(path + "/" + vk, "an empty image or text: the serializer writes nothing for it");
            if (t == orvel::kTagOffsetsRun && it.bytes.empty())
                return fail(path + "/hex", "empty offsets: the serializer writes nothing for them");
            // Keeps the size within a signed 32-bit integer.
            if (it.bytes.size() > 0x7fffffffu) return fail(path + "/" + vk, "too many bytes");
        } else if (vk == "channel") {
            it.kind = IK::Bytes;
            if (!channelValue(j["channel"], path + "/channel", it.bytes)) return false;
        } else if (vk == "text") {
            it.kind = IK::Bytes;
            const json& s = j["text"];
            if (!s.is_string()) return fail(path + "/text", "expected a string, got " + kindName(s));
            // The item holds the text as UTF-16 little-endian bytes, two for each unit, so "A"
            // becomes 41 00. asText marks that it came as a string.
            utf8ToUtf16le(s.get<std::string>(), it.bytes);
            it.asText = true;
            if (it.bytes.empty())
                return fail(path + "/text", "an empty text: the serializer writes nothing for it");
        } else if (vk == "rect") {
            it.kind = IK::Rect;
            std::vector<float> v;
            // The size is checked only afterwards, so a number out of range is reported before a
            // wrong count. 0 is allowed and 4096 is not.
            if (!floatArray(j["rect"], path + "/rect", 0.0, 4096.0, "0 to 4095.9375", false, v)) return false;
            if (v.size() != 4)
                return fail(path + "/rect",
                            strprintf("expected 4 numbers (x0, y0, x1, y1), got %zu", v.size()));
            for (int k = 0; k < 4; ++k) it.rect[k] = v[k];
        } else if (vk == "transform") {
            it.kind = IK::Transform;
            const json& a = j["transform"];
            if (!a.is_array()) return fail(path + "/transform", "expected an array, got " + kindName(a));
            if (a.size() != 6 && a.size() != 9)
                return fail(path + "/transform",
                            strprintf("expected 6 numbers (a b c d e f) or 9, got %zu", a.size()));
            for (size_t k = 0; k < a.size(); ++k) {
                uint32_t b;
                if (!getFloatBits(a[k], path + "/transform/" + std::to_string(k), b)) return false;
                // Of nine numbers the last three must be valid float values but are not kept,
                // since xf has room for six.
                if (k < 6) it.xf[k] = b;
            }
        } else if (vk == "attributes") {
            it.kind = IK::DrawAttr;
            const json& a = j["attributes"];
            Where ap = path + "/attributes";
            if (!a.is_object()) return fail(ap, "expected an object, got " + kindName(a));
            for (auto& kv : a.items())
                if (kv.key() != "int" && kv.key() != "fraction")
                    return fail(ap, "unknown key \"" + kv.key() + "\" (expected \"int\", \"fraction\")");
            if (a.contains("int")) {
                int64_t v;
                if (!getInt(a["int"], ap + "/int", INT32_MIN, INT32_MAX, v)) return false;
                // The flags tell a given value from an absent one: {"int": 0} sets 1 with daInt 0,
                // and {} leaves both flags clear.
                it.daFlags |= 1;
                it.daInt = int32_t(v);
            }
            if (a.contains("fraction")) {
                float f;
                if (!getRanged(a["fraction"], ap + "/fraction", 0.0, 256.0, "0 to 255.99609375", f))
                    return false;
                it.daFlags |= 2;
                // Counts in steps of 1/256 and cuts off the rest: 1.5 gives 384, and 255.99609375
                // gives 65535, the largest value that daFixed can hold.
                it.daFixed = uint16_t(int32_t(double(f) * 256.0) & 0xFFFF);
            }
            if (j.contains("orphan")) {
                if (!j["orphan"].is_boolean())
                    return fail(path + "/orphan", "expected true or false, got " + kindName(j["orphan"]));
                it.orphan = j["orphan"].get<bool>();
            }
        } else {  // points
            // The three kinds share the checks on "points"; the track and the outline then read
            // their second array further down.
            it.kind = t == orvel::kTagTrack ? IK::Track : t == orvel::kTagOutline ? IK::Outline : IK::Points;
            if (!floatArray(j["points"], path + "/points", 0.0, 4096.0, "0 to 4095.9375", false, it.points))
                return false;
            if (it.points.size() < 2) return fail(path + "/points", "expected at least one point (x, y)");
            if (it.points.size() % 2)
                return fail(path + "/points",
                            strprintf("expected x, y pairs, got %zu numbers", it.points.size()));
            // At four bytes a float, 0x1fffffff numbers make 2147483644 bytes, which still fits a
            // signed 32-bit size.
            if (it.points.size() > 0x1fffffff) return fail(path + "/points", "too many points");
            if (t == orvel::kTagTrack) {
                if (!j.contains("pressure")) return fail(path, "a track (tag 84) needs \"pressure\"");
                // Here the upper bound is included, so a full pressure of 1 is valid.
                if (!floatArray(j["pressure"], path + "/pressure", 0.0, 1.0, "0 to 1", true, it.pressure))
                    return false;
                if (it.pressure.empty())
                    return fail(path + "/pressure", "expected at least one pressure value");
            }
            if (t == orvel::kTagOutline) {
                if (!j.contains("verbs")) return fail(path, "an outline (tag 83) needs \"verbs\"");
                const json& v = j["verbs"];
                Where vp = path + "/verbs";
                if (!v.is_array()) return fail(vp, "expected an array, got " + kindName(v));
                if (v.empty()) return fail(vp, "expected at least one verb");
                for (size_t i = 0; i < v.size(); ++i) {
                    int64_t b;
                    // Only the range of a byte is checked; what the verbs mean, and how many
                    // points they would use, is not looked at here.
                    if (!getInt(v[i], vp + "/" + std::to_string(i), 0, 255, b)) return false;
                    it.verbs.push_back(uint8_t(b));
                }
            }
        }
        return true;
    }
};

}  // namespace

// Replaces doc with the items of the text. On false err names the place and the reason, and
// doc.body is empty: it is cleared first and again if an item fails.
bool jsonToItems(const std::string& text, ItemDoc& doc, std::string& err) {
    doc.body.clear();
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        std::string w = e.what();
        // The library's message opens with its exception name and number in square brackets; the
        // text after the first "] " is kept, or all of it if there is none.
        size_t k = w.find("] ");
        err = "JSON syntax error: " + (k == std::string::npos ? w : w.substr(k + 2));
        return false;
    }
    Reader r;
    if (!j.is_object()) {
        // The empty segment makes fail print the path as "/".
        r.fail(Where{nullptr, ""}, "expected an object with \"body\", got " + Reader::kindName(j));
        err = r.err;
        return false;
    }
    // "comment" is accepted with a value of any type and not read.
    for (auto& kv : j.items())
        if (kv.key() != "format" && kv.key() != "version" && kv.key() != "body" && kv.key() != "comment") {
            err = "/: unknown key \"" + kv.key() + "\"";
            return false;
        }
    // "format" and "version" may be missing, but when given they must match. The version must be
    // written as an integer: 1.0 is refused.
    if (j.contains("format") &&
        (!j["format"].is_string() || j["format"].get<std::string>() != "orvel-json")) {
        err = "/format: expected \"orvel-json\"";
        return false;
    }
    if (j.contains("version") && (!j["version"].is_number_integer() || j["version"].get<int64_t>() != 1)) {
        err = "/version: only version 1 is known";
        return false;
    }
    if (!j.contains("body")) {
        err = "/: missing \"body\"";
        return false;
    }
    const json& b = j["body"];
    if (!b.is_array()) {
        err = "/body: expected an array, got " + Reader::kindName(b);
        return false;
    }
    doc.body.resize(b.size());
    for (size_t i = 0; i < b.size(); ++i)
        if (!r.item(b[i], Where{nullptr, "/body/" + std::to_string(i)}, true, doc.body[i])) {
            err = r.err;
            // Drops the items read before the bad one, so that no caller gets half a document.
            doc.body.clear();
            return false;
        }
    return true;
}

}  // namespace ot
