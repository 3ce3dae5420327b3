// The events the library's pull parser reports for the records the framer
// reads, predicted record by record as the walk goes (dump shows the parser's
// events beside the records they come from, and the tests check the prediction
// against the parser).
#ifndef ORVEL_CONVERT_RECORDS_EXPECTED_EVENTS_H
#define ORVEL_CONVERT_RECORDS_EXPECTED_EVENTS_H

#include <functional>
#include <string>
#include <vector>

#include "records/record_framer.h"

namespace ot {

// One expected parser event.
struct Expect {
    int event = 0;  // Orvel event codes
    int tag = 0;
    bool fromRecord = false;  // false for the document events and ERROR
    RecordKind kind = RecordKind::Container;
    size_t length = 0;        // of the record
    uint32_t pointCount = 0;  // strokes
    int depth = 0;
    int valueType = 0;              // the value type the library reports (VALUE events)
    std::string note;               // ERROR: the framer's message
    Pool missingPool = Pool::None;  // ERROR: at a record outside a missing pool
    size_t off = 0;
    bool inPool = false;
};

class ExpectedEvents : public RecordVisitor {
public:
    using Sink = std::function<void(const Expect&)>;
    ExpectedEvents(const RecordFramer& framer, Sink sink) : framer_(framer), sink_(std::move(sink)) {}

    void open(const Record& r, const Place& place) override;
    void close(const Record& r, const Place& place) override;
    void leaf(const Record& r, const Place& place) override;
    void broken(const Record& r, const Place& place) override;
    void skippedPartFailed(const Record& r, const std::string& message) override;
    // After the walk: the last event (END_DOCUMENT, or ERROR), unless one ended the stream.
    void finish();

private:
    void start();
    void push(int event, int tag, const Record* r, int depth, int valueType = 0);
    void error();
    int depth() const { return depths_.empty() ? 1 : depths_.back(); }

    const RecordFramer& framer_;
    Sink sink_;
    bool started_ = false, stopped_ = false;
    std::vector<int> depths_;  // the event depth of the children of each open record
};

}  // namespace ot

#endif
