// A parser of the library's own class driven with its printed lines
// captured, and host bytes held in storage of exactly their size (so that
// AddressSanitizer reports any read past them).
#ifndef ORVEL_TESTS_PARSER_PARSER_HARNESS_H
#define ORVEL_TESTS_PARSER_PARSER_HARNESS_H

#include <cstring>
#include <memory>
#include <string>

#include "parser/hand_pull_parser.h"
#include "support/test_support.h"

namespace orvel_test {

// A heap copy of exactly the given bytes.
class ExactInput {
public:
    explicit ExactInput(const Bytes& b) : bytes_(new uint8_t[b.size()]), size_(static_cast<int>(b.size())) {
        if (!b.empty()) std::memcpy(bytes_.get(), b.data(), b.size());
    }
    const uint8_t* data() const { return bytes_.get(); }
    int size() const { return size_; }

private:
    std::unique_ptr<uint8_t[]> bytes_;
    int size_;
};

class ParserHarness {
public:
    explicit ParserHarness(long handle = 0) {
        constructionOutput = captureOutput([&] { parser.reset(new orvel::HandPullParser(handle)); });
    }
    ~ParserHarness() {
        captureOutput([&] { parser.reset(); });
    }

    orvel::HandContext& context() { return *parser->context(); }

    // setInput on the bytes; returns what it printed.
    std::string input(const uint8_t* data, int length, bool copy) {
        return captureOutput([&] { parser->setInput(data, length, copy); });
    }
    std::string input(const ExactInput& in, bool copy) { return input(in.data(), in.size(), copy); }

    // next(); its printed lines are appended to `output`.
    int next() {
        int e = 0;
        output += captureOutput([&] { e = parser->next(); });
        return e;
    }
    // The trace of the walk from here to END_DOCUMENT or ERROR.
    std::string walk() {
        std::string t;
        output += captureOutput([&] { t = trace(parser.get()); });
        return t;
    }

    std::unique_ptr<orvel::HandPullParser> parser;
    std::string constructionOutput;
    std::string output;  // lines printed by next() and walk()
};

}  // namespace orvel_test

#endif
