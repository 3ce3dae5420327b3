/*
 * Reads an input in pieces, from an open file or from memory, and cuts it into lines. LineReader
 * pulls bytes through ByteInput::read() into one buffer and hands out views of that buffer, so a
 * line is valid only until the next call of next(). openInput() supplies the FILE and the size
 * that ByteInput::file() takes.
 */
#include "dataset/input.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ot::dataset {

namespace {
const size_t kChunk = size_t(1) << 20;
}

ByteInput ByteInput::file(std::FILE* f, uint64_t size) {
    ByteInput in;
    in.file_ = f;
    in.size_ = size;
    return in;
}

ByteInput ByteInput::memory(const void* data, size_t size) {
    ByteInput in;
    in.data_ = static_cast<const uint8_t*>(data);
    in.size_ = size;
    return in;
}

size_t ByteInput::read(void* p, size_t n) {
    size_t got = 0;
    if (file_) {
        got = std::fread(p, 1, n, file_);
        // A short count alone may just be the end of the file; ferror tells the two apart, and
        // failed_ then stays set.
        if (got < n && std::ferror(file_)) failed_ = true;
    } else if (data_ || size_ == 0) {
        got = size_t(std::min<uint64_t>(n, size_ - offset_));
        if (got) std::memcpy(p, data_ + offset_, got);
    }
    offset_ += got;
    return got;
}

// Loops because one read may give less than asked. On false, got says how many bytes did arrive; n
// of 0 succeeds without reading.
bool ByteInput::readExactly(void* p, size_t n, size_t& got) {
    got = 0;
    while (got < n) {
        size_t r = read(static_cast<uint8_t*>(p) + got, n - got);
        if (r == 0) return false;
        got += r;
    }
    return true;
}

LineReader::LineReader(ByteInput& in, size_t maxLine) : in_(in), maxLine_(maxLine) {
    buf_.resize(kChunk + kPadding);
}

bool LineReader::fill() {
    if (eof_) return false;
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // Grows by 1 MiB once more than 524288 unread bytes are held in the first buffer, so a long
    // line still leaves room for a useful read.
    if (buf_.size() - end_ < kChunk / 2 + kPadding) buf_.resize(buf_.size() + kChunk);
    // The last kPadding bytes are never filled, which keeps them readable after a line that ends
    // the data.
    size_t got = in_.read(buf_.data() + end_, buf_.size() - kPadding - end_);
    if (got == 0) {
        eof_ = true;
        return false;
    }
    end_ += got;
    return true;
}

LineReader::Got LineReader::next(std::string_view& line) {
    size_t scanned = 0;  // bytes after begin_ known to hold no line feed
    for (;;) {
        const char* base = buf_.data() + begin_;
        const void* lf = std::memchr(base + scanned, '\n', end_ - begin_ - scanned);
        if (lf || (eof_ && end_ > begin_)) {
            size_t len = lf ? size_t(static_cast<const char*>(lf) - base) : end_ - begin_;
            ++number_;
            line = std::string_view(base, len);
            begin_ += len + (lf ? 1 : 0);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            return Got::Line;
        }
        if (eof_) return Got::End;
        // Counted from begin_, so it still holds after fill() moves the bytes, and a long line is
        // not searched again from its start.
        scanned = end_ - begin_;
        if (scanned > maxLine_) {
            // Passed over to its end, never held whole.
            ++number_;
            for (;;) {
                // The buffer is emptied before each read, so skipping a long line does not make it
                // grow.
                begin_ = end_ = 0;
                if (!fill()) return Got::TooLong;
                const void* e = std::memchr(buf_.data(), '\n', end_);
                if (e) {
                    begin_ = size_t(static_cast<const char*>(e) - buf_.data()) + 1;
                    return Got::TooLong;
                }
            }
        }
        // At the end of the input with bytes left, the loop goes round once more and returns them
        // as a last line without a line feed.
        if (!fill() && end_ == begin_) return Got::End;
        scanned = std::min(scanned, end_ - begin_);
    }
}

bool openInput(const std::string& path, std::FILE*& f, uint64_t& size, std::string& err) {
    size = 0;
    if (path == "-") {
        f = stdin;
        return true;
    }
    f = std::fopen(path.c_str(), "rb");
    if (!f) {
        err = path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    // On Linux fopen can open a folder for reading, and only the reads would fail, so it is
    // refused here.
    if (fstat(fileno(f), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            std::fclose(f);
            err = path + ": is a folder";
            return false;
        }
        size = uint64_t(st.st_size);
    }
    return true;
}

}  // namespace ot::dataset
