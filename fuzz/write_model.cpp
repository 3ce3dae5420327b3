/*
 * Predicts the events a reader should report for a series of write calls and compares them with a
 * recorded walk. Open containers form a stack; leaf records gather in the innermost one, and
 * closing it passes its events, framed or bare, to its parent or to the document's local section.
 * Draw attributes wait aside until a container that is not transparent closes. Numbers pass
 * through the same narrowing to fixed point that the reader's values show, and texts are expanded
 * only at comparison, when the size of the text pool is known.
 */
#include "write_model.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "Orvel.h"

namespace orvel_fuzz {

namespace {

// The 16-bit code of v times scale, truncated toward zero; a product outside
// the 32-bit signed range, or not a number, stores 0.
uint16_t scaledCode(float v, double scale) {
    // For example, 1.5 times 16 gives 24, while -1 times 16 gives -16, which is stored as 65520.
    double p = static_cast<double>(v) * scale;
    // Written as a negated range so that NaN, which fails both comparisons, is caught too.
    // Converting such a product to int32_t would be undefined.
    if (!(p >= -2147483648.0 && p < 2147483648.0)) return 0;
    // Goes through the unsigned type so that the upper bits drop off modulo 65536.
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(p)));
}

// Copies the bits rather than converting, so -0.0 and NaN payloads stay distinct.
int32_t floatBits(float f) {
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

}  // namespace

// The code is read back unsigned in sixteenths: 2.53 becomes 40 and returns as 2.5, and -1 returns
// as 4095.
float coordinateRead(float v) { return static_cast<float>(scaledCode(v, 16.0)) * 0.0625f; }

// Steps of 1/256: 0.5 gives 128. flushDrawAttrib multiplies by 0.00390625 to undo it.
uint16_t fractionCode(float v) { return scaledCode(v, 256.0); }

// The value a pressure returns as after being stored in one byte: 0.3 becomes 76 and reads as
// 0.296875, and 1.0 becomes 255 and reads as 0.99609375.
float pressureRead(float v) {
    int b;
    // Has to come first: NaN fails both comparisons below and would reach the conversion to int,
    // which is undefined for it.
    if (std::isnan(v)) {
        b = 0;
    } else if (v >= 0.996f) {
        b = 255;
    } else if (v <= 0.0f) {
        b = 0;
    } else {
        b = static_cast<int>(static_cast<double>(v) * 256.0);
    }
    return static_cast<float>(b) * 0.00390625f;
}

// For VALUE_FLOAT, v carries the float's bits, as in WalkEvent.
Expected value(int tag, int valueType, int64_t v) {
    Expected e;
    e.event = Orvel::VALUE;
    e.tag = tag;
    e.valueType = valueType;
    e.value = v;
    return e;
}

// The data is copied, so the caller's buffer may go away. An empty run keeps its length of 0 and
// never touches the pointer, which may then be null.
Expected byteValue(int tag, const void* data, size_t length) {
    Expected e = value(tag, Orvel::VALUE_BYTES, static_cast<int64_t>(length));
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (length != 0) e.bytes.assign(p, p + length);
    return e;
}

Expected floatsValue(int tag, const std::vector<float>& floats) {
    return byteValue(tag, floats.data(), floats.size() * sizeof(float));
}

// Replaces the whole model, so open containers, pending attributes and the text offset are reset
// as well.
void WriteModel::startDocument() { *this = WriteModel(); }

// True for an empty stack too; a single entry that is not transparent makes it false.
bool WriteModel::effectiveTop() const {
    for (const Entry& e : stack_) {
        if (e.frame != Frame::Pass) return false;
    }
    return true;
}

// With nothing open, atTop picks the section, and Hidden records vanish.
void WriteModel::leaf(std::vector<Expected> events, AtTop atTop, bool wrote) {
    if (stack_.empty()) {
        if (atTop == AtTop::Global) global_.insert(global_.end(), events.begin(), events.end());
        if (atTop == AtTop::Local) local_.insert(local_.end(), events.begin(), events.end());
        return;
    }
    Entry& top = stack_.back();
    // Inside a transparent record at the top level, records land in the
    // local section (the transparent record's own) and are read there.
    bool hidden = atTop == AtTop::Hidden && effectiveTop();
    if (!hidden) top.items.insert(top.items.end(), events.begin(), events.end());
    // Set even when the events were hidden: the container counts as written although the reader
    // reports nothing for it.
    top.wrote = top.wrote || wrote;
}

