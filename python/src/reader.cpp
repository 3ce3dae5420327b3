#include "reader.h"

#include <Orvel.h>
#include <OrvelChannels.h>

#include <cstring>
#include <memory>
#include <vector>

#include "arrays.h"
#include "buffers.h"
#include "channel_nodes.h"
#include "errors.h"
#include "line_capture.h"
#include "nodes.h"
#include "parser_owner.h"
#include "scope.h"

namespace orvel_python {

namespace {

constexpr int TAG_TRANSFORM = 49;
constexpr int TAG_ATTRIB_INT = 82;
constexpr int TAG_ATTRIB_FRACTION = 81;
constexpr int TAG_IMAGE = 69;
constexpr int TAG_IMAGE_VALUE = 77;
constexpr int TAG_IMAGE_OLD = 55;
constexpr int TAG_TEXT = 70;
constexpr int TAG_TEXT_VALUE = 78;
constexpr int TAG_TEXT_OLD = 53;
constexpr int TAG_ATTRIBUTES = 48;
constexpr int TRANSFORM_BYTES = 36;
constexpr int RECT_BYTES = 16;

bool isRectTag(int tag) { return tag == 54 || tag == 2; }
bool isPointsTag(int tag) { return tag == 50 || tag == 67; }
bool isBarePoints(int tag, int valueType, int length) {
    return valueType == Orvel::VALUE_BYTES && isPointsTag(tag) && length % 8 == 0 && length > 0;
}

// One event of the parse, as read while the GIL is released. Stroke pointers
// point into the parser's pools; a byte run is copied at once into the arena
// (some point into a node's own storage, which the next record of its kind
// reuses: the matrix of a transform), bytes pointing into it once the parse
// is done.
struct Event {
    int event;
    int tag;
    int valueType;
    int length;  // bytes of a byte run
    union {
        int i;
        float f;
    } number;
    const void* bytes;
    size_t arenaOffset;
    PathData stroke;  // filled for tracks and outlines
    bool isStroke;
};

// Collects the events of the parser up to END_DOCUMENT or ERROR.
int collect(PullParser* p, std::vector<Event>& events, std::vector<std::uint8_t>& arena) {
    for (int ev = p->next(); ev != Orvel::END_DOCUMENT && ev != Orvel::ERROR; ev = p->next()) {
        Event e{};
        e.event = ev;
        e.tag = p->getTag();
        if (ev == Orvel::VALUE) {
            e.valueType = p->getValueType();
            const PathData* pd = Orvel::readPathData(p);
            if (pd) {
                e.stroke = *pd;
                e.isStroke = true;
            } else if (e.valueType == Orvel::VALUE_INT) {
                e.number.i = p->getInt();
            } else if (e.valueType == Orvel::VALUE_FLOAT) {
                e.number.f = p->getFloat();
            } else if (e.valueType == Orvel::VALUE_BYTES) {
                e.length = p->getBytesLength();
                const unsigned char* b = p->getBytes();
                if (e.length < 0 || (e.length > 0 && b == nullptr)) {
                    e.length = 0;
                }
                e.arenaOffset = arena.size();
                arena.insert(arena.end(), b, b + e.length);
            }
        }
        events.push_back(e);
    }
    for (Event& e : events) {
        if (e.event == Orvel::VALUE && e.valueType == Orvel::VALUE_BYTES && !e.isStroke) {
            e.bytes = arena.data() + e.arenaOffset;
        }
    }
    return p->getEventType();
}

// When events[first] opens a channel group (a container 92 holding exactly a
// stroke and its channel records), the index of its END_TAG, with the group's
// records in `group`; else 0.
size_t channelGroupEnd(const std::vector<Event>& events, size_t first, Orvel::ChannelGroup& group) {
    if (events[first].event != Orvel::START_TAG || events[first].tag != Orvel::CHANNEL_GROUP_TAG) return 0;
    group.start();
    int depth = 0;
    for (size_t j = first + 1; j < events.size() && !group.failed(); ++j) {
        const Event& e = events[j];
        if (e.event == Orvel::END_TAG && depth == 0) return group.isGroup() ? j : 0;
        if (e.event == Orvel::START_TAG) ++depth;
        if (e.event == Orvel::END_TAG) --depth;
        if (e.event != Orvel::VALUE) {
            group.other();
        } else if (e.isStroke) {
            group.stroke(e.stroke.nPointValues / 2);
        } else if (isBarePoints(e.tag, e.valueType, e.length)) {
            group.stroke(e.length / 8);
        } else if (e.tag == Orvel::CHANNEL_RECORD_TAG && e.valueType == Orvel::VALUE_BYTES) {
            group.channel(static_cast<const unsigned char*>(e.bytes), e.length);
        } else {
            group.other();
        }
    }
    return 0;
}

PyObject* bytesOf(const Event& e) {
    return PyBytes_FromStringAndSize(static_cast<const char*>(e.bytes), e.length);
}

PyObject* floatTuple(const void* bytes, int count) {
    float v[9];
    std::memcpy(v, bytes, static_cast<size_t>(count) * 4);
    PyObject* t = PyTuple_New(count);
    if (!t) {
        return nullptr;
    }
    for (int i = 0; i < count; ++i) {
        PyObject* x = PyFloat_FromDouble(static_cast<double>(v[i]));
        if (!x) {
            Py_DECREF(t);
            return nullptr;
        }
        PyTuple_SET_ITEM(t, i, x);
    }
    return t;
}

PyObject* newTagged(Kind kind, int tag) {
    PyObject* n = newNode(kind);
    if (n) {
        setField(n, f::TAG, PyLong_FromLong(tag));
    }
    return n;
}

// The tree under construction: the open containers and sources.
class TreeBuilder {
public:
    TreeBuilder(PyObject* body, PyObject* owner, bool writable) : owner_(owner), writable_(writable) {
        open_.push_back({nullptr, body, Kind::Container});
    }

