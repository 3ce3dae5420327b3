/*
 * Reads each document twice, once with the library's pull parser and once with the record framer,
 * and turns the pair into a one-line verdict. The parser decides whether there is an ERROR; the
 * framer supplies its position and finds text and records that the parser passes over. The command
 * loop loads each path, prints its verdict and counts it as ok, damaged or unreadable, and these
 * counts give the closing line and the result. It also carries the running byte count from which
 * the next document's progress starts.
 */
#include "report/check.h"

#include <Orvel.h>
#include <sys/stat.h>

#include <cstdio>

#include "base/base.h"
#include "report/report.h"

namespace ot {

namespace {

// At most one of error and endless is set, since the walk stops at either; both false means that
// END_DOCUMENT was reached.
struct LibraryWalk {
    bool error = false;
    bool endless = false;
    std::string lines;  // the library's diagnostic lines
};

LibraryWalk walkWithLibrary(const DocumentBytes& b, LibraryLines* lines) {
    LibraryWalk w;
    PullParser* p = Orvel::Factory::newPullParser(0);
    // Lines left from earlier use are dropped first, so that those taken after the loop belong to
    // this walk.
    dropLines(lines);
    if (b.images.size) p->setImageData(b.images.data, int(b.images.size), false);
    if (b.textUnits) p->setTextData(b.texts, int(b.textUnits), false);
    p->setInput(b.document.size ? b.document.data : reinterpret_cast<const unsigned char*>(""),
                int(b.document.size), false);
    // Every record gives a few events; far more than the bytes allow means no end.
    const uint64_t limit = 4 * (uint64_t(b.document.size) + b.images.size) + 1000;
    uint64_t events = 0;
    for (int ev = p->getEventType(); ev != Orvel::END_DOCUMENT; ev = p->next()) {
        if (ev == Orvel::ERROR) {
            w.error = true;
            break;
        }
        // A document of 100 bytes without images has a limit of 1400, so the 1401st event ends the
        // walk.
        if (++events > limit) {
            w.endless = true;
            break;
        }
    }
    w.lines = diagnosticLines(takeLines(lines));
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

    // Text inside a part that the parser passes over is left out here; checkDocument reports
    // damage there from the framer's skippedPartErrors.
    void leaf(const Record& r, const Place& p) override {
        if (found || r.kind != RecordKind::Text || !r.skipped || p.skippedPart) return;
        found = true;
        offset = r.offset;
        inPool = r.inPool;
        sourceOffset = r.sourceOffset;
        sourceLength = r.sourceLength;
    }
};

}  // namespace

CheckResult checkDocument(const DocumentBytes& bytes, Progress& progress, uint64_t base,
                          LibraryLines* lines) {
    LibraryWalk library = walkWithLibrary(bytes, lines);
    SkippedText skipped;
    ProgressVisitor reporting(skipped, progress, base);
    RecordFramer framer(bytes);
    framer.walk(reporting);
    const FrameError& e = framer.error();
    CheckResult c;
    // The order of the tests is the order of precedence, and only the first finding is reported.
    // The framer's own error serves only to explain an ERROR from the library.
    if (library.endless) {
        c.line = "error: the parser does not come to an end";
    } else if (library.error) {
        // The library's own lines come first, then the framer's message, and the fixed phrase only
        // when neither has anything to say.
        std::string what = !library.lines.empty() ? library.lines
                           : !e.ok                ? e.message
                                                  : "the parser reports ERROR";
        std::string note = missingPoolNote(bytes, e.missingPool);
        if (!note.empty() && what.find(note) == std::string::npos) what += " (" + note + ")";
        c.line = e.ok ? "error (position unknown): " + what
                      : "error at " + posText(e.offset, e.inPool) + ": " + what;
    } else if (skipped.found) {
        // textUnits counts two-byte units, so a pool of 10 units is shown as 20 bytes.
        c.line = strprintf(
            "error at %s: the text source's %u bytes at offset 0x%x lie outside the text pool of %zu bytes, "
            "and "
            "the library skips it",
            posText(skipped.offset, skipped.inPool).c_str(), skipped.sourceLength, skipped.sourceOffset,
            bytes.textUnits * 2);
    } else if (!framer.skippedPartErrors().empty()) {
        c.line = "error in records the parser passes over: " + framer.skippedPartErrors().front();
    } else {
        c.whole = true;
        c.line = "ok";
    }
    return c;
}

namespace {

// The bytes of the regular files among paths (what check's progress counts).
uint64_t fileBytes(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const std::string& p : paths) {
        struct stat st;
        // A path that is "-", cannot be examined or is not a regular file adds nothing to the
        // total.
        if (p != "-" && ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += uint64_t(st.st_size);
    }
    return total;
}

}  // namespace

CheckSummary check(const CheckOptions& a, CommandIo& io) {
    CheckSummary s;
    // Every document would be loaded with the same pools, so they are accepted for one document
    // only; otherwise nothing is loaded and the result is 2.
    if (a.documents.size() > 1 && (!a.images.empty() || !a.texts.empty())) {
        io.usageError("check: --images and --texts take a single DOC");
        s.result = resultOf(2, io);
        return s;
    }
    FILE* out = io.standardOutput;
    if (!out) {
        io.error("check: no standard output to write to");
        s.result = resultOf(1, io);
        return s;
    }
    const std::vector<std::string>& docs = a.documents;
    Progress progress(fileBytes(docs), io.progress);
    uint64_t done = 0;
    size_t &ok = s.ok, &damaged = s.damaged, &unreadable = s.unreadable;
    for (const std::string& path : docs) {
        Doc d;
        std::string err, line;
        std::vector<std::string> warnings;
        bool loaded = loadDocument({path, a.images, a.texts}, d, err, &warnings);
        for (const std::string& w : warnings) io.warning(w);
        if (!loaded) {
            ++unreadable;
            // The path is printed before every verdict, so a leading "path: " is cut from the
            // message to keep it from appearing twice. A message shorter than that prefix simply
            // compares unequal.
            bool named = err.compare(0, path.size() + 2, path + ": ") == 0;
            line = "error: " + (named ? err.substr(path.size() + 2) : err);
        } else {
            CheckResult c = checkDocument(bytesOf(d), progress, done, io.libraryLines);
            ++(c.whole ? ok : damaged);
            line = c.line;
            // Only loaded documents move the base forward; an unreadable one leaves it where it
            // was.
            done += d.bytes.size();
        }
        if (io.standardOutputIsTerminal) progress.done();
        std::fprintf(out, "%s: %s\n", path.c_str(), line.c_str());
        std::fflush(out);
    }
    progress.done();
    std::string summary = strprintf("check: %zu file%s, %zu ok, %zu damaged", docs.size(),
                                    docs.size() == 1 ? "" : "s", ok, damaged);
    if (unreadable) summary += strprintf(", %zu unreadable", unreadable);
    std::fprintf(out, "%s\n", summary.c_str());
    // One damaged or unreadable document is enough for 1; an empty list gives 0, since both sides
    // are 0.
    s.result = resultOf(ok == docs.size() ? 0 : 1, io);
    return s;
}

}  // namespace ot
