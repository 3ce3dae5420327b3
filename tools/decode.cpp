/*
 * Reads a document in two passes: Walker turns the bytes into a tree of Rec under d.top, then
 * Expecter goes through that tree and lists the parser events. decodeDocument checks the header,
 * runs both and works out localStart in between. Index records look up their table entry at once,
 * so a table must come before its users. The first error stops the walk and marks the records
 * around it as failed, but damage under a top-level shape or proxy only goes to softErrors. Expect
 * entries point into d.top, which must stay unchanged while they are in use.
 */
#include "decode.h"

#include <Orvel.h>

#include "util.h"

namespace ot {

namespace {

// The library's limits (src/context/hand_context.h): nesting, proxy chains, and
// the bytes that proxies may hand over (8 times the readable bytes).
const int kMaxDepth = 100000;
const int kMaxProxyChain = 100;
const int64_t kProxyReadFactor = 8;

// A read window over one buffer. pos and end count from the start of b, also in the window of a
// nested payload, so a record's offset is its place in the whole document or pool. Readers rely on
// pos <= end, because end - pos is unsigned and would wrap otherwise.
struct Cur {
    const uint8_t* b;
    size_t pos;
    size_t end;
    bool pool;
};

// Reads records by recursion: list calls one for each record, one calls body, and body goes back
// to list for nested payloads and to one for the target of a proxy. Readers return false on
// failure and their callers pass that up, so apart from soft reads nothing more is read after an
// error.
struct Walker {
    Doc& d;
    explicit Walker(Doc& doc) : d(doc) {}

    // Keeps the first error and ignores later ones until clearError. off must count in the same
    // buffer as c, because c.pool says which buffer the offset belongs to. It returns false so
    // that callers can write return fail(...).
    bool fail(const Cur& c, size_t off, const std::string& msg) {
        if (d.ok) {
            d.ok = false;
            d.error = msg;
            d.errOff = off;
            d.errInPool = c.pool;
        }
        return false;
    }

    // Reads 7 bits per byte, lowest group first, while the high bit is set: AC 02 gives 44 + (2 <<
    // 7) = 300. A fifth byte ends the number whatever its high bit says, and only its low 4 bits
    // fit in v. On false, c has already moved.
    static bool var(Cur& c, uint32_t& v) {
        v = 0;
        for (int k = 0; k < 5; ++k) {
            if (c.pos >= c.end) return false;
            uint8_t b = c.b[c.pos++];
            v |= uint32_t(b & 0x7F) << (7 * k);
            if (!(b & 0x80)) return true;
        }
        return true;
    }

    // Like var, but with at most 3 bytes and the result cut to 16 bits: FF FF 03 gives 65535,
    // while 80 80 04 gives 65536, which becomes 0.
    static bool shortVar(Cur& c, uint32_t& v) {
        v = 0;
        for (int k = 0; k < 3; ++k) {
            if (c.pos >= c.end) return false;
            uint8_t b = c.b[c.pos++];
            v |= uint32_t(b & 0x7F) << (7 * k);
            if (!(b & 0x80)) break;
        }
        v &= 0xFFFF;
        return true;
    }

    // Reads the size prefix of a framed record; on success sub covers the payload
    // and c stands after it.
    bool framed(Cur& c, Rec& r, Cur& sub) {
        uint32_t size;
        if (!var(c, size))
            return fail(c, r.off, strprintf("tag %d: the size prefix runs past the end", r.tag));
        size_t remaining = c.end - c.pos;
        // Checked before the addition below, so sub cannot reach past the end of c and a nested
        // record cannot take bytes that follow its parent.
        if (size > remaining)
            return fail(c, r.off,
                        strprintf("tag %d: size prefix %u is larger than the %zu bytes that follow", r.tag,
                                  size, remaining));
        sub = Cur{c.b, c.pos, c.pos + size, c.pool};
        // c skips the whole payload here, so whatever a caller leaves unread in sub is passed
        // over.
        c.pos += size;
        return true;
    }