    bool add(const Event& e) {
        switch (e.event) {
            case Orvel::START_TAG:
                return start(e.tag);
            case Orvel::END_TAG:
                end(e.tag);
                return true;
            case Orvel::VALUE:
                return value(e);
            default:
                return true;
        }
    }

    // A channel group (its START_TAG 92 at events[first], its stroke next,
    // then its channel records): its stroke alone, carrying the channels.
    bool addGroup(const Event& strokeEvent, const Orvel::ChannelGroup& group) {
        PyObject* n = strokeEvent.isStroke ? strokeNode(strokeEvent) : pointsNode(strokeEvent);
        if (!n) {
            return false;
        }
        PyObject* channels = channelsOf(group);
        if (!channels) {
            Py_DECREF(n);
            return false;
        }
        setField(n, f::CHANNELS, channels);
        return append(n);
    }

private:
    struct Open {
        PyObject* node;      // borrowed (held by its parent's list); null for the body
        PyObject* children;  // borrowed; the container's list (null for sources)
        Kind kind;
    };

    bool start(int tag) {
        if (!rootSeen_) {
            rootSeen_ = true;
            return true;
        }
        Kind kind = tag == TAG_IMAGE || tag == TAG_IMAGE_VALUE || tag == TAG_IMAGE_OLD ? Kind::Image
                    : tag == TAG_TEXT                                                  ? Kind::Text
                                                                                       : Kind::Container;
        PyObject* n = newTagged(kind, tag == TAG_IMAGE_VALUE ? TAG_IMAGE : tag);
        if (!n) {
            return false;
        }
        PyObject* children = nullptr;
        if (kind == Kind::Container) {
            children = PyList_New(0);
            if (!children) {
                Py_DECREF(n);
                return false;
            }
            setField(n, f::CHILDREN, children);
        }
        if (!append(n)) {
            return false;
        }
        open_.push_back({n, children, kind});
        return true;
    }

    void end(int tag) {
        if (pendingTextEnds_ > 0 && tag == TAG_TEXT && open_.back().kind != Kind::Text) {
            --pendingTextEnds_;
            return;
        }
        if (open_.size() > 1) {
            open_.pop_back();
        }
        lastAttributes_ = nullptr;
    }

    // Appends to the innermost open container; a record met inside a source
    // (other than the source's own value) goes to the container around it.
    bool append(PyObject* n) {
        PyObject* list = nullptr;
        for (size_t i = open_.size(); i-- > 0;) {
            if (open_[i].children) {
                list = open_[i].children;
                break;
            }
        }
        int rc = PyList_Append(list, n);
        Py_DECREF(n);
        lastAttributes_ = nullptr;
        return rc == 0;
    }

