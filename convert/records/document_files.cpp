/*
 * Fills a Doc from files and offers its buffers to the framer as plain pointers and sizes. The
 * document is read first, then each pool; a pool found nowhere is only noted by name and loading
 * still succeeds, while a file that cannot be read ends it.
 */
#include "records/document_files.h"

#include "base/base.h"

namespace ot {

bool loadDocument(const DocumentFiles& files, Doc& d, std::string& err, std::vector<std::string>* warnings) {
    if (!readFile(files.document, d.bytes, err)) return false;
    std::string img = poolPath(files.document, files.images, ".images");
    std::string txt = poolPath(files.document, files.texts, ".texts");
    // A pool neither given nor beside the document is missing (not for standard input).
    if (files.images.empty() && img.empty() && files.document != "-")
        d.missingImages = files.document + ".images";
    if (files.texts.empty() && txt.empty() && files.document != "-")
        d.missingTexts = files.document + ".texts";
    if (!img.empty() && !readFile(img, d.images, err)) return false;
    if (!txt.empty()) {
        std::vector<uint8_t> t;
        if (!readFile(txt, t, err)) return false;
        // The warning needs both an odd size and a caller that passed a list; a null list only
        // silences it.
        if (t.size() % 2 && warnings)
            warnings->push_back("warning: " + txt + ": odd number of bytes, the last one is ignored");
        d.texts = textUnits(t);
    }
    return true;
}

DocumentBytes bytesOf(const Doc& d) {
    // The pointers lead into d's vectors and strings, so d must outlive the result and stay
    // unmodified while it is in use.
    return DocumentBytes{{d.bytes.data(), d.bytes.size()},
                         {d.images.data(), d.images.size()},
                         d.texts.data(),
                         d.texts.size(),
                         d.missingImages.empty() ? nullptr : d.missingImages.c_str(),
                         d.missingTexts.empty() ? nullptr : d.missingTexts.c_str()};
}

}  // namespace ot
