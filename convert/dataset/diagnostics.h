// What an importer tells of its input: each piece of bad input it skipped (a
// damaged line, an empty stroke, a truncated record, a label it could not
// decode, a missing include), counted, with the line or byte offset it was
// met at. The messages are kept (the first kMaxMessages of them) so that
// inputs read in parallel are told in the order of the inputs.
#ifndef ORVEL_CONVERT_DATASET_DIAGNOSTICS_H
#define ORVEL_CONVERT_DATASET_DIAGNOSTICS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ot::dataset {

class Diagnostics {
public:
    static const size_t kMaxMessages = 20;

    Diagnostics(std::string input, bool strict) : input_(std::move(input)), strict_(strict) {}

    // Something was skipped or changed: "IN: line 12: damaged line (...), skipped".
    void warn(const std::string& where, const std::string& what);
    // The input cannot be read on (a file error, a document that would not be whole).
    void fail(const std::string& what);

    // Whether the reader stops: an error, or a warning with --strict.
    bool stopped() const { return failed_ || (strict_ && warnings_ > 0); }
    bool failed() const { return failed_; }
    size_t warnings() const { return warnings_; }
    const std::string& input() const { return input_; }
    // The lines to tell, warnings first; the last says how many were not kept.
    const std::vector<std::string>& messages() const { return messages_; }
    const std::string& error() const { return error_; }

private:
    std::string input_;
    bool strict_;
    bool failed_ = false;
    size_t warnings_ = 0;
    std::vector<std::string> messages_;
    std::string error_;
};

// "line 12" / "byte 4096", the places the messages name.
std::string lineAt(uint64_t line);
std::string byteAt(uint64_t offset);

}  // namespace ot::dataset

#endif
