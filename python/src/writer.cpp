/*
 * Turns a node tree into the three byte strings of a document: main data, image data and text
 * data. writeNodes walks the tree with a stack of open containers, starting and ending their tags,
 * and checks each node against its tag before it reaches the serializer. Strokes go out straight
 * from their arrays, while other leaves are first filled into an ot::Item and replayed. Nodes with
 * channels are wrapped in a group of their own. A Path follows the walk so that an error can name
 * its node, and the first error ends the walk without a result.
 */
#include "writer.h"

#include <Orvel.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "arrays.h"
#include "buffers.h"
#include "channel_nodes.h"
#include "nodes.h"

namespace orvel_python {

namespace {

// Fractions are stored in 16 bits as steps of 1/256, so the largest is 65535 / 256 = 255.99609375.
constexpr double FRACTION_LIMIT = 256.0;
constexpr int TAG_SHAPE = 56;
// The parser reads containers nested up to this many levels; a deeper document
// (or a container among its own children) is refused before anything is written.
constexpr size_t MAX_NESTING = 100000;
constexpr int TAG_CANDIDATE = 72;

bool between(int t, int lo, int hi) { return t >= lo && t <= hi; }
bool isIntTag(int t) { return t == 9 || t == 63 || t == 75 || between(t, 96, 111); }
bool isFloatTag(int t) { return t == 62 || t == 64 || t == 65 || t == 76 || between(t, 112, 126); }
bool isImageTag(int t) { return t == 55 || t == 69 || t == 77; }
bool isTextTag(int t) { return t == 53 || t == 70 || t == 78; }
// The int, float and bytes sets do not overlap, so the order in which valueItem tests them does
// not matter. Tag 127 is in none of them and is refused as a value.
bool isBytesTag(int t) { return t == 66 || t == 73 || t == 74 || t >= 128 || isImageTag(t) || isTextTag(t); }
// The gaps in these ranges belong to leaves: 48 is attributes, 49 a transform, 50 bare points, 53
// a text, 54 a rectangle and 55 an image.
bool isContainerTag(int t) {
    return between(t, 10, 47) || t == 51 || t == 52 || between(t, 56, 61) || t == 71 || t == 72 ||
           between(t, 86, 95);
}

// The node path of an error, "body[3].children[1]".
struct Path {
    std::vector<std::pair<bool, Py_ssize_t>> steps;  // (in children, index)
    std::string text() const {
        std::string s = "body";
        for (size_t i = 0; i < steps.size(); ++i) {
            s += (i ? ".children[" : "[") + std::to_string(steps[i].second) + "]";
        }
        return s;
    }
};

// Returns false in every case, so that a check can set its error and leave in one statement.
bool fail(PyObject* type, const Path& path, const std::string& message) {
    PyErr_Format(type, "%s: %s", path.text().c_str(), message.c_str());
    return false;
}

// Sets tag only on success. Callers rely on the 0 to 255 range when they test the tag against the
// sets above.
bool tagOf(PyObject* node, const Path& path, int& tag) {
    PyObject* t = getField(node, f::TAG);
    if (!t || !PyLong_Check(t)) {
        return fail(PyExc_TypeError, path, "the tag must be an int");
    }
    long v = PyLong_AsLong(t);
    if (v == -1 && PyErr_Occurred()) {
        PyErr_Clear();
        // An int too large for a long is treated as -1, so it fails the range check below and gets
        // the same kind of error.
        v = -1;
    }
    if (v < 0 || v > 255) {
        return fail(PyExc_ValueError, path, "tag " + std::to_string(v) + " is outside 0 to 255");
    }
    tag = static_cast<int>(v);
    return true;
}

bool wrongTag(const Path& path, int tag, const char* what) {
    return fail(PyExc_ValueError, path, "tag " + std::to_string(tag) + " does not take " + what);
}

// A real number (int or float, not bool).
bool realOf(PyObject* o, const Path& path, const char* what, double& v) {
    // bool is a subclass of int in Python, so it has to be ruled out by itself. PyNumber_Check
    // lets in other number types that can convert to float.
    if (!o || PyBool_Check(o) || !(PyFloat_Check(o) || PyLong_Check(o) || PyNumber_Check(o)) ||
        PyComplex_Check(o)) {
        return fail(PyExc_TypeError, path, std::string(what) + " must be a real number");
    }
    v = PyFloat_AsDouble(o);
    // -1.0 is also a valid value, so it means failure only together with a pending error.
    if (v == -1.0 && PyErr_Occurred()) {
        PyErr_Clear();
        return fail(PyExc_TypeError, path, std::string(what) + " must be a real number");
    }
    return true;
}

bool intOf(PyObject* o, const Path& path, const char* what, long long lo, long long hi, long long& v) {
    if (!o || !PyLong_Check(o)) {
        return fail(PyExc_TypeError, path, std::string(what) + " must be an int");
    }
    int overflow = 0;
    // A value beyond long long sets overflow and no Python error, so nothing has to be cleared
    // before the range error is raised.
    v = PyLong_AsLongLongAndOverflow(o, &overflow);
    if (overflow || v < lo || v > hi) {
        return fail(PyExc_ValueError, path,
                    std::string(what) + " is outside " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    return true;
}

// Reads exactly count numbers, or altCount of them where that is not 0, each from lo up to but not
// including hiExcl. The contents of out are of use only when this returns true.
bool floatsOf(PyObject* seq, const Path& path, const char* what, size_t count, size_t altCount, double lo,
              double hiExcl, std::vector<double>& out) {
    PyObject* fast = seq ? PySequence_Fast(seq, "") : nullptr;
    if (!fast) {
        PyErr_Clear();
        return fail(PyExc_TypeError, path, std::string(what) + " must be a sequence of numbers");
    }
    Py_ssize_t n = PySequence_Fast_GET_SIZE(fast);
    bool ok = static_cast<size_t>(n) == count || (altCount && static_cast<size_t>(n) == altCount);
    if (!ok) {
        Py_DECREF(fast);
        return fail(
            PyExc_ValueError, path,
            std::string(what) + " needs " + std::to_string(count) + " numbers, got " + std::to_string(n));
    }
    out.clear();
    for (Py_ssize_t i = 0; i < n && ok; ++i) {
        double v = 0;
        ok = realOf(PySequence_Fast_GET_ITEM(fast, i), path, what, v);
        // Written as a negated test so that NaN, for which both comparisons are false, is refused
        // too.
        if (ok && !(v >= lo && v < hiExcl)) {
            ok = fail(PyExc_ValueError, path, std::string(what) + " holds a value outside its range");
        }
        out.push_back(v);
    }
    Py_DECREF(fast);
    return ok;
}

// Copies the data, so out does not depend on the Python object after the return. Whatever error
// the borrowing raised is replaced by one that names the node.
bool bytesOf(PyObject* o, const Path& path, const char* what, std::vector<uint8_t>& out) {
    BorrowedBytes b;
    if (!o || o == Py_None || !b.take(o, what)) {
        PyErr_Clear();
        return fail(PyExc_TypeError, path, std::string(what) + " must be bytes");
    }
    out.assign(b.data(), b.data() + b.size());
    return true;
}

// Puts the node's path in front of the message of the error just set.
bool prefixed(const Path& path) {
    PyObject *type, *value, *trace;
    // Fetching clears the pending error and hands over three references, which are released below.
    // The exception type is kept, so a ValueError stays a ValueError.
    PyErr_Fetch(&type, &value, &trace);
    PyObject* text = value ? PyObject_Str(value) : nullptr;
    // The dot joins the path to a message that starts with a field name: "pressure: 3 values for 4
    // points" under body[2] becomes "body[2].pressure: 3 values for 4 points".
    PyErr_Format(type ? type : PyExc_ValueError, "%s.%U", path.text().c_str(), text ? text : Py_None);
    Py_XDECREF(text);
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(trace);
    return false;
}

// Writes a stroke straight from its arrays.
bool writeStroke(Serializer* s, PyObject* node, int tag, const Path& path) {
    if (tag != Orvel::TAG_TRACK && tag != Orvel::TAG_OUTLINE) {
        return wrongTag(path, tag, "a stroke (tracks are 84, outlines 83)");
    }
    Run<float> points;
    if (!pointRun(getField(node, f::POINTS), points, "points")) {
        return prefixed(path);
    }
    // The count is of floats, two for each point. Nothing is copied: pd points into the arrays,
    // which is why the runs are declared at function level and outlive the branches that fill
    // them.
    PathData pd{points.data, static_cast<int>(points.count), nullptr, 0, nullptr, 0, 0};
    Run<float> pressure;
    Run<std::uint8_t> verbs;
    if (tag == Orvel::TAG_TRACK) {
        if (!floatRun(getField(node, f::PRESSURE), pressure, "pressure", MAX_PRESSURE)) {
            return prefixed(path);
        }
        // One pressure value per point: another count would be written and
        // read back as it is, pairing values with the wrong points.
        if (pressure.count * 2 != points.count) {
            PyErr_Format(PyExc_ValueError, "pressure: %zu values for %zu points (a track has one per point)",
                         static_cast<size_t>(pressure.count), static_cast<size_t>(points.count / 2));
            return prefixed(path);
        }
        pd.pPressure = pressure.data;
        pd.nPressure = static_cast<int>(pressure.count);
    } else {
        if (!byteRun(getField(node, f::VERBS), verbs, "verbs")) {
            return prefixed(path);
        }
        pd.pVerbs = verbs.data;
        pd.nVerbs = static_cast<int>(verbs.count);
    }
    Orvel::writePathData(s, tag, &pd);
    return true;
}

// Fills the item from a plain value, with the tag alone deciding whether it must be an int, a real
// number or bytes.
bool valueItem(PyObject* node, int tag, const Path& path, ot::Item& it) {
    PyObject* v = getField(node, f::VALUE);
    if (isIntTag(tag)) {
        long long x = 0;
        // Both signed and unsigned 32-bit values are taken, and they share their bits: 4294967295
        // is stored as -1, just as -1 itself is.
        if (!intOf(v, path, "the value", INT_MIN, UINT_MAX, x)) {
            return false;
        }
        it.kind = ot::IK::Int;
        it.i = static_cast<int32_t>(static_cast<uint32_t>(x));
        return true;
    }
    if (isFloatTag(tag)) {
        double x = 0;
        if (!realOf(v, path, "the value", x)) {
            return false;
        }
        float fl = static_cast<float>(x);
        // 1e39 is finite as a double but becomes infinite as a float, so it is refused. An
        // infinity that was given as such passes.
        if (std::isfinite(x) && !std::isfinite(fl)) {
            return fail(PyExc_ValueError, path, "the value is beyond the float range");
        }
        it.kind = ot::IK::Float;
        std::memcpy(&it.fbits, &fl, 4);
        return true;
    }
    if (isBytesTag(tag)) {
        it.kind = ot::IK::Bytes;
        return bytesOf(v, path, "the value", it.bytes);
    }
    return wrongTag(path, tag, "a value");
}

// The flags tell which values are present: 1 for the integer, 2 for the fraction. They are added
// bit by bit, so the item must come in with none set.
bool attributesItem(PyObject* node, int tag, const Path& path, ot::Item& it) {
    if (tag != 48) {
        return wrongTag(path, tag, "draw attributes (48)");
    }
    it.kind = ot::IK::DrawAttr;
    PyObject* iv = getField(node, f::INT);
    PyObject* fv = getField(node, f::FRACTION);
    if (iv && iv != Py_None) {
        long long x = 0;
        if (!intOf(iv, path, "the integer attribute", INT_MIN, INT_MAX, x)) {
            return false;
        }
        it.daFlags |= 1;
        it.daInt = static_cast<int32_t>(x);
    }
    if (fv && fv != Py_None) {
        double x = 0;
        if (!realOf(fv, path, "the fraction", x)) {
            return false;
        }
        // NaN fails this test as well, before the conversion to an integer.
        if (!(x >= 0.0 && x < FRACTION_LIMIT)) {
            return fail(PyExc_ValueError, path, "the fraction is outside 0 to 255.99609375");
        }
        it.daFlags |= 2;
        // Scaled to steps of 1/256 with the rest cut off: 1.5 gives 384, and 0.7 gives 179 from
        // 179.2.
        it.daFixed = static_cast<uint16_t>(
            static_cast<int32_t>(static_cast<double>(static_cast<float>(x)) * 256.0) & 0xFFFF);
    }
    if (it.daFlags == 0) {
        return fail(PyExc_ValueError, path,
                    "draw attributes without a value are not read back by the parser");
    }
    return true;
}

// One node other than a container; false with a Python error.
bool leafItem(PyObject* node, const Path& path, bool top, ot::Item& it) {
    static const Kind leaves[] = {Kind::Value, Kind::Attributes, Kind::Rect,  Kind::Transform,
                                  Kind::Image, Kind::Text,       Kind::Points};
    // The kind is settled before any field is read, so an object that is not a node gets an error
    // naming its Python type.
    bool known = false;
    for (Kind k : leaves) {
        known = known || isNode(node, k);
    }
    if (!known) {
        return fail(PyExc_TypeError, path, std::string("not a document node: ") + Py_TYPE(node)->tp_name);
    }
    int tag = 0;
    if (!tagOf(node, path, tag)) {
        return false;
    }
    it.tag = tag;
    if (isPathStroke(node)) {
        if (top && tag == Orvel::TAG_OUTLINE) {
            return fail(PyExc_ValueError, path,
                        "an outline at the top level is not read back by the parser; put it in a container");
        }
        return fail(PyExc_TypeError, path, "a stroke is written from its arrays");
    }
    if (isNode(node, Kind::Value)) {
        return valueItem(node, tag, path, it);
    }
    if (isNode(node, Kind::Attributes)) {
        // Tested before the tag and values, so that attributes at the top level get the message
        // about their place.
        if (top) {
            return fail(
                PyExc_ValueError, path,
                "draw attributes at the top level are not read back by the parser; put them in a container");
        }
        return attributesItem(node, tag, path, it);
    }
    std::vector<double> v;
    if (isNode(node, Kind::Rect)) {
        if (tag != 54 && tag != 2) {
            return wrongTag(path, tag, "a rectangle (54 or 2)");
        }
        if (!floatsOf(getField(node, f::RECT), path, "the rectangle", 4, 0, 0.0, COORDINATE_LIMIT, v)) {
            return false;
        }
        it.kind = ot::IK::Rect;
        for (int k = 0; k < 4; ++k) {
            it.rect[k] = static_cast<float>(v[k]);
        }
        return true;
    }
    if (isNode(node, Kind::Transform)) {
        if (tag != 49) {
            return wrongTag(path, tag, "a transform (49)");
        }
        // Six or nine numbers are taken; of nine, the last three are checked like the others but
        // not stored.
        if (!floatsOf(getField(node, f::MATRIX), path, "the matrix", 6, 9, -HUGE_VAL, HUGE_VAL, v)) {
            return false;
        }
        it.kind = ot::IK::Transform;
        for (int k = 0; k < 6; ++k) {
            float fl = static_cast<float>(v[k]);
            // The item holds the bits of the float, so they are copied rather than converted to an
            // integer.
            std::memcpy(&it.xf[k], &fl, 4);
        }
        return true;
    }
    if (isNode(node, Kind::Image) || isNode(node, Kind::Text)) {
        bool image = isNode(node, Kind::Image);
        if (image ? !isImageTag(tag) : !isTextTag(tag)) {
            return wrongTag(path, tag, image ? "an image (69)" : "a text (70)");
        }
        it.kind = ot::IK::Bytes;
        // The serializer writes sources in their index form.
        it.tag = image ? 69 : 70;
        if (!bytesOf(getField(node, f::DATA), path, image ? "the image data" : "the text data", it.bytes)) {
            return false;
        }
        if (!image && it.bytes.empty()) {
            return fail(PyExc_ValueError, path, "an empty text: the serializer writes nothing for it");
        }
        return true;
    }
    if (isNode(node, Kind::Points)) {
        if (tag != 50 && tag != 67) {
            return wrongTag(path, tag, "bare points (50 or 67)");
        }
        Run<float> points;
        if (!pointRun(getField(node, f::POINTS), points, "points")) {
            return prefixed(path);
        }
        it.kind = ot::IK::Points;
        // Unlike a stroke's arrays, these points are copied into the item, which is replayed after
        // this run has gone out of scope.
        it.points.assign(points.data, points.data + points.count);
        return true;
    }
    return fail(PyExc_TypeError, path, std::string("not a document node: ") + Py_TYPE(node)->tp_name);
}

// The channel records of a stroke node; false with the error (named by the
// node's path) set.
bool strokeChannels(PyObject* node, const Path& path, std::vector<std::vector<std::uint8_t>>& out) {
    PyObject* channels = getField(node, f::CHANNELS);
    // The caller passes the same vector for one node after another. Records left from the last one
    // would put this node in a group as well.
    out.clear();
    if (!channels || channels == Py_None || (PyDict_Check(channels) && PyDict_Size(channels) == 0))
        return true;
    Run<float> points;
    // The points are needed for their number, against which the channels are turned into payloads:
    // 12 floats make 6 points.
    if (!pointRun(getField(node, f::POINTS), points, "points")) {
        return prefixed(path);
    }
    return channelPayloads(channels, static_cast<int>(points.count / 2), out) || prefixed(path);
}

// A stroke with channels is written inside a channel group: the stroke, then
// its channel records.
void openGroup(Serializer* s, const std::vector<std::vector<std::uint8_t>>& records) {
    // The start of the group hangs on the same test as its end in closeGroup, so records must not
    // change between the two calls.
    if (!records.empty()) s->startTag(Orvel::CHANNEL_GROUP_TAG);
}

void closeGroup(Serializer* s, const std::vector<std::vector<std::uint8_t>>& records) {
    if (records.empty()) return;
    for (const std::vector<std::uint8_t>& r : records) {
        s->writeBytes(Orvel::CHANNEL_RECORD_TAG, r.data(), static_cast<int>(r.size()));
    }
    s->endTag(Orvel::CHANNEL_GROUP_TAG);
}

// An open container, or the body, and the position of its next child.
struct Frame {
    PyObject* fast;  // owned: PySequence_Fast of the children
    Py_ssize_t next;
    int tag;  // the container's tag (-1 for the body)
};

// Gives the serializer back to the factory that made it, rather than using delete.
struct SerializerDeleter {
    void operator()(Serializer* s) const { Orvel::Factory::delSerializer(s); }
};

// The walk over the tree, iterative since documents nest up to 100000 levels.
bool writeNodes(Serializer* s, PyObject* body) {
    Path path;
    PyObject* fast = PySequence_Fast(body, "the document body must be a sequence of nodes");
    if (!fast) {
        return false;
    }
    std::vector<Frame> frames{{fast, 0, -1}};
    std::vector<std::vector<std::uint8_t>> records;
    bool ok = true;
    while (ok && !frames.empty()) {
        Frame& fr = frames.back();
        if (fr.next >= PySequence_Fast_GET_SIZE(fr.fast)) {
            if (fr.tag >= 0) {
                // Matches the startTag made when this frame was pushed. The body has tag -1 and so
                // ends no tag.
                s->endTag(fr.tag);
            }
            Py_DECREF(fr.fast);
            frames.pop_back();
            // A container without children never added a step of its own, so this removes the step
            // of the container itself. The next sibling then finds the path shorter than the stack
            // and adds a new one.
            if (!path.steps.empty()) {
                path.steps.pop_back();
            }
            continue;
        }
        PyObject* node = PySequence_Fast_GET_ITEM(fr.fast, fr.next);
        // A path shorter than the stack means that no step stands for this level yet; otherwise
        // the step of the previous sibling is moved on.
        if (path.steps.size() < frames.size()) {
            path.steps.push_back({frames.size() > 1, fr.next});
        } else {
            path.steps.back().second = fr.next;
        }
        // Has to come before frames.push_back below, which may move the frames and invalidate fr.
        ++fr.next;
        bool top = frames.size() == 1;
        if (isPathStroke(node)) {
            int tag = 0;
            // The channels are read before anything is written, because the group, if there is
            // one, must start ahead of the stroke.
            ok = tagOf(node, path, tag) && strokeChannels(node, path, records);
            // (In its channel group an outline is inside a container.)
            if (ok && top && tag == Orvel::TAG_OUTLINE && records.empty()) {
                ok =
                    fail(PyExc_ValueError, path,
                         "an outline at the top level is not read back by the parser; put it in a container");
            }
            if (ok) openGroup(s, records);
            // If this fails, an opened group stays open. That does no harm to a result, since the
            // walk ends and writeBodyWith returns none.
            ok = ok && writeStroke(s, node, tag, path);
            if (ok) closeGroup(s, records);
            continue;
        }
        if (!isNode(node, Kind::Container)) {
            // A new item for each node, so flags and bytes do not carry over from the last one.
            ot::Item it;
            // strokeChannels, which clears the records itself, runs only for bare points. Other
            // leaves need them emptied here.
            records.clear();
            ok = leafItem(node, path, top, it) &&
                 (!isNode(node, Kind::Points) || strokeChannels(node, path, records));
            if (ok) {
                openGroup(s, records);
                ot::replayItem(s, it);
                closeGroup(s, records);
            }
            continue;
        }
        int tag = 0;
        ok = tagOf(node, path, tag) && (isContainerTag(tag) || wrongTag(path, tag, "children"));
        // The serializer would take these, so the refusal has to be made here, while the level is
        // known.
        if (ok && top && (tag == TAG_SHAPE || tag == TAG_CANDIDATE)) {
            ok = fail(PyExc_ValueError, path,
                      "a shape (56) or candidate (72) at the top level is not read back by the parser; "
                      "put it in a container");
        }
        if (!ok) {
            break;
        }
        PyObject* children = getField(node, f::CHILDREN);
        PyObject* kids = children ? PySequence_Fast(children, "") : nullptr;
        if (!kids) {
            PyErr_Clear();
            ok = fail(PyExc_TypeError, path, "children must be a sequence of nodes");
            break;
        }
        // The body's frame counts too: with 100000 frames open, 99999 containers are open and one
        // more may start; with 100001 open, the next is refused. A container that holds itself
        // also ends up here instead of looping forever.
        if (frames.size() > MAX_NESTING) {
            Py_DECREF(kids);
            ok = fail(PyExc_ValueError, path,
                      "containers nest deeper than the parser reads (100000 levels), or one holds itself");
            break;
        }
        // Started only once the tag, children and depth have passed, and paired with the frame
        // that will end it.
        s->startTag(tag);
        frames.push_back({kids, 0, tag});
    }
    // After an error the open frames still own their sequences. After a full walk there are none
    // left.
    for (Frame& fr : frames) {
        Py_DECREF(fr.fast);
    }
    return ok;
}

}  // namespace

// The serializer lives for this one call. It can be deleted on return because the result holds
// copies of its buffers.
PyObject* writeBody(PyObject* body) {
    std::unique_ptr<Serializer, SerializerDeleter> s(Orvel::Factory::newSerializer(0));
    return writeBodyWith(s.get(), body);
}

// The serializer stays the caller's. After an error it is left in the middle of a document, which
// the reset at the start of the next call clears away.
PyObject* writeBodyWith(Serializer* reused, PyObject* body) {
    Serializer* s = reused;
    // A context's tables carry over to its next document: reset them, keeping
    // the grown buffers.
    s->reset();
    s->startDocument();
    if (!writeNodes(s, body)) {
        return nullptr;
    }
    // The document has to be ended before the sizes and buffers are read.
    s->endDocument();
    // The text size is counted in 16-bit units, so 5 units are 10 bytes in the result.
    int units = s->getTextDataSize();
    return Py_BuildValue(
        "(y#y#y#)", reinterpret_cast<const char*>(s->getData()), static_cast<Py_ssize_t>(s->getDataSize()),
        reinterpret_cast<const char*>(s->getImageData()), static_cast<Py_ssize_t>(s->getImageDataSize()),
        reinterpret_cast<const char*>(s->getTextData()), static_cast<Py_ssize_t>(units * 2));
}

}  // namespace orvel_python
