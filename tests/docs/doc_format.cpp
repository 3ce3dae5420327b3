// Shows events in the notation of the examples, so that expected and actual
// events compare as lines.
#include "doc_runner.h"

#include <Orvel.h>

#include <cstdio>
#include <map>

namespace doc {

namespace {

const std::map<int, std::string> EVENT_NAMES = {
    {Orvel::START_DOCUMENT, "START_DOCUMENT"},
    {Orvel::END_DOCUMENT, "END_DOCUMENT"},
    {Orvel::START_TAG, "START_TAG"},
    {Orvel::END_TAG, "END_TAG"},
    {Orvel::VALUE, "VALUE"},
    {Orvel::ERROR, "ERROR"},
};

std::string real(float value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

std::string reals(const std::vector<float>& values) {
    std::string out;
    for (float v : values) {
        out += ' ';
        out += real(v);
    }
    return out;
}

std::string stroke(const Stroke& s) {
    std::string out = " points" + reals(s.points);
    if (s.withVerbs) {
        return out + " verbs " + hex(s.verbs);
    }
    return out + " pressure" + reals(s.pressure);
}

std::string value(const Event& e) {
    switch (e.kind) {
        case ValueKind::Int:
            return " int " + std::to_string(e.integer);
        case ValueKind::Float:
            return " float " + real(e.real);
        case ValueKind::Bytes:
            return " bytes " + hex(e.bytes);
        case ValueKind::Floats:
            return " floats" + reals(e.floats);
        case ValueKind::Path:
            return " path" + stroke(e.stroke);
        case ValueKind::Unexpected:
            return " of value type " + std::to_string(e.integer);
        default:
            return "";
    }
}

}  // namespace

std::string hex(const Bytes& bytes) {
    std::string out;
    char pair[4];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        out += out.empty() ? pair : std::string(" ") + pair;
    }
    return out;
}

std::string formatEvent(const Event& e) {
    auto name = EVENT_NAMES.find(e.code);
    std::string out = name != EVENT_NAMES.end() ? name->second : "event " + std::to_string(e.code);
    if (e.hasTag) {
        out += ' ';
        out += std::to_string(e.tag);
    }
    return out + value(e);
}

}  // namespace doc
