// orvel.DocumentError: a damaged document, with the library's message and the
// byte offset of the damage.
#ifndef ORVEL_PYTHON_ERRORS_H
#define ORVEL_PYTHON_ERRORS_H

#include <Python.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvel_python {

// Creates the exception class and adds it to the module. Returns false with a
// Python error set.
bool addDocumentError(PyObject* module);

// The bytes of a document that failed to parse, for locating the damage.
struct FailedDocument {
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint8_t> images;
    std::vector<std::uint16_t> texts;
};

// Sets DocumentError for a parse that ended in ERROR with the library's
// diagnostic lines. The offset comes from the tool's own walk over the bytes
// (the library reports no position); it is None when that walk finds no damage.
void setDocumentError(const std::string& libraryLines, FailedDocument& doc);

// "images" or "texts" when the document's damage is a record outside that pool
// and the pool is empty, else null (a missing pool, for the message to name).
const char* missingPool(FailedDocument& doc);
// Sets DocumentError for a side pool that is damaged as a whole (a text pool
// of an odd byte count): message as given, offset None.
void setDamagedPool(const std::string& message);

}  // namespace orvel_python

#endif
