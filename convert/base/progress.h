// How far a long conversion has got, told to whoever runs it through a
// ProgressCallback (the program draws "orvel: 12.3 of 69.8 MB" on a terminal
// from it). Without a callback nothing is told.
#ifndef ORVEL_CONVERT_BASE_PROGRESS_H
#define ORVEL_CONVERT_BASE_PROGRESS_H

#include <cstdint>

namespace ot {

class ProgressCallback {
public:
    virtual ~ProgressCallback() = default;
    // A count of `total` bytes starts.
    virtual void begin(uint64_t total) = 0;
    // The count is at bytesDone; called often (the callee looks at the clock).
    virtual void at(uint64_t bytesDone) = 0;
    // The count is over, or paused for a line of output; may come more than once.
    virtual void end() = 0;
};

class Progress {
public:
    // total: the bytes the command goes through (several walks count each).
    Progress(uint64_t total, ProgressCallback* to) : to_(to) {
        if (to_) to_->begin(total);
    }
    ~Progress() { done(); }
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void update(uint64_t bytesDone) {
        if (to_ && ++calls_ % 1024 == 0) to_->at(bytesDone);
    }
    // The same for callers that report seldom (every call is passed on).
    void updateSeldom(uint64_t bytesDone) {
        if (to_) to_->at(bytesDone);
    }
    void done() {
        if (to_) to_->end();
    }

private:
    ProgressCallback* to_;
    uint64_t calls_ = 0;
};

}  // namespace ot

#endif
