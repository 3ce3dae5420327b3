// The document nodes of the Python package as C types with one object field per
// attribute. orvel/_nodes.py derives the public classes from them (constructors,
// methods, repr) and registers those classes here, so that the reader creates
// instances of the public classes without running Python code per node.
#ifndef ORVEL_PYTHON_NODES_H
#define ORVEL_PYTHON_NODES_H

#include <Python.h>

namespace orvel_python {

enum class Kind { Container, Stroke, Value, Rect, Transform, Attributes, Image, Text, Points, Event, COUNT };

// Field numbers of each kind, in the order of its attribute names in nodes.cpp.
namespace f {
constexpr int TAG = 0;
constexpr int CHILDREN = 1;  // Container
constexpr int POINTS = 1, PRESSURE = 2, VERBS = 3, ATTRIBUTES = 4, TRANSFORM = 5,
              CHANNELS = 6;                                               // Stroke and Points
constexpr int VALUE = 1;                                                  // Value
constexpr int RECT = 1;                                                   // Rect
constexpr int MATRIX = 1;                                                 // Transform
constexpr int INT = 1, FRACTION = 2;                                      // Attributes
constexpr int DATA = 1;                                                   // Image, Text
constexpr int EVENT = 0, EVENT_TAG = 1, VALUE_TYPE = 2, EVENT_VALUE = 3;  // Event
}  // namespace f

// Adds the base types (_ContainerBase, ...) to the module. Returns false with a
// Python error set.
bool addNodeTypes(PyObject* module);

// Registers the public class of a kind (a subclass of its base type).
bool registerNodeClass(Kind kind, PyObject* cls);

// The class of a stroke's channels (orvel.Channel), registered by the package,
// and the class itself (null before).
bool registerChannelClass(PyObject* cls);
PyObject* channelClass();

// The base type of a kind, for type checks.
PyTypeObject* nodeBase(Kind kind);

// A new instance of the kind's public class with every field null (read as
// None), or null with a Python error set.
PyObject* newNode(Kind kind);

// The field slot; setting it steals the reference and releases the old value.
PyObject* getField(PyObject* node, int index);
void setField(PyObject* node, int index, PyObject* value);

// Points nodes are strokes too (isNode(o, Kind::Stroke) holds for them): bare
// points records, strokes without pressure or verbs.
bool isNode(PyObject* o, Kind kind);

// A track or an outline: a stroke that is written from its arrays with writePathData.
bool isPathStroke(PyObject* o);

}  // namespace orvel_python

#endif