// Offsets count bytes in the text pool: texts of 6 and then 4 bytes get offsets 0 and 6. The entry
// stays a single event until compareWithModel expands it.
void WriteModel::text(std::vector<uint8_t> bytes) {
    Expected e = byteValue(70, bytes.data(), bytes.size());
    e.kind = Expected::Text;
    e.textOffset = textStaging_;
    textStaging_ += static_cast<uint32_t>(bytes.size());
    leaf({e}, AtTop::Local, true);
}

void WriteModel::open(Frame frame, int tag) { stack_.push_back(Entry{frame, tag, false, {}}); }

// Reports the integer before the float, whichever was stored first. The flags are cleared before
// the target is looked at, so attributes set at the top level are dropped rather than carried into
// a later container.
void WriteModel::flushDrawAttrib() {
    if (pendingFlags_ == 0) return;
    std::vector<Expected> events;
    if ((pendingFlags_ & 1) != 0) events.push_back(value(82, Orvel::VALUE_INT, pendingInt_));
    if ((pendingFlags_ & 2) != 0) {
        events.push_back(
            value(81, Orvel::VALUE_FLOAT, floatBits(static_cast<float>(pendingFixed_) * 0.00390625f)));
    }
    pendingFlags_ = 0;
    if (pendingTarget_ < 0) return;  // a top-level index record reports nothing
    Entry& target = stack_[static_cast<size_t>(pendingTarget_)];
    target.items.insert(target.items.end(), events.begin(), events.end());
    target.wrote = true;
}

// Hands a closed container's events to what is now the innermost entry, so the container must
// already be off the stack. The parent is marked as written even when the events themselves are
// withheld.
void WriteModel::deliver(std::vector<Expected>& items, bool wrote, bool hiddenAtTop, bool) {
    if (stack_.empty()) {
        if (!hiddenAtTop) local_.insert(local_.end(), items.begin(), items.end());
        return;
    }
    Entry& parent = stack_.back();
    if (!(hiddenAtTop && effectiveTop())) parent.items.insert(parent.items.end(), items.begin(), items.end());
    parent.wrote = parent.wrote || wrote;
}

// Needs an open container. The flush comes before the entry is moved out, because pending
// attributes may belong to it and would mark it as written, saving it from being dropped as empty.
void WriteModel::close() {
    // Every container's end writes the pending draw attributes first, where
    // the index node was last pointed; transparent source records do not.
    if (stack_.back().frame != Frame::Pass) flushDrawAttrib();
    Entry top = std::move(stack_.back());
    stack_.pop_back();
    // A transparent record adds no frame; its items join the parent as if written there, along
    // with its written mark.
    if (top.frame == Frame::Pass) {
        deliver(top.items, top.wrote, false, false);
        return;
    }
    if (!top.wrote) return;  // an empty container writes nothing at all
    std::vector<Expected> events;
    // A Candidate is reported under tag 72 whatever tag it was opened with, and a Shape passes on
    // its items without start and end events.
    int tag = top.frame == Frame::Candidate ? 72 : top.tag;
    bool framed = top.frame != Frame::Shape;
    if (framed) {
        Expected start;
        start.event = Orvel::START_TAG;
        start.tag = tag;
        events.push_back(start);
    }
    events.insert(events.end(), top.items.begin(), top.items.end());
    if (framed) {
        Expected end;
        end.event = Orvel::END_TAG;
        end.tag = tag;
        events.push_back(end);
    }
    // At the effective top level only a Trunk is reported; the other containers are withheld
    // there.
    deliver(events, true, top.frame != Frame::Trunk, false);
}

// Records nothing by itself. Values not stored in this call stay pending from earlier ones, but
// the target moves each time: an integer set in one container and a float set in the next are both
// reported in the latter.
void WriteModel::drawAttrib(bool storeInt, int32_t intValue, bool storeFloat, float floatValue) {
    pendingTarget_ = stack_.empty() ? -1 : static_cast<int>(stack_.size()) - 1;
    if (storeInt) {
        pendingFlags_ |= 1;
        pendingInt_ = intValue;
    }
    if (storeFloat) {
        pendingFlags_ |= 2;
        pendingFixed_ = fractionCode(floatValue);
    }
}

