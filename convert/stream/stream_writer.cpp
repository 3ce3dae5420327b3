/*
 * Finds the documents in a run of bytes by hopping from header to header, and writes such runs
 * through a Serializer, one document a batch. The writer keeps a document open at all times: its
 * constructor starts the first, and ending a batch starts the next.
 */
#include <Orvel.h>

#include "stream/stream.h"

namespace ot {

bool documentsOf(const uint8_t* bytes, size_t size, std::vector<StreamPiece>& pieces, std::string& err) {
    pieces.clear();
    size_t at = 0;
    while (at < size) {
        if (bytes[at] != 0) {
            err = "byte " + std::to_string(at) + ": no document starts here (version byte " +
                  std::to_string(bytes[at]) + ", not 0)";
            return false;
        }
        size_t p = at + 1;
        uint64_t body = 0;
        int shift = 0;
        bool complete = false;
        while (p < size && shift < 35) {
            uint8_t b = bytes[p++];
            // Seven bits a byte, lowest first: AC 02 gives 44 + (2 << 7) = 300, so with the
            // version byte and these two the piece is 303 bytes long.
            body |= static_cast<uint64_t>(b & 0x7F) << shift;
            shift += 7;
            if ((b & 0x80) == 0) {
                complete = true;
                break;
            }
        }
        if (!complete && shift < 35) {
            err = "byte " + std::to_string(at) + ": the document's length is cut off";
            return false;
        }
        body &= 0xFFFFFFFFu;
        if (body > size - p) {
            err = "byte " + std::to_string(at) + ": the document's body of " + std::to_string(body) +
                  " bytes is cut off after " + std::to_string(size - p);
            return false;
        }
        pieces.push_back(StreamPiece{at, p - at + static_cast<size_t>(body)});
        at = p + static_cast<size_t>(body);
    }
    return true;
}

StreamWriter::StreamWriter(Serializer* s) : s_(s) {
    s_->reset();
    s_->startDocument();
}

bool StreamWriter::endBatch(std::vector<uint8_t>& out) {
    s_->endDocument();
    // Asked after endDocument() and before reset(), which drops the batch whether or not it was
    // appended.
    bool pooled = s_->getImageDataSize() > 0 || s_->getTextDataSize() > 0;
    if (!pooled) out.insert(out.end(), s_->getData(), s_->getData() + s_->getDataSize());
    s_->reset();
    s_->startDocument();
    return !pooled;
}

}  // namespace ot
