// Several inputs, one output folder: the output file of each input, as the
// conversion commands name them (orvel from-inkml a.inkml b.inkml -o out/
// writes out/a.orvel and out/b.orvel). Used by the program for every command
// that converts a file into another; the names alone, nothing is written.
#ifndef ORVEL_CONVERT_BASE_OUTPUT_FOLDER_H
#define ORVEL_CONVERT_BASE_OUTPUT_FOLDER_H

#include <string>
#include <vector>

namespace ot {

struct OutputOf {
    std::string input;
    std::string output;
};

// Whether `out` names a folder: it ends with '/' or is an existing directory.
bool namesFolder(const std::string& out);

// The file in `folder` that `input` converts to: its last part with the
// extension `reads` (".inkml") replaced by `writes` (".orvel"), or `writes`
// added when the name does not end with `reads`.
std::string outputIn(const std::string& folder, const std::string& input, const char* reads,
                     const char* writes);

// Each input and its output. One input keeps `out` as it is (a file, or ""
// for standard output) unless `out` names a folder. Several inputs need `out`
// to name a folder; then none may be "-" and no two may give one output
// name. False with a usage error in `err`.
bool outputsOf(const std::vector<std::string>& inputs, const std::string& out, const char* reads,
               const char* writes, std::vector<OutputOf>& outputs, std::string& err);

// Creates the folder and those above it when missing; false with "path: reason".
bool makeFolder(const std::string& folder, std::string& err);

}  // namespace ot

#endif