// Global records come before local ones whatever order they were written in. Containers still open
// and attributes not yet flushed are left out, so each open() needs its close() first.
std::vector<Expected> WriteModel::expected() const {
    std::vector<Expected> out;
    Expected root;
    root.event = Orvel::START_TAG;
    root.tag = 85;
    out.push_back(root);
    out.insert(out.end(), global_.begin(), global_.end());
    out.insert(out.end(), local_.begin(), local_.end());
    Expected end;
    end.event = 2;
    end.tag = 85;
    out.push_back(end);
    return out;
}

namespace {

std::string show(const Expected& e) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%d:%d/%d/%lld[%zu]", e.event, e.tag, e.valueType,
                  static_cast<long long>(e.value), e.bytes.size());
    return buf;
}

std::string show(const WalkEvent& e) {
    char buf[80];
    std::snprintf(buf, sizeof buf, "%d:%d/%d/%lld[%zu]", e.event, e.tag, e.valueType,
                  static_cast<long long>(e.value), e.bytes.size());
    return buf;
}

// Transforms written with components that differ from a stored entry's by
// less than the smallest normal float take that entry: the stored values come back.
bool sameTransform(const std::vector<uint8_t>& want, const std::vector<uint8_t>& got) {
    // 36 bytes are nine floats, a full 3 by 3 matrix.
    if (want.size() != 36 || got.size() != 36) return false;
    float w[9], g[9];
    std::memcpy(w, want.data(), 36);
    std::memcpy(g, got.data(), 36);
    for (int k = 0; k < 6; ++k) {
        // Equal bits pass at once, which lets a NaN match itself; a NaN on one side only fails the
        // negated range below.
        if (floatBits(w[k]) == floatBits(g[k])) continue;
        double d = static_cast<double>(g[k]) - static_cast<double>(w[k]);
        if (!(d > -1.1754943508222875e-38 && d < 1.1754943508222875e-38)) return false;
    }
    return g[6] == 0.0f && g[7] == 0.0f && g[8] == 1.0f;
}

// Byte runs match only if the walk was made with keepContent, since it is the copied bytes that
// are compared, not the hash.
bool same(const Expected& w, const WalkEvent& g) {
    if (w.event != g.event || w.tag != g.tag) return false;
    if (w.event != Orvel::VALUE) return true;
    if (w.valueType != g.valueType) return false;
    if (w.kind == Expected::Transform) return sameTransform(w.bytes, g.bytes);
    // For integers under tags 84 and 83 the value itself is not compared.
    if ((w.tag == 84 || w.tag == 83) && w.valueType == Orvel::VALUE_INT) return w.bytes == g.bytes;
    if (w.value != g.value) return false;
    return w.valueType != Orvel::VALUE_BYTES || w.bytes == g.bytes;
}

}  // namespace

// Returns an empty string when the walk matches, otherwise a description of the first difference.
std::string compareWithModel(const std::vector<Expected>& expected, const std::vector<WalkEvent>& got,
                             uint32_t textPoolBytes) {
    std::vector<Expected> want;
    for (const Expected& e : expected) {
        if (e.kind != Expected::Text) {
            want.push_back(e);
            continue;
        }
        // A text reaching past the whole units of the pool is skipped.
        if (static_cast<uint64_t>(e.textOffset) + e.bytes.size() > textPoolBytes) continue;
        // One text becomes three events: the start of tag 70, the bytes under tag 78, and the end
        // of tag 70. With a pool of 8 bytes, a text of 4 at offset 6 would end at 10 and gives
        // none of them.
        Expected start;
        start.event = Orvel::START_TAG;
        start.tag = 70;
        Expected v = e;
        v.kind = Expected::Plain;
        v.tag = 78;
        Expected end;
        end.event = Orvel::END_TAG;
        end.tag = 70;
        want.push_back(start);
        want.push_back(v);
        want.push_back(end);
    }
    size_t k = 0;
    while (k < want.size() && k < got.size() && same(want[k], got[k])) ++k;
    // Both lists must end together, so a missing or extra event counts as a difference where the
    // shorter one stops.
    if (k == want.size() && k == got.size()) return "";
    std::string out = "first difference at event " + std::to_string(k) + "\n  expected:";
    // Shows up to four events before the difference and six from it on. The test keeps the
    // unsigned subtraction from wrapping when k is below 4.
    size_t from = k > 4 ? k - 4 : 0;
    for (size_t i = from; i < want.size() && i < k + 6; ++i) out += " " + show(want[i]);
    out += "\n  read:    ";
    for (size_t i = from; i < got.size() && i < k + 6; ++i) out += " " + show(got[i]);
    return out;
}

}  // namespace orvel_fuzz
