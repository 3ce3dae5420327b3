// The reason of a failed read, from the lines the library printed during it:
// the diagnosis lines joined, the progress lines every read prints left out.
#ifndef ORVEL_PAGE_FAILURE_MESSAGE_H
#define ORVEL_PAGE_FAILURE_MESSAGE_H

#include <string>
#include <string_view>

namespace orvel {

inline std::string failureMessage(std::string_view lines) {
    static constexpr const char* kProgressLines[] = {"handContext reset",     "start parse...",
                                                     "parse data successful", "####",
                                                     "verbs count=",          "global : 0x"};
    std::string message;
    size_t i = 0;
    while (i < lines.size()) {
        size_t j = lines.find('\n', i);
        if (j == std::string_view::npos) j = lines.size();
        std::string_view line = lines.substr(i, j - i);
        i = j + 1;
        bool progress = line.empty();
        for (const char* known : kProgressLines) {
            if (line.find(known) != std::string_view::npos) progress = true;
        }
        if (progress) continue;
        if (!message.empty()) message += "; ";
        message += line;
    }
    if (message.empty()) message = "damaged document";
    return message;
}

}  // namespace orvel

#endif
