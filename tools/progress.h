// A progress line on standard error ("orvel: 12.3 of 69.8 MB") for commands
// that run longer than a second, shown only when standard error is a terminal.
#ifndef ORVEL_TOOL_PROGRESS_H
#define ORVEL_TOOL_PROGRESS_H

#include <chrono>
#include <cstdint>

#include "record_framer.h"

namespace ot {

class Progress {
public:
    // total: the bytes the command goes through (several walks count each).
    explicit Progress(uint64_t total);
    ~Progress() { done(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(uint64_t bytesDone) {
        if (on_ && ++calls_ % 1024 == 0) show(bytesDone);
    }
    // The same for callers that report seldom (every call looks at the clock).
    void updateSeldom(uint64_t bytesDone) {
        if (on_) show(bytesDone);
    }
    // Clears the line if it was shown.
    void done();

private:
    void show(uint64_t bytesDone);

    bool on_;
    bool shown_ = false;
    uint64_t total_;
    uint64_t calls_ = 0;
    std::chrono::steady_clock::time_point start_, last_;
};

// Passes every record on to a visitor and reports the walk's position.
class ProgressVisitor : public RecordVisitor {
public:
    ProgressVisitor(RecordVisitor& inner, Progress& progress, uint64_t base)
        : inner_(inner), progress_(progress), base_(base) {}
    void open(const Record& r, const Place& p) override {
        note(r);
        inner_.open(r, p);
    }
    void close(const Record& r, const Place& p) override { inner_.close(r, p); }
    void leaf(const Record& r, const Place& p) override {
        note(r);
        inner_.leaf(r, p);
    }
    void broken(const Record& r, const Place& p) override { inner_.broken(r, p); }
    void skippedPartFailed(const Record& r, const std::string& m) override { inner_.skippedPartFailed(r, m); }

private:
    void note(const Record& r) {
        if (!r.inPool) progress_.update(base_ + r.offset);
    }
    RecordVisitor& inner_;
    Progress& progress_;
    uint64_t base_;
};

}  // namespace ot

#endif
