#include "report/expected_event_stream.h"

#include <Orvel.h>

namespace ot {

namespace {

constexpr size_t kBatch = 4096;    // events handed over at a time
constexpr size_t kMaxBatches = 4;  // batches waiting for the reader

}  // namespace

// The walk recurses once per nesting level, on a deep stack.
ExpectedEventStream::ExpectedEventStream(const DocumentBytes& bytes) : framer_(bytes) {
    threaded_ = true;  // set before the thread starts, which reads it
    if (!thread_.start(&ExpectedEventStream::run, this)) {
        threaded_ = false;
        produce();  // no thread: every event is read at once
    }
}

ExpectedEventStream::~ExpectedEventStream() { finish(); }

void* ExpectedEventStream::run(void* self) {
    static_cast<ExpectedEventStream*>(self)->produce();
    return nullptr;
}

void ExpectedEventStream::produce() {
    ExpectedEvents events(framer_, [this](const Expect& e) {
        filling_.push_back(e);
        if (filling_.size() == kBatch) hand();
    });
    framer_.walk(events);
    events.finish();
    hand();
    std::lock_guard<std::mutex> lock(mutex_);
    produced_ = true;
    changed_.notify_all();
}

void ExpectedEventStream::hand() {
    if (filling_.empty()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    if (threaded_) changed_.wait(lock, [this] { return ready_.size() < kMaxBatches; });
    ready_.push_back(std::move(filling_));
    filling_.clear();
    filling_.reserve(kBatch);
    changed_.notify_all();
}

const Expect* ExpectedEventStream::next() {
    if (at_ == current_.size()) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !ready_.empty() || produced_; });
        if (ready_.empty()) return nullptr;
        current_ = std::move(ready_.front());
        ready_.pop_front();
        at_ = 0;
        changed_.notify_all();
    }
    ++count_;
    return &current_[at_++];
}

void ExpectedEventStream::finish() {
    while (next()) {
    }
    thread_.join();
}

}  // namespace ot
