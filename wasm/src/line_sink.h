// The module's sink for the library's lines: they are kept, never printed
// (a page or a Node program must not get the library's progress lines on its
// console), and the module hands them to JavaScript.
#ifndef ORVEL_WASM_LINE_SINK_H
#define ORVEL_WASM_LINE_SINK_H

#include <string>

namespace orvel_wasm {

// Sends the library's lines to the module's buffer (when the module loads,
// before any object is made); false when memory ran out.
bool installLineSink();

// Every line printed since the last takeLines(), newlines included.
std::string takeLines();

// The diagnostic lines among `lines` (progress lines such as "start parse..."
// left out), joined by "; ": convert/'s filter of the library's lines.
std::string diagnostics(const std::string& lines);

}  // namespace orvel_wasm

#endif
