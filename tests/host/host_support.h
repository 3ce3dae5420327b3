// What the host tests share: captured standard output and a compact trace of
// a parser's events, using the public header only.
#ifndef ORVEL_TESTS_HOST_HOST_SUPPORT_H
#define ORVEL_TESTS_HOST_HOST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Orvel.h"

namespace orvel_host {

// Runs fn and returns what it (and the library) printed to standard output.
inline std::string captured(const std::function<void()>& fn) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// "3:85 5:100=300 2:85": event:tag of each next() up to END_DOCUMENT or
// ERROR, with =int for integer values.
inline std::string trace(PullParser* parser, int maxEvents = 1000) {
    std::string out;
    for (int i = 0; i < maxEvents; ++i) {
        int e = parser->next();
        if (!out.empty()) out += ' ';
        out += std::to_string(e) + ":" + std::to_string(parser->getTag());
        if (e == Orvel::VALUE && parser->getValueType() == Orvel::VALUE_INT) {
            out += "=" + std::to_string(parser->getInt());
        }
        if (e == Orvel::END_DOCUMENT || e == Orvel::ERROR) break;
    }
    return out;
}

// The trace of doc read (copied) by the given parser.
inline std::string traceOf(PullParser* parser, const std::vector<unsigned char>& doc) {
    std::string t;
    captured([&] {
        parser->setInput(doc.data(), static_cast<int>(doc.size()), true);
        t = trace(parser);
    });
    return t;
}

}  // namespace orvel_host

#endif
