/*
 * Walks a document's records once and fills the Doc with what the walk finds: the expected events,
 * the error state, the tables and counters and, if asked for, a tree of decoded records. The
 * framer drives the walk and calls a visitor for each record; for a full decode one visitor passes
 * every call on to both the tree builder and the event maker. Results are copied out of the framer
 * after the walk, also when it failed, so a broken document keeps the part read before the error.
 */
#include "records/decode.h"
#include "records/document_files.h"

namespace ot {

namespace {

// Copies each record the framer reads into the tree.
class TreeBuilder : public RecordVisitor {
public:
    // The top list stays at the bottom of open_, which therefore holds one entry more than path_.
    explicit TreeBuilder(std::vector<DecodedRecord>& top) { open_.push_back(&top); }

    void open(const Record& r, const Place&) override {
        // The kept pointers stay valid because an open node is the last in its list: new records
        // go into its children, and no sibling can move it until it is closed.
        DecodedRecord& node = add(r);
        open_.push_back(&node.children);
        path_.push_back(&node);
    }
    void close(const Record& r, const Place&) override {
        // Replaces the length copied when the record was opened.
        path_.back()->len = r.length;
        open_.pop_back();
        path_.pop_back();
    }
    void leaf(const Record& r, const Place&) override { add(r); }
    void broken(const Record& r, const Place&) override {
        add(r).failed = true;
        // A failure inside a record makes every record still open around it failed too.
        for (DecodedRecord* p : path_) p->failed = true;
    }
    // Undoes the marks of broken() where the failure is confined to a skipped part. With A > S > C
    // open and S reported, C is popped and stays failed, while A and S are cleared and remain open
    // for further records.
    void skippedPartFailed(const Record& r, const std::string&) override {
        // The open records below the shape or proxy stopped with the error.
        while (!path_.empty() && path_.back()->off != r.offset) {
            open_.pop_back();
            path_.pop_back();
        }
        // A proxy drops the children read so far; other kinds keep theirs, failed ones included.
        if (r.kind == RecordKind::Proxy) path_.back()->children.clear();
        for (DecodedRecord* p : path_) p->failed = false;
    }

private:
    // The returned reference holds only until the next record is added to the same list.
    DecodedRecord& add(const Record& r) {
        std::vector<DecodedRecord>& list = *open_.back();
        list.emplace_back();
        DecodedRecord& n = list.back();
        n.kind = r.kind;
        n.tag = r.tag;
        n.inPool = r.inPool;
        n.off = r.offset;
        n.len = r.length;
        n.number = r.value;
        n.fbits = r.floatBits;
        if (r.bytes.data) n.data.assign(r.bytes.data, r.bytes.data + r.bytes.size);
        n.px.resize(r.pointCount);
        n.py.resize(r.pointCount);
        // Without pointCodes the loop does not run, and px and py keep pointCount zero entries.
        for (uint32_t i = 0; r.pointCodes && i < r.pointCount; ++i) {
            n.px[i] = r.x(i);
            n.py[i] = r.y(i);
        }
        if (r.pressure.data) n.pressure.assign(r.pressure.data, r.pressure.data + r.pressure.size);
        n.rect = r.rect;
        n.srcOff = r.sourceOffset;
        n.srcLen = r.sourceLength;
        n.skipped = r.skipped;
        n.pairOff = r.pairOffset;
        n.pairLen = r.pairLength;
        n.pointsLen = r.pointsLength;
        n.draw = r.draw;
        n.xf = r.transform;
        return n;
    }

    std::vector<std::vector<DecodedRecord>*> open_;
    std::vector<DecodedRecord*> path_;
};

// Hands every record to both visitors.
class BothVisitors : public RecordVisitor {
public:
    BothVisitors(RecordVisitor& a, RecordVisitor& b) : a_(a), b_(b) {}
    void open(const Record& r, const Place& p) override {
        a_.open(r, p);
        b_.open(r, p);
    }
    void close(const Record& r, const Place& p) override {
        a_.close(r, p);
        b_.close(r, p);
    }
    void leaf(const Record& r, const Place& p) override {
        a_.leaf(r, p);
        b_.leaf(r, p);
    }
    void broken(const Record& r, const Place& p) override {
        a_.broken(r, p);
        b_.broken(r, p);
    }
    void skippedPartFailed(const Record& r, const std::string& m) override {
        a_.skippedPartFailed(r, m);
        b_.skippedPartFailed(r, m);
    }

private:
    RecordVisitor& a_;
    RecordVisitor& b_;
};

}  // namespace

namespace {

// Old results are cleared first, so running it again on the same Doc does not append to them.
// Without tree, top stays empty.
bool walkDocument(Doc& d, bool tree) {
    d.top.clear();
    d.expect.clear();
    DocumentBytes bytes = bytesOf(d);
    RecordFramer framer(bytes);
    TreeBuilder builder(d.top);
    ExpectedEvents events(framer, [&d](const Expect& e) { d.expect.push_back(e); });
    BothVisitors both(builder, events);
    // The cast gives both branches the common base type; the two visitor classes are otherwise
    // unrelated and the conditional would not compile.
    framer.walk(tree ? static_cast<RecordVisitor&>(both) : events);
    events.finish();
    const FrameError& err = framer.error();
    d.ok = err.ok;
    d.error = err.message;
    d.errOff = err.offset;
    d.errInPool = err.inPool;
    // Set only together with an error, so a good document never has it.
    d.errHeader = !err.ok && err.inHeader;
    d.headerLen = framer.headerLength();
    d.localStart = framer.localStart();
    const Tables& t = framer.tables();
    d.draw = t.draw;
    d.xforms = t.transforms;
    d.offsets = t.offsets;
    for (int k = 0; k < 4; ++k) {
        d.counts[k] = t.counters[k];
        d.haveCount[k] = t.haveCounter[k];
    }
    d.softErrors = framer.skippedPartErrors();
    return d.ok;
}

}  // namespace

bool decodeDocument(Doc& d) { return walkDocument(d, true); }

// Also empties a tree left in d.top by an earlier decodeDocument().
bool expectEvents(Doc& d) { return walkDocument(d, false); }

}  // namespace ot