    bool value(const Event& e) {
        Open& top = open_.back();
        if (top.kind == Kind::Image && e.tag == TAG_IMAGE_VALUE && e.valueType == Orvel::VALUE_BYTES) {
            PyObject* b = bytesOf(e);
            setField(top.node, f::DATA, b);
            return b != nullptr;
        }
        if (e.tag == TAG_TEXT_VALUE && e.valueType == Orvel::VALUE_BYTES) {
            PyObject* b = bytesOf(e);
            if (!b) {
                return false;
            }
            if (top.kind == Kind::Text) {
                setField(top.node, f::DATA, b);
                return true;
            }
            // The offset form reports no START_TAG of its own, only the END_TAG.
            PyObject* n = newTagged(Kind::Text, TAG_TEXT_OLD);
            if (!n) {
                Py_DECREF(b);
                return false;
            }
            setField(n, f::DATA, b);
            ++pendingTextEnds_;
            return append(n);
        }
        if (e.isStroke) {
            return stroke(e);
        }
        if (e.tag == TAG_ATTRIB_FRACTION && e.valueType == Orvel::VALUE_FLOAT && lastAttributes_ &&
            getField(lastAttributes_, f::FRACTION) == nullptr) {
            // The fraction of the same index record as the integer just before it.
            PyObject* x = PyFloat_FromDouble(static_cast<double>(e.number.f));
            setField(lastAttributes_, f::FRACTION, x);
            lastAttributes_ = nullptr;
            return x != nullptr;
        }
        if ((e.tag == TAG_ATTRIB_INT && e.valueType == Orvel::VALUE_INT) ||
            (e.tag == TAG_ATTRIB_FRACTION && e.valueType == Orvel::VALUE_FLOAT)) {
            PyObject* n = newTagged(Kind::Attributes, TAG_ATTRIBUTES);
            if (!n) {
                return false;
            }
            bool isInt = e.tag == TAG_ATTRIB_INT;
            PyObject* x =
                isInt ? PyLong_FromLong(e.number.i) : PyFloat_FromDouble(static_cast<double>(e.number.f));
            setField(n, isInt ? f::INT : f::FRACTION, x);
            if (!x || !append(n)) {
                return false;
            }
            lastAttributes_ = isInt ? n : nullptr;
            return true;
        }
        if (e.valueType == Orvel::VALUE_BYTES && e.tag == TAG_TRANSFORM && e.length == TRANSFORM_BYTES) {
            return tagged(Kind::Transform, e.tag, f::MATRIX, floatTuple(e.bytes, 6));
        }
        if (e.valueType == Orvel::VALUE_BYTES && isRectTag(e.tag) && e.length == RECT_BYTES) {
            return tagged(Kind::Rect, e.tag, f::RECT, floatTuple(e.bytes, 4));
        }
        if (isBarePoints(e.tag, e.valueType, e.length)) {
            PyObject* n = pointsNode(e);
            return n && append(n);
        }
        PyObject* v = e.valueType == Orvel::VALUE_INT ? PyLong_FromLong(e.number.i)
                      : e.valueType == Orvel::VALUE_FLOAT
                          ? PyFloat_FromDouble(static_cast<double>(e.number.f))
                      : e.valueType == Orvel::VALUE_BYTES ? bytesOf(e)
                                                          : (Py_INCREF(Py_None), Py_None);
        return tagged(Kind::Value, e.tag, f::VALUE, v);
    }

    bool tagged(Kind kind, int tag, int field, PyObject* v) {
        if (!v) {
            return false;
        }
        PyObject* n = newTagged(kind, tag);
        if (!n) {
            Py_DECREF(v);
            return false;
        }
        setField(n, field, v);
        return append(n);
    }

    bool stroke(const Event& e) {
        PyObject* n = strokeNode(e);
        return n && append(n);
    }

    PyObject* pointsNode(const Event& e) {
        PyObject* points = pointsArray(static_cast<const float*>(e.bytes), e.length / 4, nullptr);
        PyObject* n = points ? newTagged(Kind::Points, e.tag) : nullptr;
        if (!n) {
            Py_XDECREF(points);
            return nullptr;
        }
        setField(n, f::POINTS, points);
        return n;
    }

    PyObject* strokeNode(const Event& e) {
        const PathData& pd = e.stroke;
        PyObject* n = newTagged(Kind::Stroke, e.tag);
        if (!n) {
            return nullptr;
        }
        PyObject* points = pointsArray(pd.pPoints, pd.nPointValues, owner_, writable_);
        setField(n, f::POINTS, points);
        PyObject* extra = e.tag == Orvel::TAG_TRACK
                              ? floatArray(pd.pPressure, pd.nPressure, owner_, writable_)
                              : byteArray(pd.pVerbs, pd.nVerbs, owner_, writable_);
        setField(n, e.tag == Orvel::TAG_TRACK ? f::PRESSURE : f::VERBS, extra);
        if (!points || !extra) {
            Py_DECREF(n);
            return nullptr;
        }
        return n;
    }

