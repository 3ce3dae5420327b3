// What a command's library form is given besides its options, and what it
// gives back. A library form never touches the terminal, the process's
// standard streams or its descriptors: its output goes to the files it is
// told, "-" to `standardOutput`; its errors and warnings, one line each
// without the program's name, to `message`; its progress to `progress`; the
// library's printed lines come from `libraryLines`.
#ifndef ORVEL_CONVERT_BASE_COMMAND_IO_H
#define ORVEL_CONVERT_BASE_COMMAND_IO_H

#include <cstdio>
#include <functional>
#include <string>

#include "base/library_lines.h"
#include "base/progress.h"

namespace ot {

enum class MessageKind {
    Error,
    Warning,
    Usage,  // a usage error (the program adds how to get help)
};

struct CommandIo {
    // What an output "-" is written to (null: to nothing).
    std::FILE* standardOutput = nullptr;
    // Whether standardOutput is a terminal (a binary output is then refused).
    bool standardOutputIsTerminal = false;
    std::function<void(const std::string&, MessageKind)> message;
    ProgressCallback* progress = nullptr;
    LibraryLines* libraryLines = nullptr;

    // The warnings told so far.
    size_t warnings = 0;

    void error(const std::string& line) {
        if (message) message(line, MessageKind::Error);
    }
    void warning(const std::string& line) {
        ++warnings;
        if (message) message(line, MessageKind::Warning);
    }
    void usageError(const std::string& line) {
        if (message) message(line, MessageKind::Usage);
    }
};

// A command's outcome: the status the program exits with (0 done, 1 bad input or a file error,
// 2 a usage error, 3 to-json --strict and a JSON form that would not give the
// document back) and the warnings it told.
struct CommandResult {
    int status = 0;
    size_t warnings = 0;
};

inline CommandResult resultOf(int status, const CommandIo& io) { return CommandResult{status, io.warnings}; }

}  // namespace ot

#endif
