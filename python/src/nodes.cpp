/*
 * Builds the C types behind the document nodes, and creates, checks and accesses their instances.
 * An instance is a Python object header followed by a run of object pointers, one per field, which
 * the accessors index directly and the garbage collector walks. addNodeTypes makes a type for each
 * row of the kinds table and has to run first; registration then sets a Python subclass beside a
 * type, and newNode allocates that subclass, or the base type while there is none. The registry is
 * static and has no lock, so callers must hold the GIL.
 */
#include "nodes.h"

#include <structmember.h>

#include <array>
#include <cstddef>
#include <cstring>
#include <vector>

namespace orvel_python {

namespace {

// One row of the table of kinds. A field's position is its slot number and must agree with the
// constants of namespace f in nodes.h: "points" is second in the stroke row, so f::POINTS is 1.
struct KindFields {
    const char* typeName;
    std::vector<const char*> fields;
    // A kind that is a variety of another has that kind's fields and type as its base.
    const Kind* base = nullptr;
};

// Bare points are strokes without pressure or verbs: the same fields.
constexpr Kind STROKE_KIND = Kind::Stroke;

// Rows are indexed by Kind, so they keep the enum's order. A kind with a base must also come after
// that base, as Points comes after Stroke, because addNodeTypes looks up the base's finished type.
const std::array<KindFields, static_cast<size_t>(Kind::COUNT)>& kinds() {
    static const std::array<KindFields, static_cast<size_t>(Kind::COUNT)> all = {{
        {"orvel._orvel._ContainerBase", {"tag", "children"}},
        {"orvel._orvel._StrokeBase",
         {"tag", "points", "pressure", "verbs", "attributes", "transform", "channels"}},
        {"orvel._orvel._ValueBase", {"tag", "value"}},
        {"orvel._orvel._RectBase", {"tag", "rect"}},
        {"orvel._orvel._TransformBase", {"tag", "matrix"}},
        {"orvel._orvel._AttributesBase", {"tag", "int", "fraction"}},
        {"orvel._orvel._ImageBase", {"tag", "data"}},
        {"orvel._orvel._TextBase", {"tag", "data"}},
        {"orvel._orvel._PointsBase", {}, &STROKE_KIND},
        {"orvel._orvel._EventBase", {"event", "tag", "value_type", "value"}},
    }};
    return all;
}

// The types live as long as the module (they are module attributes too).
struct Registry {
    // Each non-null entry in these two arrays owns a reference. An entry of classes stays null
    // until a class is registered for that kind.
    std::array<PyTypeObject*, static_cast<size_t>(Kind::COUNT)> bases{};
    std::array<PyTypeObject*, static_cast<size_t>(Kind::COUNT)> classes{};
};

Registry& registry() {
    static Registry r;
    return r;
}

// The first field lies right after the object header, the same layout that makeType gives to the
// member offsets. With a 16-byte header and 8-byte pointers, field 2 is at byte 32.
PyObject** slots(PyObject* o) {
    return reinterpret_cast<PyObject**>(reinterpret_cast<char*>(o) + sizeof(PyObject));
}

void nodeDealloc(PyObject* self);

// The fields are those of the node's C base type (the nearest type with this
// module's deallocator), whatever a Python subclass adds after them.
Py_ssize_t baseFieldCount(PyObject* o) {
    PyTypeObject* t = Py_TYPE(o);
    while (t->tp_dealloc != nodeDealloc && t->tp_base) {
        t = t->tp_base;
    }
    // For a stroke with a 16-byte header and 8-byte pointers, (72 - 16) / 8 gives 7 fields. A
    // Points type has the same size and so the same count.
    return (t->tp_basicsize - static_cast<Py_ssize_t>(sizeof(PyObject))) /
           static_cast<Py_ssize_t>(sizeof(PyObject*));
}

int nodeTraverse(PyObject* self, visitproc visit, void* arg) {
    Py_ssize_t n = baseFieldCount(self);
    PyObject** s = slots(self);
    for (Py_ssize_t i = 0; i < n; ++i) {
        Py_VISIT(s[i]);
    }
    // An instance of a heap type owns a reference to its type. The collector has to see it, or a
    // cycle that runs through the class would never be freed.
    Py_VISIT(Py_TYPE(self));
    return 0;
}

int nodeClear(PyObject* self) {
    Py_ssize_t n = baseFieldCount(self);
    PyObject** s = slots(self);
    for (Py_ssize_t i = 0; i < n; ++i) {
        // Py_CLEAR empties the slot before it releases the value, because the release can run
        // Python code that reaches this node again. Null slots are skipped, so clearing twice does
        // no harm.
        Py_CLEAR(s[i]);
    }
    return 0;
}

// The order matters. The type is read while the object still exists, the object leaves the
// collector's list before its fields are torn down, and the reference to the type goes last
// because tp_free is reached through it.
void nodeDealloc(PyObject* self) {
    PyTypeObject* type = Py_TYPE(self);
    PyObject_GC_UnTrack(self);
    nodeClear(self);
    type->tp_free(self);
    Py_DECREF(type);
}

PyTypeObject* makeType(const KindFields& kind, PyTypeObject* base) {
    // The member table and the type description must outlive the type: they are kept for
    // the life of the process with the type itself. A kind with a base adds no
    // fields and inherits its members.
    auto* members = new std::vector<PyMemberDef>();
    for (size_t i = 0; i < kind.fields.size(); ++i) {
        // T_OBJECT reads a null slot as None, so a new node needs no filling before Python looks
        // at it. The zero flags leave the attribute writable.
        members->push_back({const_cast<char*>(kind.fields[i]), T_OBJECT,
                            static_cast<Py_ssize_t>(sizeof(PyObject) + i * sizeof(PyObject*)), 0, nullptr});
    }
    // The zero entry ends the table. It is pushed before data() is taken below, since a growing
    // vector moves its storage.
    members->push_back({nullptr, 0, 0, 0, nullptr});
    auto* typeSlots = new std::vector<PyType_Slot>{
        {Py_tp_dealloc, reinterpret_cast<void*>(nodeDealloc)},
        {Py_tp_traverse, reinterpret_cast<void*>(nodeTraverse)},
        {Py_tp_clear, reinterpret_cast<void*>(nodeClear)},
    };
    if (!base) {
        typeSlots->push_back({Py_tp_members, members->data()});
    }
    typeSlots->push_back({0, nullptr});
    // A kind with a base takes the base's exact size, so the same field numbers work on both
    // types.
    int size = base ? static_cast<int>(base->tp_basicsize)
                    : static_cast<int>(sizeof(PyObject) + kind.fields.size() * sizeof(PyObject*));
    auto* description =
        new PyType_Spec{kind.typeName, size, 0, Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE | Py_TPFLAGS_HAVE_GC,
                        typeSlots->data()};
    if (!base) {
        return reinterpret_cast<PyTypeObject*>(PyType_FromSpec(description));
    }
    PyObject* bases = PyTuple_Pack(1, reinterpret_cast<PyObject*>(base));
    if (!bases) {
        return nullptr;
    }
    PyObject* t = PyType_FromSpecWithBases(description, bases);
    Py_DECREF(bases);
    return reinterpret_cast<PyTypeObject*>(t);
}

}  // namespace

bool addNodeTypes(PyObject* module) {
    Registry& r = registry();
    for (size_t k = 0; k < kinds().size(); ++k) {
        const Kind* base = kinds()[k].base;
        PyTypeObject* t = makeType(kinds()[k], base ? r.bases[static_cast<size_t>(*base)] : nullptr);
        if (!t) {
            return false;
        }
        // The registry keeps the reference that makeType returned; the module gets one of its own
        // below.
        r.bases[k] = t;
        const char* dot = std::strrchr(kinds()[k].typeName, '.');
        Py_INCREF(t);
        // PyModule_AddObject takes over the reference only when it succeeds, so the failure path
        // has to drop it. The name passed is what follows the last dot, such as _StrokeBase.
        if (PyModule_AddObject(module, dot + 1, reinterpret_cast<PyObject*>(t)) < 0) {
            Py_DECREF(t);
            return false;
        }
    }
    return true;
}

bool registerNodeClass(Kind kind, PyObject* cls) {
    size_t k = static_cast<size_t>(kind);
    if (!PyType_Check(cls) || !PyType_IsSubtype(reinterpret_cast<PyTypeObject*>(cls), registry().bases[k])) {
        PyErr_SetString(PyExc_TypeError, "not a subclass of the node's base type");
        return false;
    }
    PyTypeObject* t = reinterpret_cast<PyTypeObject*>(cls);
    // Instances must be exactly as large as those of the base. With 8-byte pointers a value node
    // takes 32 bytes, and a subclass that adds one slot would take 40 and is refused.
    if (t->tp_basicsize != registry().bases[k]->tp_basicsize) {
        PyErr_SetString(PyExc_TypeError, "node classes must declare __slots__ = ()");
        return false;
    }
    // The new reference is taken before the old one is dropped, so registering the same class
    // again cannot free it.
    Py_INCREF(cls);
    Py_XDECREF(reinterpret_cast<PyObject*>(registry().classes[k]));
    registry().classes[k] = t;
    return true;
}

namespace {

PyObject*& channelType() {
    static PyObject* cls = nullptr;  // lives as long as the module
    return cls;
}

}  // namespace

// Takes any class object; unlike registerNodeClass it asks for no base type or size. A later call
// replaces the earlier class.
bool registerChannelClass(PyObject* cls) {
    if (!PyType_Check(cls)) {
        PyErr_SetString(PyExc_TypeError, "not a class");
        return false;
    }
    Py_INCREF(cls);
    Py_XDECREF(channelType());
    channelType() = cls;
    return true;
}

// A borrowed reference: the caller must not release it.
PyObject* channelClass() { return channelType(); }

PyTypeObject* nodeBase(Kind kind) { return registry().bases[static_cast<size_t>(kind)]; }

PyObject* newNode(Kind kind) {
    size_t k = static_cast<size_t>(kind);
    PyTypeObject* t = registry().classes[k] ? registry().classes[k] : registry().bases[k];
    // tp_alloc zeroes the fields and takes the reference to the type that nodeDealloc later drops.
    // Neither __new__ nor __init__ runs, so the caller has to set whatever fields the node needs.
    return t->tp_alloc(t, 0);
}

// Returns a borrowed reference, null for a field never set. Neither the node's type nor the index
// is checked, so callers test with isNode first or know the kind.
PyObject* getField(PyObject* node, int index) { return slots(node)[index]; }

void setField(PyObject* node, int index, PyObject* value) {
    PyObject* old = slots(node)[index];
    slots(node)[index] = value;
    // Released last: dropping the old value can run Python code that reads this node, and it must
    // find the new value in place.
    Py_XDECREF(old);
}

bool isNode(PyObject* o, Kind kind) { return PyObject_TypeCheck(o, nodeBase(kind)) != 0; }

// The second test is needed because the Points type derives from the Stroke type, so bare points
// pass the first one too.
bool isPathStroke(PyObject* o) { return isNode(o, Kind::Stroke) && !isNode(o, Kind::Points); }

}  // namespace orvel_python
