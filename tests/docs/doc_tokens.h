// Reading the words of one example statement: tags, integers, floats, hex.
#ifndef ORVEL_TESTS_DOCS_DOC_TOKENS_H
#define ORVEL_TESTS_DOCS_DOC_TOKENS_H

#include "doc_example.h"

#include <cstddef>
#include <string>
#include <vector>

namespace doc {

// The words of one statement, read front to back. Every reader throws
// std::invalid_argument with a short reason when the next word does not fit.
class Tokens {
public:
    explicit Tokens(const std::string& line);

    bool done() const { return next_ == words_.size(); }
    const std::string& peek() const;
    std::string word();
    int tag();
    long long integer();
    float real();
    unsigned char hexByte();

    // Hex bytes up to the end of the line.
    Bytes hexBytes();
    // Floats up to the end of the line or up to the next keyword (a word
    // that starts with a letter).
    std::vector<float> reals();

    void expectEnd() const;

private:
    std::vector<std::string> words_;
    std::size_t next_ = 0;
};

}  // namespace doc

#endif  // ORVEL_TESTS_DOCS_DOC_TOKENS_H
