/*
 * Walks node trees with explicit stacks instead of recursion, so that deep nesting does not use up
 * the C stack. assignScopes works out, list by list, the transform and attributes in effect and
 * stores them on the strokes found there; child containers are pushed with that result as their
 * starting point. strokesUnder collects strokes without changing them, and keeps a position in
 * each open sequence because its result has to be in document order.
 */
#include "scope.h"

#include <vector>

#include "codec/affine.h"
#include "nodes.h"

namespace orvel_python {

namespace {

using orvel::Affine;

// One list still to be visited, with what its strokes inherit. The tuples and merged Attributes
// pointed to belong to the Made of the running call.
struct Scope {
    PyObject* list;        // borrowed
    Affine m;              // the transform of the enclosing container
    PyObject* transform;   // borrowed: its tuple, or null
    PyObject* attributes;  // borrowed: the enclosing Attributes in effect, or null
};

// False with no error set means this is not a six-element tuple, and the caller goes on looking
// for another transform. False with an error set means an element did not convert; the caller
// picks that up after its loop.
bool affineOf(PyObject* matrix, Affine& out) {
    if (!matrix || !PyTuple_Check(matrix) || PyTuple_GET_SIZE(matrix) != 6) {
        return false;
    }
    double v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = PyFloat_AsDouble(PyTuple_GET_ITEM(matrix, i));
    }
    out = {v[0], v[1], v[2], v[3], v[4], v[5]};
    return !PyErr_Occurred();
}

PyObject* tupleOf(const Affine& m) { return Py_BuildValue("(dddddd)", m.a, m.b, m.c, m.d, m.e, m.f); }

// Keeps the objects made for the scopes until every stroke holds its own reference.
class Made {
public:
    ~Made() {
        for (PyObject* o : objects_) {
            Py_DECREF(o);
        }
    }
    // Takes over the caller's reference. Null passes through unstored, so a failed creation can be
    // wrapped directly and tested on the result.
    PyObject* keep(PyObject* o) {
        if (o) {
            objects_.push_back(o);
        }
        return o;
    }

private:
    std::vector<PyObject*> objects_;
};

void assign(PyObject* stroke, int field, PyObject* value) {
    PyObject* v = value ? value : Py_None;
    Py_INCREF(v);
    setField(stroke, field, v);
}

}  // namespace

bool assignScopes(PyObject* body) {
    Made made;
    std::vector<Scope> pending{{body, Affine{}, nullptr, nullptr}};
    while (!pending.empty()) {
        Scope outer = pending.back();
        pending.pop_back();
        Py_ssize_t n = PyList_GET_SIZE(outer.list);
        Scope inner = outer;
        bool haveTransform = false;
        PyObject* intValue = outer.attributes ? getField(outer.attributes, f::INT) : nullptr;
        PyObject* fraction = outer.attributes ? getField(outer.attributes, f::FRACTION) : nullptr;
        bool haveAttributes = false;
        // The whole list is scanned before any stroke is assigned, so a record that stands after a
        // stroke still applies to it.
        for (Py_ssize_t i = 0; i < n; ++i) {
            PyObject* o = PyList_GET_ITEM(outer.list, i);
            Affine t;
            if (!haveTransform && isNode(o, Kind::Transform) && affineOf(getField(o, f::MATRIX), t)) {
                haveTransform = true;
                inner.m = outer.m.after(t);
                inner.transform = made.keep(tupleOf(inner.m));
                if (!inner.transform) {
                    return false;
                }
            } else if (isNode(o, Kind::Attributes)) {
                haveAttributes = true;
                PyObject* iv = getField(o, f::INT);
                PyObject* fv = getField(o, f::FRACTION);
                // With 5 inherited, records giving 7 and then None leave 7: a later None does not
                // undo an earlier value.
                intValue = iv && iv != Py_None ? iv : intValue;
                fraction = fv && fv != Py_None ? fv : fraction;
            }
        }
        if (PyErr_Occurred()) {
            return false;
        }
        if (haveAttributes) {
            // The merged values go into a new node, shared by the strokes of this scope, so the
            // records in the tree keep just what they gave.
            PyObject* a = made.keep(newNode(Kind::Attributes));
            if (!a) {
                return false;
            }
            setField(a, f::TAG, PyLong_FromLong(48));
            Py_XINCREF(intValue);
            setField(a, f::INT, intValue);
            Py_XINCREF(fraction);
            setField(a, f::FRACTION, fraction);
            inner.attributes = a;
        }
        for (Py_ssize_t i = 0; i < n; ++i) {
            PyObject* o = PyList_GET_ITEM(outer.list, i);
            if (isNode(o, Kind::Stroke)) {
                assign(o, f::TRANSFORM, inner.transform);
                assign(o, f::ATTRIBUTES, inner.attributes);
            } else if (isNode(o, Kind::Container)) {
                PyObject* children = getField(o, f::CHILDREN);
                if (children && PyList_Check(children)) {
                    Scope s = inner;
                    s.list = children;
                    // The order of visits does not matter here, since each entry carries its own
                    // inherited state.
                    pending.push_back(s);
                }
            }
        }
    }
    return true;
}

// Deeper than any document that reads (or a container among its own children).
constexpr size_t MAX_STROKE_NESTING = 100001;

PyObject* strokesUnder(PyObject* nodes) {
    PyObject* out = PyList_New(0);
    PyObject* first = out ? PySequence_Fast(nodes, "expected a sequence of nodes") : nullptr;
    if (!first) {
        Py_XDECREF(out);
        return nullptr;
    }
    struct Frame {
        PyObject* fast;
        Py_ssize_t next;
    };
    std::vector<Frame> frames{{first, 0}};
    bool ok = true;
    while (ok && !frames.empty()) {
        Frame& fr = frames.back();
        if (fr.next >= PySequence_Fast_GET_SIZE(fr.fast)) {
            Py_DECREF(fr.fast);
            frames.pop_back();
            continue;
        }
        // The position moves on before a child frame is pushed: push_back may move the vector and
        // leave fr dangling.
        PyObject* o = PySequence_Fast_GET_ITEM(fr.fast, fr.next++);
        if (isNode(o, Kind::Stroke)) {
            ok = PyList_Append(out, o) == 0;
        } else if (isNode(o, Kind::Container)) {
            PyObject* children = getField(o, f::CHILDREN);
            PyObject* fast = children ? PySequence_Fast(children, "") : nullptr;
            if (!fast) {
                // Children that are not a sequence count as none, so the error is dropped and the
                // walk goes on.
                PyErr_Clear();
            } else if (frames.size() > MAX_STROKE_NESTING) {
                Py_DECREF(fast);
                PyErr_SetString(
                    PyExc_ValueError,
                    "containers nest deeper than a document can (100000 levels), or one holds itself");
                ok = false;
            } else {
                frames.push_back({fast, 0});
            }
        }
    }
    // Frames are left here only after a failure; each still owns its sequence.
    for (Frame& fr : frames) {
        Py_DECREF(fr.fast);
    }
    if (!ok) {
        Py_DECREF(out);
        return nullptr;
    }
    return out;
}

}  // namespace orvel_python
