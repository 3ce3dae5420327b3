// The expected events of a document (records/expected_events.h) read ahead
// on a thread of their own, for dump.
#ifndef ORVEL_CONVERT_REPORT_EXPECTED_EVENT_STREAM_H
#define ORVEL_CONVERT_REPORT_EXPECTED_EVENT_STREAM_H

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "base/base.h"
#include "records/records.h"

namespace ot {

// The expected events of a document, read by the framer on a thread of its
// own a little ahead of the caller (dump pulls them in step with the parser's
// events): only a few batches of events are held at any time.
class ExpectedEventStream {
public:
    explicit ExpectedEventStream(const DocumentBytes& bytes);
    ~ExpectedEventStream();
    ExpectedEventStream(const ExpectedEventStream&) = delete;
    ExpectedEventStream& operator=(const ExpectedEventStream&) = delete;

    // The next event, or null after the last one; valid until the next call.
    const Expect* next();
    // Reads the rest; afterwards count(), last() and error() are final.
    void finish();
    // The events handed out so far (by next or finish).
    size_t count() const { return count_; }
    // After finish: the last event (END_DOCUMENT or ERROR).
    const Expect& last() const { return current_.back(); }
    // After finish: the framer's first error.
    const FrameError& error() const { return framer_.error(); }

private:
    static void* run(void* self);
    void produce();
    void hand();

    RecordFramer framer_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<Expect>> ready_;
    std::vector<Expect> filling_;
    bool produced_ = false;
    bool threaded_ = false;
    DeepStackThread thread_;
    std::vector<Expect> current_;
    size_t at_ = 0, count_ = 0;
};

}  // namespace ot

#endif
