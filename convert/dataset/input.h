// The bytes of an input, a piece at a time (a file, or bytes in memory for
// the tests and the fuzzers), so that memory stays bounded whatever the
// input's size; and its lines, one at a time.
#ifndef ORVEL_CONVERT_DATASET_INPUT_H
#define ORVEL_CONVERT_DATASET_INPUT_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ot::dataset {

class ByteInput {
public:
    // Reads an open file (not closed here) or standard input.
    static ByteInput file(std::FILE* f, uint64_t size);
    // Reads bytes held elsewhere (they must outlive the input).
    static ByteInput memory(const void* data, size_t size);

    // Up to n bytes into p; 0 at the end (or on a read error: see failed()).
    size_t read(void* p, size_t n);
    // Exactly n bytes, or false at the end (the bytes that were there are read).
    bool readExactly(void* p, size_t n, size_t& got);
    uint64_t offset() const { return offset_; }
    uint64_t size() const { return size_; }  // 0 when not known
    bool failed() const { return failed_; }

private:
    std::FILE* file_ = nullptr;
    const uint8_t* data_ = nullptr;
    uint64_t size_ = 0;
    uint64_t offset_ = 0;
    bool failed_ = false;
};

// The lines of an input (without their line feed and a carriage return before
// it), numbered from 1. A line longer than maxLine is passed over whole and
// reported as such. Every line handed out has `kPadding` readable bytes after
// its end (what simdjson's parser reads ahead).
class LineReader {
public:
    static const size_t kPadding = 64;
    static const size_t kDefaultMaxLine = size_t(64) << 20;

    explicit LineReader(ByteInput& in, size_t maxLine = kDefaultMaxLine);

    enum class Got { Line, TooLong, End };
    Got next(std::string_view& line);
    uint64_t lineNumber() const { return number_; }
    // The bytes of the input gone through.
    uint64_t offset() const { return in_.offset() - (end_ - begin_); }

private:
    bool fill();  // reads more after end_, moving the unread bytes to the front; false at the end
    ByteInput& in_;
    size_t maxLine_;
    std::vector<char> buf_;
    size_t begin_ = 0, end_ = 0;
    uint64_t number_ = 0;
    bool eof_ = false;
};

// Opens a file for a ByteInput ("-": standard input); false with err.
bool openInput(const std::string& path, std::FILE*& f, uint64_t& size, std::string& err);

}  // namespace ot::dataset

#endif
