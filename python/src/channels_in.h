// The channels a Python call hands the library: a list of tuples (name,
// kind, units, scale, values, offsets, origins or None), as
// PageChannel._parts() gives them, held as OrvelPageChannels for the call.
#ifndef ORVEL_PYTHON_CHANNELS_IN_H
#define ORVEL_PYTHON_CHANNELS_IN_H

#include <OrvelPage.h>
#include <pybind11/numpy.h>

#include <string>
#include <vector>

namespace py = pybind11;

namespace orvel_python {

// Turns a list of channel tuples into the C structs the library takes, and owns everything those
// structs point to. The constructor first gathers the names and units, then fills one entry per
// channel with pointers to those strings and to converted arrays, and last publishes the entries
// through `all`. These pointers lead into this object's own members, so `all` is usable only while
// the object lives and its vectors are left unchanged.
struct ChannelsIn {
    std::vector<std::string> names, units;
    std::vector<py::array> arrays;
    std::vector<OrvelPageChannel> entries;
    OrvelPageChannels all{};

    ChannelsIn(const py::object& channels, int64_t strokes) {
        // Set before the early return, so None still gives a valid struct with no channels.
        all.structSize = sizeof all;
        if (channels.is_none()) return;
        // Strings are gathered in a pass of their own because a growing vector may move them,
        // which would break c_str() pointers taken earlier. The list is therefore walked twice and
        // must give the same items both times.
        for (py::handle item : channels) {
            auto t = py::reinterpret_borrow<py::tuple>(item);
            if (t.size() != 7)
                throw py::type_error("a channel is (name, kind, units, scale, values, offsets, origins)");
            names.push_back(t[0].cast<std::string>());
            units.push_back(t[2].cast<std::string>());
            // The library takes NUL-terminated names and units.
            if (names.back().find('\0') != std::string::npos || units.back().find('\0') != std::string::npos)
                throw py::value_error("a NUL in the name or units of channel " + names.back());
        }
        entries.resize(names.size());
        size_t k = 0;
        for (py::handle item : channels) {
            auto t = py::reinterpret_borrow<py::tuple>(item);
            const std::string& name = names[k];
            OrvelPageChannel& e = entries[k];
            e.name = name.c_str();
            e.units = units[k].c_str();
            e.kind = t[1].cast<int32_t>();
            e.scale = t[3].cast<double>();
            // There is one offset more than strokes, and the last is the total number of values:
            // for 2 strokes, offsets 0, 3, 5 require 5 values.
            auto offsets = field<int64_t>(t[5], name + " offsets", strokes + 1);
            const int64_t n = offsets.size() > 0 ? offsets.data()[strokes] : 0;
            if (e.kind == ORVEL_CHANNEL_INT32) {
                e.values = hold(field<int32_t>(t[4], name + " values", n));
            } else {
                e.values = hold(field<float>(t[4], name + " values", n));
            }
            e.offsets = hold(offsets);
            // Origins are optional and come one per stroke, not one per value.
            e.origins = t[6].is_none() ? nullptr : hold(field<int64_t>(t[6], name + " origins", strokes));
            ++k;
        }
        all.channelCount = static_cast<int64_t>(entries.size());
        all.channels = entries.data();
    }

    // The array's data, the array held for the call.
    template <typename T>
    const T* hold(const py::array_t<T, py::array::c_style | py::array::forcecast>& a) {
        // The stored handle shares the array and does not copy its data, so the returned pointer
        // stays valid even when `arrays` grows. A converted temporary would otherwise be freed at
        // the end of the caller's statement.
        arrays.push_back(a);
        return a.data();
    }

    template <typename T>
    static py::array_t<T, py::array::c_style | py::array::forcecast> field(py::handle o,
                                                                           const std::string& what,
                                                                           int64_t n) {
        // forcecast converts other number types instead of refusing them, and c_style makes the
        // data one contiguous run.
        auto array = py::array_t<T, py::array::c_style | py::array::forcecast>::ensure(o);
        if (!array) throw py::type_error("channel " + what + ": not an array of numbers");
        // size() counts elements over all dimensions, so a (2, 3) array passes where 6 values are
        // expected.
        if (array.size() != n) {
            throw py::value_error("channel " + what + ": " + std::to_string(array.size()) +
                                  " values, expected " + std::to_string(n));
        }
        return array;
    }
};

}  // namespace orvel_python

#endif