    bool list(Cur& c, std::vector<Rec>& out, bool top, int depth) {
        while (c.pos < c.end) {
            // The record goes into out before it is read, so a failed record stays as the last
            // element, where Expecter looks for it. The reference stays valid during the read
            // because nested records go into its kids, not into out.
            out.emplace_back();
            if (!one(c, out.back(), top, depth)) return false;
        }
        return true;
    }

    // Points payload: count, marker 0x40, x block, y block.
    bool pointsPayload(Cur& p, Rec& r) {
        uint32_t n;
        if (!var(p, n))
            return fail(p, r.off,
                        strprintf("points record (tag %d): the count runs past the payload", r.tag));
        if (p.pos >= p.end || p.b[p.pos] != 0x40)
            return fail(
                p, r.off,
                strprintf("points record (tag %d): marker is not 0x40 (\"Points check fix error\")", r.tag));
        ++p.pos;
        // Computed in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits and pass
        // the check. Payload bytes beyond the need are ignored.
        uint64_t need = uint64_t(n) * 4;
        if (need > p.end - p.pos)
            return fail(p, r.off,
                        strprintf("points record (tag %d): %u points do not fit in the payload", r.tag, n));
        r.px.resize(n);
        r.py.resize(n);
        const uint8_t* q = p.b + p.pos;
        // All x codes come first, then all y codes, each 2 bytes with the low byte first. With n =
        // 3 the x block covers bytes 0 to 5 and py[0] starts at byte 6.
        for (uint32_t i = 0; i < n; ++i) {
            r.px[i] = uint16_t(q[2 * i] | (q[2 * i + 1] << 8));
            r.py[i] = uint16_t(q[2 * n + 2 * i] | (q[2 * n + 2 * i + 1] << 8));
        }
        return true;
    }

    // There must be a byte at c.pos: list checks this, and the proxy code refuses length 0. len is
    // set on failure too and then covers what c had passed by that point. failed spreads to the
    // enclosing records as each level returns false, up to a top-level shape or proxy, which
    // absorbs it.
    bool one(Cur& c, Rec& r, bool top, int depth) {
        r.off = c.pos;
        r.inPool = c.pool;
        int t = c.b[c.pos++];
        r.tag = t;
        bool ok = body(c, r, top, depth, t);
        r.len = c.pos - r.off;
        if (!ok) r.failed = true;
        return ok;
    }

