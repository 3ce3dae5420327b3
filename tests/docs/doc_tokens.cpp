// Reading the words of one example statement.
#include "doc_tokens.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace doc {

namespace {

const std::string END_OF_LINE = "end of line";

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

Tokens::Tokens(const std::string& line) {
    std::istringstream in(line);
    std::string w;
    while (in >> w) {
        words_.push_back(w);
    }
}

const std::string& Tokens::peek() const { return done() ? END_OF_LINE : words_[next_]; }

std::string Tokens::word() {
    if (done()) {
        throw std::invalid_argument("missing word at end of line");
    }
    return words_[next_++];
}

long long Tokens::integer() {
    std::string w = word();
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(w.c_str(), &end, 10);
    if (w.empty() || *end != '\0' || errno != 0) {
        throw std::invalid_argument("not an integer: " + w);
    }
    return value;
}

int Tokens::tag() {
    long long value = integer();
    if (value < 0 || value > 255) {
        throw std::invalid_argument("tag out of 0..255: " + std::to_string(value));
    }
    return static_cast<int>(value);
}

float Tokens::real() {
    std::string w = word();
    char* end = nullptr;
    float value = std::strtof(w.c_str(), &end);
    if (w.empty() || *end != '\0') {
        throw std::invalid_argument("not a number: " + w);
    }
    return value;
}

unsigned char Tokens::hexByte() {
    std::string w = word();
    if (w.size() != 2 || !isHexDigit(w[0]) || !isHexDigit(w[1])) {
        throw std::invalid_argument("not a hex byte: " + w);
    }
    return static_cast<unsigned char>(std::strtoul(w.c_str(), nullptr, 16));
}

Bytes Tokens::hexBytes() {
    Bytes out;
    while (!done()) {
        out.push_back(hexByte());
    }
    return out;
}

std::vector<float> Tokens::reals() {
    std::vector<float> out;
    while (!done() && !std::isalpha(static_cast<unsigned char>(peek()[0]))) {
        out.push_back(real());
    }
    return out;
}

void Tokens::expectEnd() const {
    if (!done()) {
        throw std::invalid_argument("unexpected word: " + peek());
    }
}

}  // namespace doc
