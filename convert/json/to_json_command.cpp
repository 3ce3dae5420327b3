// to-json: a first walk checks that the serializer can write every record
// (nothing is written on an error), a second writes the JSON text and, for
// the check, replays the same items through a serializer as they come
// (piecewise_check.h: in pieces, compared as they are made).
#include <Orvel.h>

#include <memory>

#include "base/base.h"
#include "items/items.h"
#include "json/json.h"
#include "json/json_writer.h"

namespace ot {

namespace {

// Discards the items: the first walk is run for the errors and warnings the framer and converter
// collect.
class NoSink : public ItemSink {
public:
    void beginContainer(const Item&) override {}
    void endContainer() override {}
    void item(const Item&) override {}
};

// Sends one walk's items to two sinks, the writer first; b may be null, which leaves a alone to
// receive them.
class BothSinks : public ItemSink {
public:
    BothSinks(ItemSink& a, ItemSink* b) : a_(a), b_(b) {}
    void beginContainer(const Item& c) override {
        a_.beginContainer(c);
        if (b_) b_->beginContainer(c);
    }
    void endContainer() override {
        a_.endContainer();
        if (b_) b_->endContainer();
    }
    void item(const Item& it) override {
        a_.item(it);
        if (b_) b_->item(it);
    }

private:
    ItemSink& a_;
    ItemSink* b_;
};

// Returns -1 when both are equal, else the first differing index. When one is a prefix of the
// other that is the shorter length: 3 bytes against 5 with the same start give 3.
long firstDiff(const uint8_t* a, size_t na, const uint8_t* b, size_t nb) {
    size_t n = na < nb ? na : nb;
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return long(i);
    return na == nb ? -1 : long(n);
}

// Compares document, image pool and text pool in that order and reports the first that differs; an
// empty string means all three match. Negative pool sizes count as zero.
std::string firstDifference(Serializer* s, const DocumentBytes& d) {
    const uint8_t* doc = s->getData();
    size_t docSize = size_t(s->getDataSize());
    long k = firstDiff(doc, docSize, d.document.data, d.document.size);
    if (k >= 0)
        return strprintf("the document differs from byte %ld (%zu bytes written, %zu read)", k, docSize,
                         d.document.size);
    size_t ni = size_t(s->getImageDataSize() > 0 ? s->getImageDataSize() : 0);
    k = firstDiff(s->getImageData(), ni, d.images.data, d.images.size);
    if (k >= 0)
        return strprintf("the image pool differs from byte %ld (%zu bytes written, %zu read)", k, ni,
                         d.images.size);
    size_t nt = size_t(s->getTextDataSize() > 0 ? s->getTextDataSize() : 0);
    // Compared as bytes, two to a unit, so the message gives a byte position but sizes in units: a
    // difference in unit 5 shows as byte 10 or 11.
    k = firstDiff(reinterpret_cast<const uint8_t*>(s->getTextData()), nt * 2,
                  reinterpret_cast<const uint8_t*>(d.texts), d.textUnits * 2);
    if (k >= 0)
        return strprintf("the text pool differs from byte %ld (%zu units written, %zu read)", k, nt,
                         d.textUnits);
    return "";
}

// A whole replay of the document's items, compared with it.
std::string wholeReplayDifference(const DocumentBytes& bytes, size_t localStart, LibraryLines* lines) {
    Serializer* replay = Orvel::Factory::newSerializer(0);
    SerializerSink sink(replay);
    RecordFramer framer(bytes);
    ItemConverter convert(framer, bytes, sink, localStart);
    replay->startDocument();
    framer.walk(convert);
    convert.finish();
    replay->endDocument();
    dropLines(lines);
    // The comparison reads the serializer's buffers, so it has to come before the serializer is
    // deleted.
    std::string diff = firstDifference(replay, bytes);
    Orvel::Factory::delSerializer(replay);
    return diff;
}

// Returns 1 on failure, 3 when the check finds a difference and options.strict is set, else 0.
int run(const ToJsonOptions& options, const DocumentBytes& bytes, CommandIo& io) {
    const std::string& name = options.name;
    auto fail = [&io](const std::string& msg) {
        io.error(msg);
        return 1;
    };
    // Two walks over the document make the total; the second starts its progress at the document's
    // size.
    Progress progress(bytes.document.size * 2, io.progress);
    RecordFramer check(bytes);
    NoSink nothing;
    ItemConverter checker(check, bytes, nothing, SIZE_MAX);
    ProgressVisitor checkProgress(checker, progress, 0);
    check.walk(checkProgress);
    checker.finish();
    // Framing errors come first, then damage in skipped parts, then the converter's own. The
    // output is opened after these checks, so a rejected document leaves the target untouched.
    const FrameError& e = check.error();
    if (!e.ok)
        return fail(strprintf("%s: error at %s: %s", name.c_str(), posText(e.offset, e.inPool).c_str(),
                              e.message.c_str()));
    if (!check.skippedPartErrors().empty())
        return fail(name + ": damaged record in a part the parser skips: " + check.skippedPartErrors()[0]);
    if (!checker.error().empty()) return fail(name + ": " + checker.error());
    for (const std::string& w : checker.warnings()) io.warning(name + ": warning: " + w);

    OutputBuffer text;
    std::string err;
    if (!text.open(options.out.empty() ? "-" : options.out, err, io.standardOutput)) return fail(err);
    // The check compares the replay piece by piece as the walk goes when it
    // can, or else a whole replay at the end.
    std::unique_ptr<PiecewiseCheck> pieces;
    if (!options.noCheck)
        pieces =
            std::make_unique<PiecewiseCheck>(bytes, check.localStart(), kCheckPieceBytes, io.libraryLines);
    if (pieces && !pieces->usable()) pieces.reset();
    // Made when the check is on but no piecewise check is usable. If it stays null, replaySink is
    // still built on it, but both is not given that sink.
    Serializer* replay = options.noCheck || pieces ? nullptr : Orvel::Factory::newSerializer(0);
    JsonWriter writer(text);
    SerializerSink replaySink(replay);
    BothSinks both(writer, pieces ? static_cast<ItemSink*>(pieces.get()) : replay ? &replaySink : nullptr);
    RecordFramer framer(bytes);
    ItemConverter convert(framer, bytes, both, check.localStart());
    ProgressVisitor walkProgress(convert, progress, bytes.document.size);
    TopRecordNotes notes(walkProgress, pieces.get());
    if (replay) replay->startDocument();
    writer.begin();
    framer.walk(notes);
    convert.finish();
    writer.end();
    progress.done();
    int status = 0;
    std::string diff;
    if (pieces) {
        bool same = pieces->finish();
        pieces.reset();
        dropLines(io.libraryLines);
        // The piecewise check says just that something differs; the whole replay finds where. If
        // that finds no difference, diff stays empty and no warning is given.
        if (!same) diff = wholeReplayDifference(bytes, check.localStart(), io.libraryLines);
    } else if (replay) {
        replay->endDocument();
        dropLines(io.libraryLines);
        diff = firstDifference(replay, bytes);
        Orvel::Factory::delSerializer(replay);
    }
    // A difference does not stop the output: the JSON is already written and stays, with a
    // warning.
    if (!diff.empty()) {
        io.warning(name + ": warning: the JSON form does not give the document back byte for byte: " + diff);
        if (options.strict) status = 3;
    }
    // A failed close outranks the check's status, since the text may be incomplete.
    if (!text.close(err)) return fail(err);
    return status;
}

}  // namespace

CommandResult toJson(const ToJsonOptions& options, const DocumentBytes& bytes, CommandIo& io) {
    return resultOf(run(options, bytes, io), io);
}

}  // namespace ot