    // Reads what follows the tag byte and chooses the kind by tag. Tags that no test picks out
    // fall to the container code at the end, so a tag with its own layout needs its test before
    // that point. On failure r may be half filled.
    bool body(Cur& c, Rec& r, bool top, int depth, int t) {
        if (depth > kMaxDepth)
            return fail(c, r.off,
                        strprintf("records nested deeper than %d levels (\"nesting too deep\")", kMaxDepth));
        Cur sub{};
        uint32_t v = 0;
        if (t < 2) return fail(c, r.off, strprintf("tag %d has no node (\"tag=%d\")", t, t));
        if (t == 2 || t == 54) {
            r.kind = RK::Rect;
            if (c.end - c.pos < 8) return fail(c, r.off, strprintf("rectangle (tag %d): 8 bytes needed", t));
            for (int k = 0; k < 4; ++k)
                r.rect[k] = uint16_t(c.b[c.pos + 2 * k] | (c.b[c.pos + 2 * k + 1] << 8));
            c.pos += 8;
            return true;
        }
        if (t == 3 || t == 4 || t == 68) {
            r.kind = t == 3 ? RK::DrawTable : t == 4 ? RK::TransformTable : RK::OffsetTable;
            if (!framed(c, r, sub)) return false;
            size_t size = sub.end - sub.pos;
            const uint8_t* q = c.b + sub.pos;
            // The payload size in bytes, not the number of entries.
            r.u = uint32_t(size);
            // An empty table leaves the earlier one in place and is not counted. In a soft read
            // only the framing is checked, so later index records still see the tables of the real
            // walk.
            if (size == 0 || soft)
                return true;  // the parser never reads records under a top-level shape or proxy
            if (t == 3) {
                d.drawTables++;
                // A later table replaces the whole earlier one. Bytes after the last full entry
                // are dropped: a payload of 20 bytes gives 2 entries of 8.
                d.draw.assign(size / 8, DrawEntry());
                for (size_t i = 0; i < size / 8; ++i) {
                    const uint8_t* e = q + 8 * i;
                    DrawEntry& de = d.draw[i];
                    de.intValue = int32_t(uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16) |
                                          (uint32_t(e[3]) << 24));
                    de.fixed = uint16_t(e[4] | (e[5] << 8));
                    de.spare = e[6];
                    de.flags = e[7];
                }
            } else if (t == 4) {
                d.xformTables++;
                // Each entry is 6 words of 4 bytes, kept as bit patterns; 60 bytes give 2 entries.
                d.xforms.assign(size / 24, {});
                for (size_t i = 0; i < size / 24; ++i)
                    for (int k = 0; k < 6; ++k) {
                        const uint8_t* e = q + 24 * i + 4 * k;
                        d.xforms[i][k] = uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16) |
                                         (uint32_t(e[3]) << 24);
                    }
            } else {
                d.offsetTables++;
                d.offsets.assign(size / 4, 0);
                for (size_t i = 0; i < size / 4; ++i) {
                    const uint8_t* e = q + 4 * i;
                    d.offsets[i] = uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16) |
                                   (uint32_t(e[3]) << 24);
                }
            }
            return true;
        }
        if (t >= 5 && t <= 8) {
            r.kind = RK::Count;
            if (!var(c, v)) return fail(c, r.off, strprintf("count record (tag %d) runs past the end", t));
            r.u = v;
            // The last record of each tag wins, but a soft read must not change the counts.
            if (!soft) {
                d.counts[t - 5] = v;
                d.haveCount[t - 5] = true;
            }
            return true;
        }
        if (t == 9 || t == 63 || t == 75 || (t >= 96 && t <= 111)) {
            r.kind = RK::Int;
            if (!var(c, v)) return fail(c, r.off, strprintf("integer record (tag %d) runs past the end", t));
            r.u = v;
            return true;
        }
        if (t == 62 || t == 64 || t == 65 || t == 76 || (t >= 112 && t <= 126)) {
            r.kind = RK::Float;
            if (c.end - c.pos < 4)
                return fail(c, r.off, strprintf("float record (tag %d): 4 bytes needed", t));
            const uint8_t* e = c.b + c.pos;
            r.fbits =
                uint32_t(e[0]) | (uint32_t(e[1]) << 8) | (uint32_t(e[2]) << 16) | (uint32_t(e[3]) << 24);
            c.pos += 4;
            return true;
        }
        if (t == 48 || (t >= 79 && t <= 82)) {
            r.kind = RK::DrawIndex;
            if (!var(c, v)) return fail(c, r.off, "draw-attribute index runs past the end");
            r.u = v;
            // Compared with the table as read so far: without a table even index 0 fails, and so
            // does an index whose table comes later in the document.
            if (v >= d.draw.size())
                return fail(
                    c, r.off,
                    strprintf(
                        "draw-attribute index %u, but the table has %zu entries (\"DrawAttribIndex index\")",
                        v, d.draw.size()));
            r.draw = d.draw[v];
            return true;
        }
        if (t == 49) {
            r.kind = RK::TransformIndex;
            if (!var(c, v)) return fail(c, r.off, "transform index runs past the end");
            r.u = v;
            if (v >= d.xforms.size())
                return fail(
                    c, r.off,
                    strprintf("transform index %u, but the table has %zu entries (\"TransformIndex index\")",
                              v, d.xforms.size()));
            r.xf = d.xforms[v];
            return true;
        }
        if (t == 50 || t == 67) {
            r.kind = RK::Points;
            if (!framed(c, r, sub)) return false;
            if (!pointsPayload(sub, r)) return false;
            r.pointsLen = c.pos - r.off;
            // A pressure or verbs record right behind the points becomes part of the same Rec, so
            // len covers both and list never sees the second one. Anywhere else tags 51 and 52
            // fall through to the container code.
            if (c.pos < c.end && (c.b[c.pos] == 51 || c.b[c.pos] == 52)) {
                int b = c.b[c.pos];
                r.pairOff = c.pos;
                // tmp only lends its tag and offset to the messages, so an error in the second
                // record points at that record's own tag byte.
                Rec tmp;
                tmp.off = c.pos;
                tmp.tag = b;
                ++c.pos;
                Cur p{};
                if (!framed(c, tmp, p)) return false;
                uint32_t n;
                if (!var(p, n))
                    return fail(p, tmp.off,
                                strprintf("%s record: the count runs past the payload",
                                          b == 51 ? "pressure" : "verbs"));
                uint8_t marker = b == 51 ? 0x40 : 0x00;
                if (p.pos >= p.end || p.b[p.pos] != marker)
                    return fail(p, tmp.off,
                                b == 51 ? "pressure record: marker is not 0x40 (\"Pressure check fix error\")"
                                        : "verbs record: marker is not 0x00 (\"Verbs check None error\")");
                ++p.pos;
                // One byte per value. The count is not compared with the number of points, so
                // pressure and px can differ in length.
                if (n > p.end - p.pos)
                    return fail(p, tmp.off,
                                strprintf("%s record: %u values do not fit in the payload",
                                          b == 51 ? "pressure" : "verbs", n));
                if (b == 51) {
                    r.kind = RK::Track;
                    r.pressure.assign(p.b + p.pos, p.b + p.pos + n);
                } else {
                    r.kind = RK::PointsVerbs;
                    r.data.assign(p.b + p.pos, p.b + p.pos + n);
                }
                r.pairLen = c.pos - r.pairOff;
            }
            return true;
        }
        if (t == 53 || t == 55 || t == 69 || t == 77 || t == 70 || t == 78) {
            bool image = t == 55 || t == 69 || t == 77;
            // These two tags carry a pool offset themselves; the others carry an index into the
            // offset table.
            bool old = t == 53 || t == 55;
            r.kind = image ? RK::Image : RK::Text;
            uint32_t a, len;
            if (!var(c, a)) return fail(c, r.off, strprintf("source record (tag %d) runs past the end", t));
            // Text checks its index before the length is read, images after it, which decides the
            // message when both are bad. The index test further down can therefore only fail for
            // images.
            if (!old && !image && a >= d.offsets.size())
                return fail(
                    c, r.off,
                    strprintf(
                        "text source index %u, but the offset table has %zu entries (\"TextSource index\")",
                        a, d.offsets.size()));
            if (!var(c, len)) return fail(c, r.off, strprintf("source record (tag %d) runs past the end", t));
            r.u = a;
            r.srcLen = len;
            if (!old) {
                if (a >= d.offsets.size())
                    return fail(c, r.off,
                                strprintf("image source index %u, but the offset table has %zu entries "
                                          "(\"ImageSource index\")",
                                          a, d.offsets.size()));
                r.srcOff = d.offsets[a];
            } else {
                r.srcOff = a;
            }
            // The text pool is held as 16-bit units, while offsets and lengths count bytes, hence
            // the factor 2.
            uint64_t total = image ? d.images.size() : uint64_t(d.texts.size()) * 2;
            // The first test keeps the subtraction from wrapping. With total 10, offset 8 and
            // length 4 the second test is 4 > 2, so the source lies outside; offset 10 with length
            // 0 is still inside.
            bool outside = r.srcOff > total || len > total - r.srcOff;
            if (outside) {
                if (image)
                    return fail(
                        c, r.off,
                        strprintf("image source: %u bytes at offset 0x%x lie outside the image pool of %llu "
                                  "bytes%s",
                                  len, r.srcOff, (unsigned long long)total, total ? "" : " (give --images)"));
                if (old)
                    return fail(
                        c, r.off,
                        strprintf("text source (tag 53): %u bytes at offset 0x%x lie outside the text pool "
                                  "of %llu bytes%s",
                                  len, r.srcOff, (unsigned long long)total, total ? "" : " (give --texts)"));
                r.skipped = true;  // the library skips it without an event
            }
            return true;
        }
        if (t == 66) {
            r.kind = RK::Offsets;
            if (!framed(c, r, sub)) return false;
            uint32_t n;
            if (!shortVar(sub, n))
                return fail(sub, r.off,
                            "offsets record: the count runs past the payload (\"offsets error\")");
            if (sub.pos >= sub.end || sub.b[sub.pos] != 0)
                return fail(sub, r.off, "offsets record: marker is not 0 (\"offsets check error\")");
            ++sub.pos;
            if (uint64_t(n) * 4 > sub.end - sub.pos)
                return fail(sub, r.off, strprintf("offsets record: %u offsets do not fit in the payload", n));
            r.u = n;
            // The value is the 4n bytes after the marker. The library takes the whole
            // payload as used, also the 1 to 3 bytes after the value that a length not
            // a multiple of 4 leaves.
            r.data.assign(sub.b + sub.pos, sub.b + sub.end);
            return true;
        }
        if (t == 73 || t == 74) {
            r.kind = RK::Void;
            if (!framed(c, r, sub)) return false;
            r.data.assign(sub.b + sub.pos, sub.b + sub.end);
            return true;
        }
        if (t >= 128) {
            r.kind = RK::Array;
            if (!framed(c, r, sub)) return false;
            if (sub.pos >= sub.end)
                return fail(c, r.off, strprintf("array record (tag %d) has no marker byte", t));
            if (sub.b[sub.pos] != 0)
                return fail(c, r.off,
                            strprintf("array record (tag %d): marker is not 0 (\"check!=0,error\")", t));
            // The marker byte is left out, so data is empty when nothing follows it.
            r.data.assign(sub.b + sub.pos + 1, sub.b + sub.end);
            return true;
        }
        if (t == 83 || t == 84) {
            // The library never writes one; it reads it by its framing alone.
            r.kind = RK::BareStroke;
            if (!framed(c, r, sub)) return false;
            return list(sub, r.kids, false, depth + 1);
        }
        if (t == 127) {
            r.kind = RK::Proxy;
            uint32_t off, len;
            if (!var(c, off) || !var(c, len)) return fail(c, r.off, "proxy record runs past the end");
            r.srcOff = off;
            r.srcLen = len;
            // Added in 64 bits so that a large offset plus length cannot wrap to a small sum.
            // Length 0 is refused next, because one needs a tag byte to read.
            if (uint64_t(off) + len > d.images.size())
                return fail(
                    c, r.off,
                    strprintf("proxy: %u bytes at offset 0x%x lie outside the image pool of %zu bytes%s", len,
                              off, d.images.size(), d.images.empty() ? " (give --images)" : ""));
            if (len == 0) return fail(c, r.off, "proxy of length 0");
            if (top) {
                // The parser passes over a proxy at the top level without reading the
                // referenced record; the tool still reads it, without disturbing the walk.
                Cur tc{d.images.data(), off, size_t(off) + len, true};
                r.kids.emplace_back();
                ++soft;
                ++proxyDepth;
                // Soft reads draw on the same byte budget as the real walk, so they leave less of
                // it for proxies met later.
                proxyBytes += len;
                bool ok = proxyBytes <= kProxyReadFactor * int64_t(d.bytes.size() + d.images.size() + 1)
                              ? one(tc, r.kids.back(), false, depth + 1)
                              : fail(c, r.off, "proxies that read the same records again and again");
                --proxyDepth;
                --soft;
                if (!ok) {
                    softErrors.push_back(
                        strprintf("%s (at %s)", d.error.c_str(), offText(d.errOff, true).c_str()));
                    // No half-read record stays under the proxy. A damaged top-level shape, by
                    // contrast, keeps the children read so far, the broken one marked as failed.
                    r.kids.clear();
                    clearError();
                }
                return true;
            }
            proxyBytes += len;
            // Two limits stop proxy loops. proxyDepth allows 100 proxies inside each other and
            // refuses the next. proxyBytes adds up the lengths over the whole walk and never goes
            // down, which catches short chains followed many times: with a 1000-byte document and
            // a 3000-byte pool the budget is 8 * 4001 = 32008 bytes.
            if (proxyDepth + 1 > kMaxProxyChain ||
                proxyBytes > kProxyReadFactor * int64_t(d.bytes.size() + d.images.size() + 1))
                return fail(c, r.off,
                            "proxies that lead back into each other or read the same records again and again "
                            "(\"ProxyLatency loop error\")");
            // The window covers the given range, but only one record is read from it; bytes behind
            // that record are ignored.
            Cur tc{d.images.data(), off, size_t(off) + len, true};
            r.kids.emplace_back();
            ++proxyDepth;
            bool ok = one(tc, r.kids.back(), false, depth + 1);
            --proxyDepth;
            return ok;
        }
        // Containers.
        r.kind = t == 56 ? RK::Shape : t == 72 ? RK::Candidate : RK::Container;
        if (!framed(c, r, sub)) return false;
        if (top && t == 56) {
            // A top-level shape reports nothing and its children are not read by the
            // parser; read them without letting them change the walk.
            ++soft;
            bool ok = list(sub, r.kids, false, depth + 1);
            --soft;
            if (!ok) {
                softErrors.push_back(
                    strprintf("%s (at %s)", d.error.c_str(), offText(d.errOff, d.errInPool).c_str()));
                clearError();
            }
            // True even after damage, so the shape is not marked as failed and list goes on with
            // the next record; framed has already moved c behind the payload.
            return true;
        }
        // Records must fill the payload exactly: a stray byte at its end is read as one more tag.
        return list(sub, r.kids, false, depth + 1);
    }

    // Records under a top-level shape or proxy: read for the tool only.
    int soft = 0;
    // Proxies open at this moment; each raise is undone after the read, also when the read fails.
    int proxyDepth = 0;
    int64_t proxyBytes = 0;
    // Used after a soft read only. The walk stops at its first real error, so d was still ok
    // before that read and no earlier error is lost.
    void clearError() {
        d.ok = true;
        d.error.clear();
        d.errOff = 0;
        d.errInPool = false;
    }

    std::vector<std::string> softErrors;
};

