// Fixtures of the source tests: a parser kept open over a document and its
// pools, with the events it gives and the lines it prints.
#ifndef ORVEL_TESTS_SOURCES_SOURCE_FIXTURES_H
#define ORVEL_TESTS_SOURCES_SOURCE_FIXTURES_H

#include <string>
#include <vector>

#include "strokes/stroke_fixtures.h"

namespace source_test {

using orvel_test::Bytes;
using stroke_test::ExactBytes;

// Exact-size heap copy of 16-bit units.
class ExactUnits {
public:
    explicit ExactUnits(const std::vector<uint16_t>& u) : size_(u.size()), data_(new uint16_t[u.size()]) {
        if (!u.empty()) std::memcpy(data_.get(), u.data(), u.size() * sizeof(uint16_t));
    }
    const uint16_t* data() const { return data_.get(); }
    int size() const { return static_cast<int>(size_); }

private:
    size_t size_;
    std::unique_ptr<uint16_t[]> data_;
};

// A parser over borrowed, exact-size copies of a document and its pools,
// alive for as long as the test holds values from it.
class OpenRead {
public:
    OpenRead(const Bytes& doc, const Bytes& image, const std::vector<uint16_t>& text)
        : doc_(doc), image_(image), text_(text) {
        orvel_test::captureOutput([&] {
            parser_ = Orvel::Factory::newPullParser(0);
            parser_->setInput(doc_.data(), doc_.size(), false);
            parser_->setImageData(image_.data(), image_.size(), false);
            parser_->setTextData(text_.data(), text_.size(), false);
        });
    }
    ~OpenRead() {
        orvel_test::captureOutput([&] { Orvel::Factory::delPullParser(parser_); });
    }
    OpenRead(const OpenRead&) = delete;
    OpenRead& operator=(const OpenRead&) = delete;

    // Walks to the end; the trace of orvel_test::trace and what was printed.
    std::string trace() {
        output_ = orvel_test::captureOutput([&] { trace_ = orvel_test::trace(parser_, 1000000); });
        return trace_;
    }
    // Walks to the end, keeping copies of the byte values.
    std::vector<orvel_test::Event> walk() {
        std::vector<orvel_test::Event> events;
        output_ = orvel_test::captureOutput([&] { events = orvel_test::walk(parser_, 1000000); });
        return events;
    }
    std::vector<stroke_test::ReadEvent> events() {
        std::vector<stroke_test::ReadEvent> events;
        output_ = orvel_test::captureOutput([&] { events = stroke_test::readEvents(parser_); });
        return events;
    }
    const std::string& output() const { return output_; }

    const uint8_t* image() const { return image_.data(); }
    const uint8_t* text() const { return reinterpret_cast<const uint8_t*>(text_.data()); }
    const uint16_t* textUnits() const { return text_.data(); }
    PullParser* parser() { return parser_; }

private:
    ExactBytes doc_;
    ExactBytes image_;
    ExactUnits text_;
    PullParser* parser_ = nullptr;
    std::string trace_;
    std::string output_;
};

// An offset table record (tag 68) of the given entries.
inline Bytes offsetTable(const std::vector<uint32_t>& entries) {
    Bytes out = {0x44, static_cast<uint8_t>(4 * entries.size())};
    for (uint32_t e : entries) {
        for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(e >> (8 * k)));
    }
    return out;
}

}  // namespace source_test

#endif
