// The one buffered writer of the conversions' outputs: text goes into a large
// buffer that is written out when full, numbers are formatted with
// std::to_chars straight into it.
#ifndef ORVEL_CONVERT_BASE_OUTPUT_BUFFER_H
#define ORVEL_CONVERT_BASE_OUTPUT_BUFFER_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace ot {

class OutputBuffer {
public:
    // Writes to the file opened, or without one
    // collects everything in text().
    OutputBuffer() = default;
    ~OutputBuffer();
    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Opens the file ("-": standardOutput, flushed but not closed); false
    // with err ("path: reason").
    bool open(const std::string& path, std::string& err, std::FILE* standardOutput);
    // Writes what is left and closes the file; false with err.
    bool close(std::string& err);

    void put(char c) {
        if (at_ == end_) drain();
        *at_++ = c;
    }
    void put(std::string_view s) {
        if (size_t(end_ - at_) < s.size()) {
            drain();
            if (s.size() > size_t(end_ - at_)) return putLarge(s);
        }
        std::memcpy(at_, s.data(), s.size());
        at_ += s.size();
    }
    void spaces(size_t n) {
        for (size_t i = 0; i < n; ++i) put(' ');
    }
    void putInt(long long v);
    // The shortest text that reads back as the same float ("1.5", "0.1", "1e-45").
    void putShortest(float f);
    // Three decimals, trailing zeros and a trailing point dropped, "-0" as "0"
    // (what the SVG output uses for every coordinate).
    void putThreeDecimals(double v);
    // Room for n characters at the current place.
    char* reserve(size_t n) {
        if (size_t(end_ - at_) < n) drain();
        return at_;
    }
    void commit(char* to) { at_ = to; }

    // Bytes written so far (those still in the buffer included).
    uint64_t written() const { return drained_ + uint64_t(at_ - buffer_.data()); }
    // Without a file: the text collected.
    const std::string& text() {
        drain();
        return collected_;
    }

private:
    void drain();
    void putLarge(std::string_view s);

    std::FILE* file_ = nullptr;
    bool own_ = false;
    bool failed_ = false;
    int errno_ = 0;
    std::string path_;
    std::string collected_;
    std::vector<char> buffer_ = std::vector<char>(size_t(1) << 20);
    char* at_ = buffer_.data();
    char* end_ = buffer_.data() + buffer_.size();
    uint64_t drained_ = 0;
};

}  // namespace ot

#endif