// Expected events ------------------------------------------------------------

struct Expecter {
    Doc& d;
    // Set once the stream has its last event; from then on push, error and rec do nothing. Calls
    // can so return through their parents without adding an END_TAG or a second ERROR.
    bool stopped = false;
    explicit Expecter(Doc& doc) : d(doc) {}

    void push(int ev, int tag, const Rec* r, int depth, int vt = 0) {
        if (stopped) return;
        Expect e;
        e.event = ev;
        e.tag = tag;
        e.rec = r;
        e.depth = depth;
        e.valueType = vt;
        if (r) {
            e.off = r->off;
            e.inPool = r->inPool;
        }
        d.expect.push_back(e);
        // Closing a container with tag 85 ends the document at whatever depth it stands, so
        // records after it give no events.
        if (ev == Orvel::END_TAG && tag == 85) {
            Expect end;
            end.event = Orvel::END_DOCUMENT;
            end.tag = 85;
            d.expect.push_back(end);
            stopped = true;
        }
    }

    // Events of one record inside a container (or at the top level when top).
    void error() {
        if (stopped) return;
        Expect e;
        e.event = Orvel::ERROR;
        e.tag = 85;
        e.note = d.error;
        e.off = d.errOff;
        e.inPool = d.errInPool;
        d.expect.push_back(e);
        stopped = true;
    }

