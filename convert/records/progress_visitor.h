// A walk's position told to a Progress (base/progress.h).
#ifndef ORVEL_CONVERT_RECORDS_PROGRESS_VISITOR_H
#define ORVEL_CONVERT_RECORDS_PROGRESS_VISITOR_H

#include "base/base.h"
#include "records/record_framer.h"

namespace ot {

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
