#include "base/library_lines.h"

#include <cstring>

namespace ot {

namespace {

// What the library prints as it goes, saying nothing about a failure: the
// context's reset, the parser's start and end, the factory's and the
// parser's "####" lines, the serializer's verb count.
const char* const kProgressLines[] = {"handContext reset", "start parse...", "parse data successful", "####",
                                      "verbs count="};

// The serializer's section sizes, "global : 0x%x, local : 0x%x", come
// without a line break, in front of whatever the library prints next: the
// sizes are cut off and the rest of the line kept.
constexpr const char* kSectionSizes = "global : 0x";

size_t hexEnd(const std::string& s, size_t i) {
    while (i < s.size() && std::strchr("0123456789abcdef", s[i]) && s[i]) ++i;
    return i;
}

void cutSectionSizes(std::string& line) {
    for (size_t at = line.find(kSectionSizes); at != std::string::npos; at = line.find(kSectionSizes, at)) {
        size_t i = hexEnd(line, at + std::strlen(kSectionSizes));
        const std::string local = ", local : 0x";
        if (line.compare(i, local.size(), local) == 0) i = hexEnd(line, i + local.size());
        line.erase(at, i - at);
    }
}

bool isProgress(const std::string& line) {
    for (const char* p : kProgressLines)
        if (line.find(p) != std::string::npos) return true;
    return false;
}

}  // namespace

std::string diagnosticLines(const std::string& lines) {
    std::string out;
    size_t i = 0;
    while (i < lines.size()) {
        size_t j = lines.find('\n', i);
        if (j == std::string::npos) j = lines.size();
        std::string l = lines.substr(i, j - i);
        i = j + 1;
        cutSectionSizes(l);
        if (l.empty() || isProgress(l)) continue;
        if (!out.empty()) out += "; ";
        out += l;
    }
    return out;
}

}  // namespace ot
