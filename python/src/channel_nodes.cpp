/*
 * Translates a stroke's channels between channel records and Python objects. Reading copies each
 * record's values into a numpy array and builds a channel object from it, stored in a dict under
 * the record's name. Writing walks such a dict, asks each object for its parts, checks them
 * against the stroke's point count and the record rules, and encodes one payload per channel. Both
 * directions stop at the first failure with a Python error set.
 */
#include "channel_nodes.h"

#include <cmath>

#include "arrays.h"
#include "channels/channel_record.h"
#include "nodes.h"

namespace orvel_python {

namespace {

// Kinds other than CHANNEL_INT32 are read as floats. The arrays must be copies, made by passing no
// owner, because the vectors end with this call.
PyObject* valuesOf(const Orvel::ChannelRecord& r) {
    std::vector<int32_t> ints;
    std::vector<float> floats;
    if (r.kind == Orvel::CHANNEL_INT32) {
        ints.resize(static_cast<size_t>(r.count));
        for (int i = 0; i < r.count; ++i) ints[static_cast<size_t>(i)] = r.intAt(i);
        return intArray(ints.data(), r.count);
    }
    floats.resize(static_cast<size_t>(r.count));
    for (int i = 0; i < r.count; ++i) floats[static_cast<size_t>(i)] = r.floatAt(i);
    return floatArray(floats.data(), r.count, nullptr);
}

// Returns false in every case, so callers can report and fail in one expression.
bool failFor(PyObject* type, const std::string& name, const std::string& message) {
    PyErr_Format(type, "channels[%s]: %s", name.c_str(), message.c_str());
    return false;
}

// The str as UTF-8, false with TypeError set when it is none.
bool textOf(PyObject* o, std::string& out) {
    // The length is taken along with the pointer, so a NUL inside the text does not cut it short.
    Py_ssize_t n = 0;
    const char* u = o && PyUnicode_Check(o) ? PyUnicode_AsUTF8AndSize(o, &n) : nullptr;
    if (!u) {
        if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "expected a str");
        return false;
    }
    out.assign(u, static_cast<size_t>(n));
    return true;
}

}  // namespace

PyObject* channelsOf(const Orvel::ChannelGroup& group) {
    PyObject* cls = channelClass();
    if (!cls) {
        PyErr_SetString(PyExc_RuntimeError, "orvel.Channel is not registered");
        return nullptr;
    }
    PyObject* out = PyDict_New();
    // Clearing out after a failure also ends the loop, through its condition, and makes the
    // function return null.
    for (int c = 0; out && c < group.channelCount(); ++c) {
        const Orvel::ChannelRecord& r = group.channelAt(c);
        PyObject* name = PyUnicode_DecodeUTF8(r.name, r.nameLength, "strict");
        PyObject* units = PyUnicode_DecodeUTF8(r.units, r.unitsLength, "strict");
        PyObject* values = valuesOf(r);
        PyObject* channel = name && units && values
                                ? PyObject_CallFunction(cls, "OOdL", values, units, r.scale, r.origin)
                                : nullptr;
        if (!channel || PyDict_SetItem(out, name, channel) < 0) {
            Py_CLEAR(out);
        }
        // Neither the call nor PyDict_SetItem takes over these references, so they are dropped on
        // success too. Some may be null after a failure.
        Py_XDECREF(channel);
        Py_XDECREF(values);
        Py_XDECREF(units);
        Py_XDECREF(name);
    }
    return out;
}

bool channelPayloads(PyObject* channels, int pointCount, std::vector<std::vector<std::uint8_t>>& out) {
    // After a failure out may still hold the payloads of earlier channels, so it is meant for use
    // only when true is returned.
    out.clear();
    if (!channels || channels == Py_None) return true;
    if (!PyDict_Check(channels)) {
        PyErr_SetString(PyExc_TypeError, "channels must be a dict of name -> orvel.Channel");
        return false;
    }
    if (PyDict_Size(channels) > Orvel::CHANNEL_MAX_COUNT) {
        PyErr_Format(PyExc_ValueError, "channels: more than %d on one stroke", Orvel::CHANNEL_MAX_COUNT);
        return false;
    }
    Py_ssize_t pos = 0;
    PyObject *key, *channel;
    // key and channel are borrowed from the dict and are not released. The dict must not gain or
    // lose entries during the walk, which includes the call to _record_parts.
    while (PyDict_Next(channels, &pos, &key, &channel)) {
        std::string name;
        if (!textOf(key, name)) {
            PyErr_Clear();
            PyErr_SetString(PyExc_TypeError, "channels: every name must be a str");
            return false;
        }
        // (kind, units, scale, origin, the values' bytes in the host's order)
        PyObject* parts = PyObject_CallMethod(channel, "_record_parts", nullptr);
        if (!parts) {
            PyErr_Clear();
            return failFor(PyExc_TypeError, name, "not an orvel.Channel");
        }
        long kind = 0;
        PyObject* unitsObj = nullptr;
        double scale = 0;
        long long origin = 0;
        // bytes and unitsObj point into what parts holds, so parts is released only after the
        // payload has been written.
        const char* bytes = nullptr;
        Py_ssize_t length = 0;
        bool parsed =
            PyArg_ParseTuple(parts, "lOdLy#", &kind, &unitsObj, &scale, &origin, &bytes, &length) != 0;
        std::string units;
        if (parsed) parsed = textOf(unitsObj, units);
        if (!parsed) {
            Py_DECREF(parts);
            PyErr_Clear();
            return failFor(PyExc_TypeError, name, "units must be a str, scale a real number, origin an int");
        }
        orvel::ChannelHead head;
        head.name = name;
        head.units = units;
        head.kind = static_cast<int32_t>(kind);
        head.scale = scale;
        head.origin = origin;
        // Both kinds use four bytes per value: 40 bytes are 10 values, and a stroke of 12 points
        // refuses them.
        head.count = static_cast<uint32_t>(length / 4);
        std::string why;
        // Failures are noted here instead of returned at once, so that parts is released on each
        // path.
        bool ok = true;
        if (length / 4 != pointCount) {
            ok =
                failFor(PyExc_ValueError, name,
                        std::to_string(length / 4) + " values for " + std::to_string(pointCount) + " points");
        } else if (!orvel::validChannelHead(head, &why)) {
            ok = failFor(PyExc_ValueError, name, why);
        } else {
            // The computed size is what the buffer starts with; the end pointer returned by the
            // encoder then sets the final length.
            std::vector<std::uint8_t> payload(orvel::channelPayloadSize(head));
            uint8_t* end = orvel::putChannelPayload(payload.data(), head, bytes);
            payload.resize(static_cast<size_t>(end - payload.data()));
            out.push_back(std::move(payload));
        }
        Py_DECREF(parts);
        if (!ok) return false;
    }
    return true;
}

}  // namespace orvel_python
