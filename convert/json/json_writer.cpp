/*
 * Turns items into the text of the JSON form as they arrive, tracking the open levels in written_
 * and the position in column_ and indent_. begin() opens the form and sets up the outermost level,
 * item() and the beginContainer()/endContainer() pairs add to the level on top, and end() closes
 * the body, so the calls must come in that order. Numbers take a short path for binary fractions
 * and fall back to the JSON library's conversion; floats that may be NaN or infinite travel as bit
 * patterns and become strings when JSON has no number for them.
 */
#include "json/json_writer.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "base/base.h"
#include "codec/tags.h"

namespace ot {

namespace {

// Point coordinates (1/16) and pressure values (1/256) are binary fractions
// whose exact decimal text is also their shortest: written from the code
// without a general float-to-text conversion. Returns null for other values.
char* fixedPointText(char* p, float f) {
    // Minus zero and negative values fail on the sign, while positive NaN, infinity and values
    // from 4096 up fail the comparison, which is written negated because NaN compares false.
    if (std::signbit(f) || !(f < 4096.0f)) return nullptr;
    float sixteenths = f * 16.0f;
    unsigned shift = 4, code = unsigned(sixteenths);
    // Scaling by a power of two is exact here, so the round trip through unsigned tells whether f
    // is a whole number of sixteenths: 2.5 gives code 40 and passes, 0.01 does not.
    if (float(code) != sixteenths) {
        // From 1 up, the exact decimal of a 1/256 step need not be the shortest: 1.00390625 also
        // reads back from 1.0039062, so such values go to the general conversion.
        if (!(f < 1.0f)) return nullptr;
        float units = f * 256.0f;
        code = unsigned(units);
        if (float(code) != units) return nullptr;
        shift = 8;
    }
    unsigned whole = code >> shift, fraction = code & ((1u << shift) - 1);
    p = std::to_chars(p, p + 8, whole).ptr;
    *p++ = '.';
    if (fraction == 0) {
        *p++ = '0';
        return p;
    }
    // fraction / 2^shift = fraction * 5^shift / 10^shift: shift digits.
    unsigned digits = fraction * (shift == 4 ? 625u : 390625u);
    char d[8];
    // The digits are filled from the right, which keeps leading zeros: 1/256 gives fraction 1,
    // digits 390625 and the text 00390625.
    for (unsigned k = shift; k-- > 0;) {
        d[k] = char('0' + digits % 10);
        digits /= 10;
    }
    // The scan stops inside d because fraction is not zero here; 2.5 has fraction 8, digits 5000,
    // and keeps one digit.
    unsigned n = shift;
    while (d[n - 1] == '0') --n;
    std::memcpy(p, d, n);
    return p + n;
}

// At most 40 characters.
char* numberText(char* p, float f) {
    if (char* e = fixedPointText(p, f)) return e;
    return nlohmann::detail::to_chars(p, p + 40, floatAsDouble(f));
}

// Infinities and NaN are turned away before numberText(), whose library conversion needs a finite
// value. The NaN with bits 0x7fc00000 becomes "NaN"; one with other bits is written as its hex
// pattern, so sign and payload survive a round trip.
char* floatText(char* p, uint32_t bits) {
    float f = bitsFloat(bits);
    const char* special = nullptr;
    if (std::isinf(f)) special = f > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    if (std::isnan(f) && bits == 0x7fc00000u) special = "\"NaN\"";
    if (special) {
        size_t n = std::strlen(special);
        std::memcpy(p, special, n);
        return p + n;
    }
    if (std::isnan(f)) return p + std::snprintf(p, 13, "\"0x%08x\"", bits);
    return numberText(p, f);
}

}  // namespace

void putJsonNumber(OutputBuffer& out, float f) {
    char* p = out.reserve(40);
    out.commit(numberText(p, f));
}

void putJsonFloat(OutputBuffer& out, uint32_t bits) {
    char* p = out.reserve(40);
    out.commit(floatText(p, bits));
}

size_t JsonWriter::format(float f, char* buf) { return size_t(numberText(buf, f) - buf); }
size_t JsonWriter::format(uint32_t bits, char* buf) { return size_t(floatText(buf, bits) - buf); }
size_t JsonWriter::format(int32_t v, char* buf) { return size_t(std::to_chars(buf, buf + 16, v).ptr - buf); }

// Returns false before writing anything when the bytes are not a channel record, so item() can
// still fall back to hex.
bool JsonWriter::channel(const std::vector<uint8_t>& bytes) {
    ChannelView c;
    if (!readChannel(bytes.data(), bytes.size(), c)) return false;
    text(", \"channel\": {\"name\": ");
    text(nlohmann::json(std::string(c.name)).dump());
    text(c.kind == ChannelKind::Int32 ? ", \"kind\": \"int32\", \"units\": "
                                      : ", \"kind\": \"float32\", \"units\": ");
    text(nlohmann::json(std::string(c.units)).dump());
    text(", \"scale\": ");
    char buf[48];
    text(std::string_view(buf, size_t(nlohmann::detail::to_chars(buf, buf + 40, c.scale) - buf)));
    if (c.kind == ChannelKind::Int32) {
        text(", \"origin\": ");
        text(std::string_view(buf, size_t(std::to_chars(buf, buf + 24, c.origin).ptr - buf)));
    }
    text(", \"values\": ");
    if (c.kind == ChannelKind::Int32) {
        std::vector<int32_t> v(c.count);
        for (size_t i = 0; i < c.count; ++i) v[i] = c.intValue(i);
        array(v.data(), v.size());
    } else {
        std::vector<uint32_t> v(c.count);
        for (size_t i = 0; i < c.count; ++i) v[i] = floatBits(c.floatValue(i));
        array(v.data(), v.size());
    }
    text("}");
    return true;
}

size_t JsonWriter::format(uint8_t verb, char* buf) {
    return size_t(std::to_chars(buf, buf + 4, verb).ptr - buf);
}

void JsonWriter::number(float f) {
    char buf[48];
    text(std::string_view(buf, format(f, buf)));
}

void JsonWriter::floatValue(uint32_t bits) {
    char buf[48];
    text(std::string_view(buf, format(bits, buf)));
}

void JsonWriter::begin() {
    text("{\n  \"format\": \"orvel-json\",\n  \"version\": 1,\n  \"body\": [");
    written_.assign(1, false);
    indent_ = 4;
}

void JsonWriter::end() {
    // written_[0] tells whether the body got an item; an empty one closes as [] on the same line.
    text(written_[0] ? "\n  ]\n}\n" : "]\n}\n");
    written_.clear();
}

void JsonWriter::newline(int indent) {
    out_.put('\n');
    // Indentation stops growing after 40 levels, so that deep nesting stays linear in size.
    size_t n = size_t(indent < 80 ? indent : 80);
    out_.spaces(n);
    column_ = n;
}

void JsonWriter::startItem() {
    if (written_.back()) text(",");
    written_.back() = true;
    newline(indent_);
}

void JsonWriter::head(const Item& it) {
    startItem();
    char* p = scratch_;
    p = std::to_chars(p, p + 8, it.tag).ptr;
    text("{\"tag\": ");
    text(std::string_view(scratch_, size_t(p - scratch_)));
    if (it.local) text(", \"section\": \"local\"");
}

void JsonWriter::beginContainer(const Item& it) {
    head(it);
    text(", \"children\": [");
    written_.push_back(false);
    indent_ += 2;
}

void JsonWriter::endContainer() {
    indent_ -= 2;
    // Read before the pop: a container without children closes as [] with no line break.
    bool any = written_.back();
    written_.pop_back();
    if (any) newline(indent_);
    text("]}");
}

// Appends the elements, wrapping lines at about 120 columns (counted from the
// indentation the line would have without the cap at 40 levels).
template <typename Element>
void JsonWriter::array(const Element* v, size_t n) {
    text("[");
    size_t col = column_;
    char buf[48];
    for (size_t i = 0; i < n; ++i) {
        size_t width = format(v[i], buf);
        if (i) {
            text(",");
            ++col;
            // The 2 stands for the space before the element and the comma that may follow: at col
            // 110 a width of 8 ends with its comma at 120 and stays, a width of 9 wraps.
            if (col + width + 2 > 120) {
                newline(indent_ + 4);
                col = size_t(indent_) + 4;
            } else {
                text(" ");
                ++col;
            }
        }
        text(std::string_view(buf, width));
        col += width;
    }
    text("]");
}

void JsonWriter::item(const Item& it) {
    head(it);
    switch (it.kind) {
        case IK::Container:
            // A container passed as a plain item is complete here, so nothing is pushed on
            // written_ and the closing brace below is skipped.
            text(", \"children\": []}");
            return;
        case IK::Int: {
            text(", \"int\": ");
            char* p = std::to_chars(scratch_, scratch_ + 16, it.i).ptr;
            text(std::string_view(scratch_, size_t(p - scratch_)));
            break;
        }
        case IK::Float:
            text(", \"float\": ");
            floatValue(it.fbits);
            break;
        case IK::Bytes: {
            bool image = isImageTag(it.tag);
            if (it.asText) {
                std::string s;
                utf16leToUtf8(it.bytes.data(), it.bytes.size(), s);
                text(", \"text\": ");
                text(nlohmann::json(s).dump());
            } else if (it.tag == Orvel::CHANNEL_RECORD_TAG && !it.pad && channel(it.bytes)) {
                // a channel record, readable
            } else if (image) {
                text(", \"base64\": \"");
                text(toBase64(it.bytes.data(), it.bytes.size()));
                text("\"");
            } else {
                text(", \"hex\": \"");
                text(toHex(it.bytes.data(), it.bytes.size()));
                text("\"");
            }
            if (it.pad) text(strprintf(", \"pad\": %zu", it.pad));
            break;
        }
        case IK::Rect:
            text(", \"rect\": ");
            array(it.rect.data(), 4);
            break;
        case IK::Transform:
            text(", \"transform\": ");
            // xf holds float bit patterns, so array() picks the uint32_t format() and non-finite
            // values come out as strings.
            array(it.xf.data(), 6);
            break;
        case IK::DrawAttr: {
            if (it.orphan) text(", \"orphan\": true");
            text(", \"attributes\": {");
            bool any = false;
            if (it.daFlags & 1) {
                text(strprintf("\"int\": %d", it.daInt));
                any = true;
            }
            if (it.daFlags & 2) {
                if (any) text(", ");
                text("\"fraction\": ");
                // daFixed counts 1/256 steps: 384 is written as 1.5, and the reader multiplies by
                // 256 to get 384 back.
                number(it.daFixed * 0.00390625f);
            }
            text("}");
            break;
        }
        case IK::Track:
        case IK::Outline:
        case IK::Points:
            text(", \"points\": ");
            array(it.points.data(), it.points.size());
            if (it.kind == IK::Track) {
                text(", \"pressure\": ");
                array(it.pressure.data(), it.pressure.size());
            } else if (it.kind == IK::Outline) {
                text(", \"verbs\": ");
                array(it.verbs.data(), it.verbs.size());
            }
            break;
    }
    text("}");
}

}  // namespace ot
