// to-json's self-check without a second copy of the document: the replay is
// made in pieces of about pieceBytes of the input. At a top-level container
// that follows another one, the serializer ends its document and starts the
// next on the same context (which keeps the tables and counters); each piece's
// local records are compared with the input's at once and let go of. At the
// end the global records of the first piece and the tables of the last must
// be the input's global section. When the pieces do not give the input back
// (or the document has pools, whose offsets pieces would not keep), the
// caller compares a whole replay instead, which also names the difference.
#ifndef ORVEL_CONVERT_ITEMS_PIECEWISE_CHECK_H
#define ORVEL_CONVERT_ITEMS_PIECEWISE_CHECK_H

#include <cstdint>
#include <memory>
#include <vector>

#include "base/base.h"
#include "items/model.h"
#include "records/records.h"

namespace ot {

constexpr size_t kCheckPieceBytes = size_t(8) << 20;

class PiecewiseCheck : public ItemSink {
public:
    // localStart: RecordFramer::localStart() of the input; lines: where the
    // library's lines are captured (null: they are printed).
    PiecewiseCheck(const DocumentBytes& input, size_t localStart, size_t pieceBytes = kCheckPieceBytes,
                   LibraryLines* lines = nullptr);
    ~PiecewiseCheck() override;
    PiecewiseCheck(const PiecewiseCheck&) = delete;
    PiecewiseCheck& operator=(const PiecewiseCheck&) = delete;

    // False when the pieces cannot be used (the document has pools).
    bool usable() const { return usable_; }
    // The top-level record the walk is at (the items that follow come from it).
    void atTopRecord(const Record& r);

    void beginContainer(const Item& container) override;
    void endContainer() override;
    void item(const Item& it) override;

    // After the walk: true when the replay gives the input back byte for byte.
    bool finish();
    // The pieces made so far.
    size_t pieces() const { return pieces_; }

private:
    void endPiece(size_t inputEnd);
    bool splitPiece(const uint8_t* d, size_t n, size_t localLength);

    DocumentBytes input_;
    LibraryLines* lines_;
    size_t localStart_, pieceBytes_;
    bool usable_;
    Serializer* serializer_ = nullptr;
    std::unique_ptr<SerializerSink> sink_;
    int depth_ = 0;
    bool afterContainer_ = false;
    size_t topOffset_ = 0;
    int topTag_ = -1;
    RecordKind topKind_ = RecordKind::Container;
    size_t pieceStart_;  // where the current piece's local records start in the input
    bool first_ = true, same_ = true;
    size_t pieces_ = 0;
    std::vector<uint8_t> globals_, tables_;
};

// Passes every record on and tells the check where the walk is.
class TopRecordNotes : public RecordVisitor {
public:
    TopRecordNotes(RecordVisitor& inner, PiecewiseCheck* check) : inner_(inner), check_(check) {}
    void open(const Record& r, const Place& p) override {
        if (p.top && check_) check_->atTopRecord(r);
        inner_.open(r, p);
    }
    void close(const Record& r, const Place& p) override { inner_.close(r, p); }
    void leaf(const Record& r, const Place& p) override {
        if (p.top && check_) check_->atTopRecord(r);
        inner_.leaf(r, p);
    }
    void broken(const Record& r, const Place& p) override { inner_.broken(r, p); }
    void skippedPartFailed(const Record& r, const std::string& m) override { inner_.skippedPartFailed(r, m); }

private:
    RecordVisitor& inner_;
    PiecewiseCheck* check_;
};

}  // namespace ot

#endif