    // Adds the events of one record and, by recursion, of its kids. A nested shape or proxy gives
    // no event of its own and hands its depth on unchanged, so its kids appear in its place.
    void rec(const Rec& r, int depth, bool top) {
        if (stopped) return;
        if (r.failed) {
            // When the failure lies in a kid, the events before it still come: START_TAG for a
            // container, then the kids in order. The innermost failed record adds the ERROR, and
            // the error calls of its parents then do nothing. A record that failed by itself, say
            // on its size prefix, gives the ERROR alone.
            if (!r.kids.empty() && r.kids.back().failed) {
                if (r.kind == RK::Container || r.kind == RK::Candidate)
                    push(Orvel::START_TAG, r.tag, &r, depth);
                if (r.kind == RK::Offsets || r.kind == RK::BareStroke)
                    push(Orvel::VALUE, r.tag, &r, depth, Orvel::VALUE_BYTES);
                bool inner = r.kind == RK::Container || r.kind == RK::Candidate;
                for (const Rec& k : r.kids) rec(k, inner ? depth + 1 : depth, false);
            }
            error();
            return;
        }
        switch (r.kind) {
            case RK::Container:
            case RK::Candidate:
                push(Orvel::START_TAG, r.tag, &r, depth);
                for (const Rec& k : r.kids) rec(k, depth + 1, false);
                push(Orvel::END_TAG, r.tag, &r, depth);
                break;
            case RK::Shape:
                if (top) break;
                for (const Rec& k : r.kids) rec(k, depth, false);
                break;
            case RK::Proxy:
                if (top) break;
                for (const Rec& k : r.kids) rec(k, depth, false);
                break;
            case RK::Int:
                push(Orvel::VALUE, r.tag, &r, depth, Orvel::VALUE_INT);
                break;
            case RK::Float:
                push(Orvel::VALUE, r.tag, &r, depth, Orvel::VALUE_FLOAT);
                break;
            case RK::Array:
            case RK::Void:
            case RK::Rect:
            case RK::Points:
                push(Orvel::VALUE, r.tag, &r, depth, Orvel::VALUE_BYTES);
                break;
            case RK::Offsets:
            case RK::BareStroke:
                push(Orvel::VALUE, r.tag, &r, depth, Orvel::VALUE_BYTES);
                for (const Rec& k : r.kids) rec(k, depth, false);
                break;
            case RK::TransformIndex:
                push(Orvel::VALUE, 49, &r, depth, Orvel::VALUE_BYTES);
                break;
            case RK::Track:
                // Points with a paired record are reported under tag 84, or 83 with verbs, not
                // under the tag the record starts with.
                push(Orvel::VALUE, 84, &r, depth, Orvel::VALUE_INT);
                break;
            case RK::PointsVerbs:
                push(Orvel::VALUE, 83, &r, depth, Orvel::VALUE_INT);
                break;
            case RK::DrawIndex: {
                if (top) break;
                const DrawEntry& e = r.draw;
                // The flags of the table entry choose the events: 1 gives the integer, 2 the
                // float, 3 both in this order and 0 none.
                if (e.flags & 1) push(Orvel::VALUE, 82, &r, depth, Orvel::VALUE_INT);
                if (e.flags & 2) push(Orvel::VALUE, 81, &r, depth, Orvel::VALUE_FLOAT);
                break;
            }
            case RK::Image:
                // The start carries the record's own tag but the end is fixed, so a tag 55 record
                // gives START_TAG 55, VALUE 77 and END_TAG 69.
                push(Orvel::START_TAG, r.tag, &r, depth);
                push(Orvel::VALUE, 77, &r, depth + 1, Orvel::VALUE_BYTES);
                push(Orvel::END_TAG, 69, &r, depth);
                break;
            case RK::Text:
                if (r.skipped) break;
                // A tag 53 record gives VALUE 78 and END_TAG 70 without a start, so code that
                // reads the list cannot count on matching pairs.
                if (r.tag != 53) push(Orvel::START_TAG, 70, &r, depth);
                push(Orvel::VALUE, 78, &r, depth + 1, Orvel::VALUE_BYTES);
                push(Orvel::END_TAG, 70, &r, depth);
                break;
            case RK::DrawTable:
            case RK::TransformTable:
            case RK::Count:
            case RK::OffsetTable:
                break;
        }
    }
};

}  // namespace

