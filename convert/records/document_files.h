// A document and its pools read from files: DOC, and its pools from the files
// given or else from DOC.images and DOC.texts when they exist.
#ifndef ORVEL_CONVERT_RECORDS_DOCUMENT_FILES_H
#define ORVEL_CONVERT_RECORDS_DOCUMENT_FILES_H

#include <string>
#include <vector>

#include "records/decode.h"
#include "records/record_framer.h"

namespace ot {

struct DocumentFiles {
    std::string document;  // "-" for standard input
    std::string images;    // "" for DOC.images when it exists
    std::string texts;     // "" for DOC.texts when it exists
};

// Reads the files into d.bytes, d.images and d.texts. False with err
// ("path: reason"). A text pool of an odd number of bytes loses its last
// byte; with warnings given, that is told there.
bool loadDocument(const DocumentFiles& files, Doc& d, std::string& err, std::vector<std::string>* warnings);

// The bytes of a loaded document, as the framer reads them.
DocumentBytes bytesOf(const Doc& d);

}  // namespace ot

#endif
