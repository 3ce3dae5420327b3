/*
 * Judges a document by running two readers over the same bytes and merging their findings into one
 * line. The library's parser goes first and decides whether the document fails or never ends; the
 * record framer then walks the records to supply the position of an error. The framer's walk also
 * finds what the parser passes over in silence: text sources outside the pool and errors in
 * skipped parts. The findings are ranked, and the first that applies gives the line.
 */
#include "check.h"

#include <Orvel.h>

#include "tool_io.h"
#include "util.h"

namespace ot {

namespace {

// At most one of the two flags is set, since either one ends the walk; the lines are gathered in
// each case.
struct LibraryWalk {
    bool error = false;
    bool endless = false;
    std::string lines;  // the library's diagnostic lines
};

LibraryWalk walkWithLibrary(const DocumentBytes& b) {
    LibraryWalk w;
    PullParser* p = Orvel::Factory::newPullParser(0);
    // Discards what was printed before this document's input is set, so that earlier lines are not
    // blamed on it.
    dropLibraryLines();
    if (b.images.size) p->setImageData(b.images.data, int(b.images.size), false);
    if (b.textUnits) p->setTextData(b.texts, int(b.textUnits), false);
    // An empty document still gets a non-null pointer, with length 0.
    p->setInput(b.document.size ? b.document.data : reinterpret_cast<const unsigned char*>(""),
                int(b.document.size), false);
    // Every record gives a few events; far more than the bytes allow means no end.
    const uint64_t limit = 4 * (uint64_t(b.document.size) + b.images.size) + 1000;
    uint64_t events = 0;
    // Starts from the current event, so a failure already present after setInput is seen. ERROR
    // needs its own exit because the loop condition stops only at END_DOCUMENT.
    for (int ev = p->getEventType(); ev != Orvel::END_DOCUMENT; ev = p->next()) {
        if (ev == Orvel::ERROR) {
            w.error = true;
            break;
        }
        // For a document of 100 bytes without images the limit is 1400, and event 1401 counts as
        // endless.
        if (++events > limit) {
            w.endless = true;
            break;
        }
    }
    w.lines = diagnosticLines(libraryLines());
    Orvel::Factory::delPullParser(p);
    return w;
}

// The first text source that the parser reaches and skips.
class SkippedText : public RecordVisitor {
public:
    bool found = false;
    size_t offset = 0;
    bool inPool = false;
    uint32_t sourceOffset = 0, sourceLength = 0;

    void leaf(const Record& r, const Place& p) override {
        // Later finds are ignored, and so is text inside a part that the parser skips as a whole,
        // because the parser never reaches it.
        if (found || r.kind != RecordKind::Text || !r.skipped || p.skippedPart) return;
        found = true;
        offset = r.offset;
        inPool = r.inPool;
        sourceOffset = r.sourceOffset;
        sourceLength = r.sourceLength;
    }
};

}  // namespace

CheckResult checkDocument(const DocumentBytes& bytes, Progress& progress, uint64_t base) {
    LibraryWalk library = walkWithLibrary(bytes);
    SkippedText skipped;
    ProgressVisitor reporting(skipped, progress, base);
    RecordFramer framer(bytes);
    // The walk fills both the framer's error and, through the progress wrapper, the skipped text,
    // so it must come before either is read.
    framer.walk(reporting);
    const FrameError& e = framer.error();
    CheckResult c;
    if (library.endless) {
        c.line = "error: the parser does not come to an end";
    } else if (library.error) {
        // The library's own wording is preferred, then the framer's, then a fixed phrase. The
        // position comes from the framer alone and is unknown when it found no error.
        std::string what = !library.lines.empty() ? library.lines
                           : !e.ok                ? e.message
                                                  : "the parser reports ERROR";
        c.line = e.ok ? "error (position unknown): " + what
                      : "error at " + posText(e.offset, e.inPool) + ": " + what;
    } else if (skipped.found) {
        // Text is counted in units of two bytes, so the pool size is doubled to compare with the
        // offset and length, which are in bytes.
        c.line = strprintf(
            "error at %s: the text source's %u bytes at offset 0x%x lie outside the text pool of %zu bytes, "
            "and "
            "the library skips it",
            posText(skipped.offset, skipped.inPool).c_str(), skipped.sourceLength, skipped.sourceOffset,
            bytes.textUnits * 2);
    } else if (!framer.skippedPartErrors().empty()) {
        // Only the first of these errors is shown.
        c.line = "error in records the parser passes over: " + framer.skippedPartErrors().front();
    } else {
        c.whole = true;
        c.line = "ok";
    }
    return c;
}

}  // namespace ot