// Four hex digits are the minimum; a larger offset such as 0x12345 takes as many as it needs.
std::string offText(size_t off, bool inPool) { return strprintf(inPool ? "img:0x%04zx" : "0x%04zx", off); }

std::string posText(size_t off, bool inPool) {
    return strprintf("%sbyte %zu (%s)", inPool ? "image-pool " : "", off, offText(off, inPool).c_str());
}

// The tags that may form the leading global run when a document has no tables; the first other tag
// ends that run.
static bool globalClassAtTop(const Rec& r) {
    int t = r.tag;
    return t == 2 || t == 9 || t == 75 || (t >= 96 && t <= 126);
}

static bool isTable(const Rec& r) {
    return r.kind == RK::DrawTable || r.kind == RK::TransformTable || r.kind == RK::Count ||
           r.kind == RK::OffsetTable;
}

// Takes a Doc with bytes, images and texts filled in and the other fields at their defaults, since
// only top, expect and ok are reset here. False can go with an event list that ends in
// END_DOCUMENT, when the damage lies behind a container with tag 85.
bool decodeDocument(Doc& d) {
    d.top.clear();
    d.expect.clear();
    d.ok = true;
    Walker w(d);
    const std::vector<uint8_t>& b = d.bytes;
    Expect sd;
    sd.event = Orvel::START_DOCUMENT;
    sd.tag = 85;
    if (b.empty() || b[0] != 0) {
        d.ok = false;
        d.errHeader = true;
        d.error = b.empty() ? "empty input: no version byte"
                            : strprintf("version byte is 0x%02x, not 0 (\"version check error\")", b[0]);
        d.errOff = 0;
    } else {
        Cur c{b.data(), 1, b.size(), false};
        // The body length must match the rest of the input exactly: after 00 03 there must be 3
        // bytes, no fewer and no more, and headerLen is then 2.
        uint32_t len;
        if (!Walker::var(c, len)) {
            d.ok = false;
            d.errHeader = true;
            d.error = "the body length runs past the end of the input";
            d.errOff = 1;
        } else if (len != b.size() - c.pos) {
            d.ok = false;
            d.errHeader = true;
            d.error = strprintf("body length %u, but %zu bytes follow the header (\"data size error\")", len,
                                b.size() - c.pos);
            d.errOff = 1;
        } else {
            d.headerLen = c.pos;
            d.bodyLen = len;
            // The result can be dropped, because a failure also leaves d.ok false.
            w.list(c, d.top, true, 0);
            d.softErrors = w.softErrors;
        }
    }
    // With a bad header the list holds this one ERROR, without START_DOCUMENT or a root, and
    // localStart is not worked out.
    if (!d.ok && d.errHeader) {
        Expect e;
        e.event = Orvel::ERROR;
        e.note = d.error;
        e.off = d.errOff;
        d.expect.push_back(e);
        return false;
    }
    // Where the local section starts: after the last top-level table record, or
    // after the leading run of global records when there is no table.
    size_t ls = d.headerLen;
    bool haveTable = false;
    for (const Rec& r : d.top)
        if (isTable(r)) {
            ls = r.off + r.len;
            haveTable = true;
        }
    // For example, with a 2-byte header and the last table ending at byte 30, localStart is 30
    // even if global records follow. Without tables, two leading integer records of 2 bytes each
    // give 6, and with no such run it stays at headerLen.
    if (!haveTable) {
        for (const Rec& r : d.top) {
            if (!globalClassAtTop(r)) break;
            ls = r.off + r.len;
        }
    }
    d.localStart = ls;

    d.expect.push_back(sd);
    // The root stands for the whole body and has no Rec, so rec stays null. It has depth 0, and
    // the top-level records follow at depth 1.
    Expect root;
    root.event = Orvel::START_TAG;
    root.tag = 85;
    root.off = d.headerLen;
    d.expect.push_back(root);
    Expecter x(d);
    for (const Rec& r : d.top) x.rec(r, 1, true);
    // Still unset when no record failed and no container with tag 85 closed the stream, so the
    // closing event is still owed.
    if (!x.stopped) {
        Expect e;
        e.event = d.ok ? Orvel::END_DOCUMENT : Orvel::ERROR;
        e.tag = 85;
        if (!d.ok) {
            e.note = d.error;
            e.off = d.errOff;
            e.inPool = d.errInPool;
        }
        d.expect.push_back(e);
    }
    return d.ok;
}

}  // namespace ot