    PyObject* owner_;
    bool writable_;
    std::vector<Open> open_;
    bool rootSeen_ = false;
    int pendingTextEnds_ = 0;
    PyObject* lastAttributes_ = nullptr;  // borrowed: an Attributes node with only its integer yet
};

// The stroke data of a whole document copied out of the parser's pools, in one
// block per kind (for orvel.Reader, whose parser reads on, and for small
// documents); the arrays of its read are views into it, owned by a capsule. When the last of them goes, the
// block goes back to a pool that later reads take it from (no fresh memory per document once warm).
template <typename T>
struct Block {
    std::unique_ptr<T[]> data;
    size_t capacity = 0;
    T* take(size_t n) {
        if (n + 1 > capacity) {
            data.reset(new T[n + 1]);  // left uninitialised: every value is copied into
            capacity = n + 1;
        }
        return data.get();
    }
};

struct CopiedStrokes {
    Block<float> points, pressure;
    Block<std::uint8_t> verbs;
    size_t bytes() const { return 4 * (points.capacity + pressure.capacity) + verbs.capacity; }
};

const char* const COPIED_CAPSULE = "orvel.strokes";

// Objects kept for reuse, taken and given back with the GIL held: at most
// `most` of them, holding at most `budget` bytes (each counted by sizeOf as it
// was given back, which stays so while it is kept).
template <typename T, size_t (*sizeOf)(const T&)>
class KeptPool {
public:
    KeptPool(size_t most, size_t budget) : most_(most), budget_(budget) { kept_.reserve(most); }
    std::unique_ptr<T> take() {
        if (kept_.empty()) return std::make_unique<T>();
        std::unique_ptr<T> p = std::move(kept_.back());
        kept_.pop_back();
        bytes_ -= sizeOf(*p);
        return p;
    }
    void giveBack(std::unique_ptr<T> p) {
        if (p && kept_.size() < most_ && bytes_ + sizeOf(*p) <= budget_) {
            bytes_ += sizeOf(*p);
            kept_.push_back(std::move(p));  // within the reserved room
        }
    }

private:
    std::vector<std::unique_ptr<T>> kept_;
    size_t bytes_ = 0;
    size_t most_, budget_;
};

// Copied stroke blocks and parsers kept, each: how many, and the memory they may hold.
constexpr size_t KEPT_MOST = 16;
constexpr size_t KEPT_BYTES = size_t{256} << 20;

size_t blockBytes(const CopiedStrokes& b) { return b.bytes(); }

using FreeBlocks = KeptPool<CopiedStrokes, blockBytes>;

FreeBlocks& freeBlocks() {
    static auto* pool = new FreeBlocks(KEPT_MOST, KEPT_BYTES);  // outlives the interpreter's teardown
    return *pool;
}

std::unique_ptr<CopiedStrokes> takeBlock() { return freeBlocks().take(); }
void giveBackBlock(std::unique_ptr<CopiedStrokes> b) { freeBlocks().giveBack(std::move(b)); }

void destroyCopied(PyObject* capsule) {
    giveBackBlock(std::unique_ptr<CopiedStrokes>(
        static_cast<CopiedStrokes*>(PyCapsule_GetPointer(capsule, COPIED_CAPSULE))));
}

// A document of this many bytes of stroke data or more keeps its parser rather
// than a copy of its strokes: the copy would then cost more time than the
// parser's own memory (about 20 KB) that a kept document holds is worth.
constexpr size_t OWN_PARSER_BYTES = size_t{256} << 10;

// A parser whose pools the stroke arrays of one document look into: taken
// from a pool for the read, owned by a capsule the arrays keep alive, and
// given back when the last of them goes. Nothing else gives it input in the
// meantime, so the pools the arrays show stay the document's own (and, for a
// read that copies, the arrays' to write into) without copying them.
struct PooledParser {
    ParserOwner parser;
    size_t held = 0;  // about what its pools hold for its last document
};

const char* const POOLED_CAPSULE = "orvel.document_pools";

size_t parserBytes(const PooledParser& p) { return p.held; }

using FreeParsers = KeptPool<PooledParser, parserBytes>;

FreeParsers& freeParsers() {
    static auto* pool = new FreeParsers(KEPT_MOST, KEPT_BYTES);  // outlives the interpreter's teardown
    return *pool;
}

std::unique_ptr<PooledParser> takeParser() { return freeParsers().take(); }
void giveBackParser(std::unique_ptr<PooledParser> p) { freeParsers().giveBack(std::move(p)); }

void destroyPooled(PyObject* capsule) {
    giveBackParser(std::unique_ptr<PooledParser>(
        static_cast<PooledParser*>(PyCapsule_GetPointer(capsule, POOLED_CAPSULE))));
}

// The bytes of stroke data the events point to.
size_t strokeBytes(const std::vector<Event>& events) {
    size_t n = 0;
    for (const Event& e : events) {
        if (e.isStroke) {
            n += 4 * static_cast<size_t>(e.stroke.nPointValues > 0 ? e.stroke.nPointValues : 0) +
                 4 * static_cast<size_t>(e.stroke.nPressure > 0 ? e.stroke.nPressure : 0) +
                 static_cast<size_t>(e.stroke.nVerbs > 0 ? e.stroke.nVerbs : 0);
        }
    }
    return n;
}

// What a read on the calling thread keeps grown for the next one: the events
// and their bytes. A read that starts while another on the same thread is
// building its tree (from a finaliser) makes its own.
struct Scratch {
    std::vector<Event> events;
    std::vector<std::uint8_t> arena;
    bool busy = false;
};

class ScratchUse {
public:
    ScratchUse() {
        thread_local Scratch kept;
        if (!kept.busy) {
            scratch_ = &kept;
            kept.busy = true;
        } else {
            own_ = std::make_unique<Scratch>();
            scratch_ = own_.get();
        }
        scratch_->events.clear();
        scratch_->arena.clear();
    }
    ~ScratchUse() {
        if (!own_) scratch_->busy = false;
    }
    ScratchUse(const ScratchUse&) = delete;
    ScratchUse& operator=(const ScratchUse&) = delete;
    Scratch& operator*() const { return *scratch_; }
    Scratch* operator->() const { return scratch_; }

private:
    Scratch* scratch_ = nullptr;
    std::unique_ptr<Scratch> own_;
};

// Copies every stroke's data and points the events at the copies.
void copyStrokes(std::vector<Event>& events, CopiedStrokes& out) {
    size_t points = 0, pressure = 0, verbs = 0;
    for (const Event& e : events) {
        if (e.isStroke) {
            points += static_cast<size_t>(e.stroke.nPointValues / 2) * 2;
            pressure += static_cast<size_t>(e.stroke.nPressure > 0 ? e.stroke.nPressure : 0);
            verbs += static_cast<size_t>(e.stroke.nVerbs > 0 ? e.stroke.nVerbs : 0);
        }
    }
    float* const outPoints = out.points.take(points);
    float* const outPressure = out.pressure.take(pressure);
    std::uint8_t* const outVerbs = out.verbs.take(verbs);
    size_t p = 0, r = 0, v = 0;
    for (Event& e : events) {
        if (!e.isStroke) {
            continue;
        }
        PathData& pd = e.stroke;
        size_t np = static_cast<size_t>(pd.nPointValues / 2) * 2;
        std::memcpy(outPoints + p, pd.pPoints, np * 4);
        pd.pPoints = outPoints + p;
        p += np;
        if (pd.nPressure > 0) {
            std::memcpy(outPressure + r, pd.pPressure, static_cast<size_t>(pd.nPressure) * 4);
            pd.pPressure = outPressure + r;
            r += static_cast<size_t>(pd.nPressure);
        }
        if (pd.nVerbs > 0) {
            std::memcpy(outVerbs + v, pd.pVerbs, static_cast<size_t>(pd.nVerbs));
            pd.pVerbs = outVerbs + v;
            v += static_cast<size_t>(pd.nVerbs);
        }
    }
}

}  // namespace

PyObject* readBody(PyObject* data, PyObject* images, PyObject* texts, bool copy) {
    return readBodyWith(nullptr, data, images, texts, copy);
}

PyObject* readBodyWith(ParserOwner* reused, PyObject* data, PyObject* images, PyObject* texts, bool copy) {
    BorrowedBytes doc, img, txt;
    if (!doc.take(data, "data") || !img.take(images, "images") || !txt.take(texts, "texts") ||
        !checkTextBytes(txt, "texts")) {
        return nullptr;
    }
    if (reused && !copy) {
        PyErr_SetString(PyExc_ValueError,
                        "a Reader gives copies only; use orvel.read(..., copy=False) for views");
        return nullptr;
    }
    ScratchUse scratch;
    std::vector<Event>& events = scratch->events;
    std::vector<std::uint8_t>& arena = scratch->arena;
    // A reused parser reads on, so its strokes are copied out, as are those of
    // a small document; otherwise the arrays look into the pools of a parser
    // of the document's own (views with copy=False).
    std::unique_ptr<PooledParser> pooled(reused ? nullptr : takeParser());
    ParserOwner* parser = reused ? reused : &pooled->parser;
    std::unique_ptr<CopiedStrokes> copied(reused || copy ? takeBlock() : nullptr);
    std::unique_ptr<CopiedStrokes> unused;
    int last = Orvel::ERROR;
    std::string lines;
    {
        ReleaseGilFor released(doc.size() + img.size() + txt.size());
        LineCapture capture;
        PullParser* p = parser->get();
        // The pools are copied: they are small beside the document, and the text
        // pool's units must be aligned whatever buffer they come from. (A reused
        // parser gets empty pools for a document without them.)
        static const unsigned char noBytes = 0;
        static const unsigned short noUnits = 0;
        p->setImageData(img.empty() ? &noBytes : img.data(), img.length(), true);
        if (txt.empty()) {
            p->setTextData(&noUnits, 0, true);
        }
        if (!txt.empty()) {
            std::vector<unsigned short> units(txt.size() / 2);
            std::memcpy(units.data(), txt.data(), txt.size());
            p->setTextData(units.data(), static_cast<int>(units.size()), true);
        }
        static const unsigned char empty = 0;
        p->setInput(doc.empty() ? &empty : doc.data(), doc.length(), false);
        if (p->getEventType() != Orvel::ERROR) {
            events.reserve(doc.size() / 64 + 16);
            last = collect(p, events, arena);
        }
        if (last == Orvel::ERROR) {
            lines = capture.diagnostics();
        } else {
            size_t held = strokeBytes(events);
            if (copied && !reused && held >= OWN_PARSER_BYTES) unused = std::move(copied);
            if (copied) {
                copyStrokes(events, *copied);
            } else {
                pooled->held = held;
            }
        }
    }
    if (unused) giveBackBlock(std::move(unused));
    // A parser whose strokes were copied out serves the next read at once.
    if (pooled && (copied || last == Orvel::ERROR)) giveBackParser(std::move(pooled));
    if (last == Orvel::ERROR) {
        FailedDocument failed;
        failed.bytes.assign(doc.data(), doc.data() + doc.size());
        failed.images.assign(img.data(), img.data() + img.size());
        failed.texts.resize(txt.size() / 2);
        if (!txt.empty()) {
            std::memcpy(failed.texts.data(), txt.data(), txt.size());
        }
        setDocumentError(lines, failed);
        return nullptr;
    }
    PyObject* owner = nullptr;
    if (copied) {
        owner = PyCapsule_New(copied.get(), COPIED_CAPSULE, destroyCopied);
        if (owner) {
            copied.release();
        }
    } else {
        owner = PyCapsule_New(pooled.get(), POOLED_CAPSULE, destroyPooled);
        if (owner) {
            pooled.release();
        }
    }
    if (!owner) {
        return nullptr;
    }
    // The nodes hold no cycles: the collector need not walk the growing tree
    // while it is built.
    int collecting = PyGC_Disable();
    PyObject* body = PyList_New(0);
    bool ok = body != nullptr;
    if (ok) {
        TreeBuilder builder(body, owner, copy);
        Orvel::ChannelGroup group;
        for (size_t i = 0; ok && i < events.size(); ++i) {
            size_t end = channelGroupEnd(events, i, group);
            if (end != 0) {
                // The group is transparent: its stroke stands in its place.
                ok = builder.addGroup(events[i + 1], group);
                i = end;
            } else {
                ok = builder.add(events[i]);
            }
        }
    }
    ok = ok && assignScopes(body);
    if (collecting) {
        PyGC_Enable();
    }
    Py_XDECREF(owner);
    if (!ok) {
        Py_XDECREF(body);
        return nullptr;
    }
    return body;
}

}  // namespace orvel_python
