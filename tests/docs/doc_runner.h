// Runs the examples of docs/format.md through the library's public interface.
#ifndef ORVEL_TESTS_DOCS_DOC_RUNNER_H
#define ORVEL_TESTS_DOCS_DOC_RUNNER_H

#include "doc_example.h"

#include <string>
#include <vector>

namespace doc {

// What a serializer hands out after endDocument.
struct Written {
    Bytes document;
    Bytes image;
    Bytes text;  // the text pool as bytes, two per 16-bit unit
};

// Makes the example's calls, in order, on a new serializer.
Written write(const std::vector<Call>& calls);

// Reads the example's document and pools with a new parser and returns the
// events from the one after setInput up to END_DOCUMENT or ERROR, each shown
// as formatEvent shows it. The expected events tell how to show each value
// (an unexpected value type shows as such).
std::vector<std::string> read(const Example& example);

// The expected events, shown as formatEvent shows them.
std::vector<std::string> expectedEvents(const Example& example);

// One event as a line of the example notation (VALUE 96 int 1, ...).
std::string formatEvent(const Event& event);

// Bytes as upper-case hex pairs separated by spaces.
std::string hex(const Bytes& bytes);

}  // namespace doc

#endif  // ORVEL_TESTS_DOCS_DOC_RUNNER_H
