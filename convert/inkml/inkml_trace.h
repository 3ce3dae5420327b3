// The point data of an InkML <trace>: values of the trace format's channels,
// explicit or as first (') and second (") differences, with * and ? values.
#ifndef ORVEL_CONVERT_INKML_INKML_TRACE_H
#define ORVEL_CONVERT_INKML_INKML_TRACE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ot::inkml {

struct TraceLayout {
    size_t regular = 2;       // channels every point gives
    size_t intermittent = 0;  // channels a point may leave out (after the regular ones)
    // Value of a channel before any point gives one (the channel's default).
    std::vector<double> defaults;
};

struct TraceValues {
    size_t points = 0;
    std::vector<double> v;             // points x channels, row by row
    std::vector<unsigned char> given;  // 1 where the point gave the channel a value (not ?, * or omitted)
    // The decimals each value was written with (for a difference, the most of
    // the values it adds up): its resolution is 10^-decimals.
    std::vector<unsigned char> decimals;
    size_t unknown = 0;  // ? values (taken as the channel's previous value)
};

struct TraceError {
    size_t offset = 0;  // in the trace text
    std::string message;
};

// Parses the text of a trace. Values are separated by white space or stand
// side by side where a sign, a point or a prefix starts the next one; points
// are separated by commas. A prefix (! explicit, ' first difference,
// " second difference) holds for its channel until another one is given.
// * repeats the channel's previous value, ? is an unknown value that is given
// the previous value as well; T and F are the booleans 1 and 0; #hex is an
// integer. Differences in the first point are taken from 0.
bool parseTrace(std::string_view text, const TraceLayout& layout, TraceValues& out, TraceError& err);

}  // namespace ot::inkml

#endif
