// dump: every event of the library's pull parser, one line each, beside the
// record the tool's own reading of the bytes finds for it (read ahead on a
// thread of its own, expected_event_stream.h).
#include <Orvel.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/base.h"
#include "codec/tags.h"
#include "records/records.h"
#include "report/expected_event_stream.h"
#include "report/report.h"

namespace ot {

namespace {

// The dump's name of a parser event; an unknown number reads as NONE.
const char* eventName(int ev) {
    static const char* const kNames[] = {"NONE",    "START_DOCUMENT", "END_DOCUMENT", "START_TAG",
                                         "END_TAG", "VALUE",          "ERROR"};
    static_assert(Orvel::NONE == 0 && Orvel::START_DOCUMENT == 1 && Orvel::END_DOCUMENT == 2 &&
                      Orvel::START_TAG == 3 && Orvel::END_TAG == 4 && Orvel::VALUE == 5 && Orvel::ERROR == 6,
                  "the names stand in the order of the event numbers");
    return ev >= 0 && ev <= Orvel::ERROR ? kNames[ev] : "NONE";
}

std::string fl(float f) { return floatText(f); }

// Gives an empty string for a null pointer or a length of zero or less. With 20 bytes and max 16,
// the first 16 are shown, followed by " ...".
std::string bytesPreview(const unsigned char* p, int n, int max = 16) {
    if (!p || n <= 0) return "";
    int k = n < max ? n : max;
    return toHex(p, size_t(k), " ") + (n > max ? " ..." : "");
}

// nValues counts floats, two to a point: 10 values are 5 points, of which 4 are shown before "
// ...". pr may be null or hold fewer entries than there are points; points without an entry are
// shown without a pressure.
std::string pointsPreview(const float* p, int nValues, const float* pr, int npr, int max = 4) {
    std::string s;
    int n = nValues / 2;
    for (int i = 0; i < n && i < max; ++i) {
        s += (i ? " (" : "(") + fl(p[2 * i]) + ", " + fl(p[2 * i + 1]) + ")";
        if (pr && i < npr) s += " p" + fl(pr[i]);
    }
    if (n > max) s += " ...";
    return s;
}

// The fewest significant digits that read back as v (snprintf's correctly
// rounded digits: emscripten's library has no floating-point to_chars).
std::string shortestDouble(double v) {
    char buf[40];
    // 0.1 already reads back at one digit, and 17 digits are enough for any finite IEEE double. A
    // NaN equals nothing, so it runs through all the rounds and keeps the last text.
    for (int p = 1; p <= 17; ++p) {
        std::snprintf(buf, sizeof buf, "%.*g", p, v);
        if (std::strtod(buf, nullptr) == v) break;
    }
    return buf;
}

// A channel record: its name, kind, units, scale and origin, then its first values.
std::string channelText(const ChannelView& c) {
    // Name and units are printed by their length, so they need no terminating null.
    std::string s =
        strprintf("channel %.*s, %s, %u value%s", int(c.name.size()), c.name.data(),
                  c.kind == ChannelKind::Int32 ? "int32" : "float32", c.count, c.count == 1 ? "" : "s");
    if (!c.units.empty()) s += strprintf(" in %.*s", int(c.units.size()), c.units.data());
    s += " x " + shortestDouble(c.scale);
    if (c.origin) s += strprintf(" from %lld", (long long)c.origin);
    s += ":";
    for (size_t i = 0; i < c.count && i < 8; ++i)
        s += c.kind == ChannelKind::Int32 ? strprintf(" %d", c.intValue(i)) : " " + fl(c.floatValue(i));
    if (c.count > 8) s += " ...";
    return s;
}

// The order of the tests matters: stroke records come first because they arrive under ordinary
// value types, then plain ints and floats. Past the VALUE_BYTES test there is always a byte value,
// which the tag and, for some kinds, an exact length turn into a readable form. Whatever matches
// none of these ends as a hex preview.
std::string valueText(PullParser* p, const Expect* ex, bool& strokeUnchecked) {
    int tag = p->getTag();
    int vt = p->getValueType();
    if ((tag == Orvel::TAG_TRACK || tag == Orvel::TAG_OUTLINE) && vt == Orvel::VALUE_BYTES && ex &&
        ex->fromRecord && ex->kind == RecordKind::BareStroke)
        return strprintf(
            "a record of tag %d read by its framing alone (the library never writes one), %zu payload bytes",
            tag, ex->length);
    if ((tag == Orvel::TAG_TRACK || tag == Orvel::TAG_OUTLINE) && vt == Orvel::VALUE_INT) {
        // readPathData is called only when the framer too found a stroke record at this event. ex
        // is null once the two readings have parted, so from then on only the plain int is shown.
        bool safe =
            ex && ex->fromRecord && (ex->kind == RecordKind::Track || ex->kind == RecordKind::PointsVerbs);
        if (!safe) {
            strokeUnchecked = true;
            return strprintf("int %d (stroke record not read: the tool's reading of the bytes disagrees)",
                             p->getInt());
        }
        const PathData* pd = Orvel::readPathData(p);
        if (!pd) return "no stroke record";
        int n = pd->nPointValues / 2;
        std::string s;
        if (tag == Orvel::TAG_TRACK) {
            s = strprintf("%d point%s, %d pressure: ", n, n == 1 ? "" : "s", pd->nPressure);
            s += pointsPreview(pd->pPoints, pd->nPointValues, pd->pPressure, pd->nPressure);
        } else {
            s = strprintf("%d point%s, %d verb%s [%s]: ", n, n == 1 ? "" : "s", pd->nVerbs,
                          pd->nVerbs == 1 ? "" : "s", bytesPreview(pd->pVerbs, pd->nVerbs, 12).c_str());
            s += pointsPreview(pd->pPoints, pd->nPointValues, nullptr, 0);
        }
        return s;
    }
    if (vt == Orvel::VALUE_INT) return strprintf("int %d", p->getInt());
    if (vt == Orvel::VALUE_FLOAT) return "float " + fl(p->getFloat());
    if (vt != Orvel::VALUE_BYTES) return strprintf("value type %d", vt);
    const unsigned char* b = p->getBytes();
    int n = p->getBytesLength();
    // Negative lengths are caught here because the code below converts n to size_t, where they
    // would become huge.
    if (n < 0) return strprintf("bytes of length %d", n);
    if (tag == orvel::kTagImageValue)
        return strprintf("image, %d bytes, %s: %s", n, imageKind(b, size_t(n)),
                         bytesPreview(b, n, 8).c_str());
    if (tag == orvel::kTagTextValue) {
        std::string s;
        if (utf16leToUtf8(b, size_t(n), s)) {
            std::string q;
            // Quotes and backslashes are escaped so that the end of the text stays recognizable,
            // and a newline is written as \n so that it does not split the event's line.
            for (char c : s) {
                if (c == '"' || c == '\\') q += '\\';
                if (c == '\n') {
                    q += "\\n";
                    continue;
                }
                q += c;
            }
            return strprintf("text, %d bytes: \"%s\"", n, q.c_str());
        }
        return strprintf("text, %d bytes (not UTF-16LE): %s", n, bytesPreview(b, n).c_str());
    }
    ChannelView c;
    // A record that readChannel does not accept falls through to the tests below.
    if (tag == Orvel::CHANNEL_RECORD_TAG && readChannel(b, size_t(n), c)) return channelText(c);
    // Nine floats are room for the largest fixed form, the 36-byte transform; a rect fills the
    // first four. The bytes are copied rather than cast, since b need not be aligned for float.
    float f[9];
    if (orvel::recordKind(tag) == orvel::RecordKind::kRect && n == 16) {
        std::memcpy(f, b, 16);
        return "rect " + fl(f[0]) + " " + fl(f[1]) + " " + fl(f[2]) + " " + fl(f[3]);
    }
    if (tag == orvel::kTagTransformIndex && n == 36) {
        std::memcpy(f, b, 36);
        return "transform [" + fl(f[0]) + " " + fl(f[1]) + " " + fl(f[2]) + " / " + fl(f[3]) + " " +
               fl(f[4]) + " " + fl(f[5]) + " / " + fl(f[6]) + " " + fl(f[7]) + " " + fl(f[8]) + "]";
    }
    // A point is two 4-byte floats, so 24 bytes make 6 floats and 3 points. A length of 0 passes
    // the test too, and the copy is then left out because an empty vector's data may be null.
    if (orvel::recordKind(tag) == orvel::RecordKind::kPoints && n % 8 == 0) {
        std::vector<float> v(size_t(n) / 4);
        if (n) std::memcpy(v.data(), b, size_t(n));
        return strprintf("%d point%s: ", n / 8, n == 8 ? "" : "s") +
               pointsPreview(v.data(), n / 4, nullptr, 0);
    }
    if (tag == orvel::kTagOffsetsRun) {
        std::string s = strprintf("offsets, %d bytes:", n);
        // Shows at most eight 4-byte values and ignores an incomplete one at the end: 40 bytes
        // print eight numbers and " ...".
        for (int i = 0; i + 4 <= n && i < 32; i += 4) {
            uint32_t u;
            std::memcpy(&u, b + i, 4);
            s += strprintf(" %u", u);
        }
        if (n > 32) s += " ...";
        return s;
    }
    return strprintf("bytes, %d: %s", n, bytesPreview(b, n).c_str());
}

// Prints one line per parser event while comparing it with the framer's event of the same position
// in the sequence. Returns 0 when the parser reaches END_DOCUMENT, and 1 on an ERROR, a parser
// that does not end, or a missing output. A disagreement between the readings gives a warning but
// does not change the status.
int dumpStatus(const std::string& name, const DocumentBytes& d, CommandIo& io) {
    FILE* out = io.standardOutput;
    if (!out) {
        io.error(name + ": dump: no standard output to write to");
        return 1;
    }
    // The framer's events come in step with the parser's, a few batches ahead.
    ExpectedEventStream expected(d);
    PullParser* p = Orvel::Factory::newPullParser(0);
    dropLines(io.libraryLines);
    if (d.images.size) p->setImageData(d.images.data, int(d.images.size), false);
    if (d.textUnits) p->setTextData(d.texts, int(d.textUnits), false);
    p->setInput(d.document.size ? d.document.data : reinterpret_cast<const unsigned char*>(""),
                int(d.document.size), false);
    int ev = p->getEventType();
    bool sync = true;
    std::string desync;
    int depth = 0;
    bool strokeUnchecked = false;
    size_t events = 0;
    int status = 0;
    for (;;) {
        // Taken anew for each event, so that at an ERROR only the lines since the previous event
        // are reported with it.
        std::string lines = takeLines(io.libraryLines);
        const Expect* ex = nullptr;
        if (sync) {
            ex = expected.next();
            // Start and end of document and ERROR are compared by event alone; only tags and
            // values must agree in their tag as well.
            bool tagMatters = ev == Orvel::START_TAG || ev == Orvel::END_TAG || ev == Orvel::VALUE;
            if (!ex || ex->event != ev || (tagMatters && ex->tag != p->getTag())) {
                desync =
                    strprintf("event %zu: the library reports %s %d", events, eventName(ev), p->getTag());
                if (ex)
                    desync += strprintf(", the tool's reading of the bytes expects %s %d at %s",
                                        eventName(ex->event), ex->tag, offText(ex->off, ex->inPool).c_str());
                sync = false;
                ex = nullptr;
                expected.finish();  // from here on only their number matters
            }
        }
        // The depth falls before an END_TAG is printed and rises after a START_TAG is printed, so
        // both stand at the same indentation. An END_TAG without an open tag leaves it at 0.
        if (ev == Orvel::END_TAG && depth > 0) --depth;
        std::string off = ex && ev != Orvel::START_DOCUMENT && ev != Orvel::END_DOCUMENT && ev != Orvel::ERROR
                              ? offText(ex->off, ex->inPool)
                              : std::string();
        // Indentation stops growing after 40 levels (deeper levels show their depth).
        std::string line = strprintf("%-10s %*s%s", off.c_str(), (depth < 40 ? depth : 40) * 2, "",
                                     depth > 40 ? strprintf("[%d] ", depth).c_str() : "");
        line += eventName(ev);
        if (ev == Orvel::START_TAG || ev == Orvel::END_TAG || ev == Orvel::VALUE) {
            int tag = p->getTag();
            line += strprintf(" %d %s", tag, eventClassName(tag, depth <= 1));
        }
        if (ev == Orvel::VALUE) line += ": " + valueText(p, ex, strokeUnchecked);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::fprintf(out, "%s\n", line.c_str());
        if (ev == Orvel::START_TAG) ++depth;
        if (ev == Orvel::ERROR) {
            // The events printed so far go out before the error message, so that the message
            // follows them where both streams end up in one place.
            std::fflush(out);
            std::string lib = diagnosticLines(lines);
            std::string where;
            // While the readings agree, the framer's event for this very ERROR gives the position
            // and the note. Otherwise the framer's reading is completed first and its own error,
            // if it has one, is offered as the tool's finding.
            if (ex && !ex->note.empty()) {
                where = strprintf("error at %s: %s", posText(ex->off, ex->inPool).c_str(), ex->note.c_str());
            } else {
                expected.finish();
                const FrameError& fe = expected.error();
                if (!fe.ok)
                    where = strprintf("error (the tool reads one at %s: %s)",
                                      posText(fe.offset, fe.inPool).c_str(), fe.message.c_str());
                else
                    where = "error (the tool's reading of the bytes finds none here; position unknown)";
            }
            io.error(name + ": " + where);
            if (!lib.empty()) io.error(name + ": library: " + lib);
            status = 1;
            break;
        }
        if (ev == Orvel::END_DOCUMENT) break;
        if (sync && ex && ex->event == Orvel::ERROR) break;  // not reached: an ERROR ends above
        // While the readings agree, the expected events bound the loop, since running out of them
        // ends the agreement. After that the limit is their number plus 100000: with 500 expected,
        // the loop stops at event number 100501.
        if (!sync && events > expected.count() + 100000) {
            io.error(strprintf("%s: stopped after %zu events: the parser does not come to an end",
                               name.c_str(), events));
            status = 1;
            break;
        }
        ++events;
        ev = p->next();
    }
    std::fflush(out);
    if (!desync.empty()) io.warning(name + ": warning: " + desync);
    // error() and last() are read only after finish(), because the stream reads ahead on its own
    // thread and the loop may have ended before it was done.
    expected.finish();
    const FrameError& fe = expected.error();
    // Covers a parser that came to its end although the framer's reading stops in an error; this
    // is a warning, and the status stays 0.
    if (status == 0 && !fe.ok && expected.last().event == Orvel::ERROR)
        io.warning(name + ": warning: the tool reads an error that the library did not report: at " +
                   posText(fe.offset, fe.inPool) + ": " + fe.message);
    // The loop is left only by break, so every path after the parser's creation passes through
    // here.
    Orvel::Factory::delPullParser(p);
    // Lines the library wrote since the last event, its cleanup included, are dropped so that they
    // do not turn up in a later use of the same LibraryLines.
    dropLines(io.libraryLines);
    (void)strokeUnchecked;
    return status;
}

}  // namespace

CommandResult dump(const std::string& name, const DocumentBytes& bytes, CommandIo& io) {
    return resultOf(dumpStatus(name, bytes, io), io);
}

}  // namespace ot
