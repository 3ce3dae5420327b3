/* OrvelIncremental: a document read as its bytes arrive, strokes as they complete.
 *
 * Beside the bulk page reader of OrvelPage.h, for documents that come over a
 * pipe, a socket or a download: the host feeds the bytes it has, in any
 * split (down to one byte at a time), and each read gives the strokes of the
 * top-level records that are complete, as flat arrays per batch, the same
 * strokes in the same order as orvel_page_read gives for the whole document.
 * A read says whether more input is needed (and at least how much), whether
 * the document has ended, or where it is damaged; after
 * orvel_incremental_finish, a document cut short is damaged at the byte
 * where its input stopped.
 *
 * A stream of documents (docs/format.md, "Streams of documents"): after a
 * document has ended, orvel_incremental_next_document starts the next one
 * from the bytes fed beyond it; each is read as if alone, with its own tables.
 *
 * Memory: the record being assembled and the bytes fed after it, and the
 * strokes of the last batch; never the whole document. A batch's arrays
 * belong to the reader and stay valid until its next read, next_document or
 * free. One thread at a time per handle. A plain C interface (C89 and C++),
 * with the result codes of OrvelPage.h.
 */
#ifndef ORVEL_INCREMENTAL_H
#define ORVEL_INCREMENTAL_H

#include "OrvelPage.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Results of orvel_incremental_read beside those of OrvelPage.h
 * (ORVEL_PAGE_DAMAGED, ORVEL_PAGE_BAD_ARGUMENT, ORVEL_PAGE_NO_MEMORY). */
/* Everything fed so far is read: feed more (orvel_incremental_needed). */
#define ORVEL_INCREMENTAL_NEED_INPUT 10
/* The document has ended: orvel_incremental_next_document goes on with a stream. */
#define ORVEL_INCREMENTAL_DOCUMENT_END 11
/* orvel_incremental_next_document: the input has ended with no further document. */
#define ORVEL_INCREMENTAL_END_OF_STREAM 12

/* The strokes completed by one read, in document order. Stroke i of the
 * batch (document stroke firstStroke + i) has points points[2k], points[2k+1]
 * for k in [pointOffsets[i], pointOffsets[i+1]), and likewise its pressure
 * values and verbs; tags[i] is 84 (track), 83 (outline), 50 or 67 (bare
 * points); strokeContainer[i] the container it is in, numbered as
 * containers open in the document (the body is 0). containerTag and
 * containerParent describe every container opened so far (containerCount).
 * An array with no value in it may be null. */
typedef struct OrvelStrokeBatch {
    int64_t strokeCount;
    int64_t firstStroke;
    const float* points;
    int64_t pointCount;
    const float* pressure;
    int64_t pressureCount;
    const uint8_t* verbs;
    int64_t verbCount;
    const int64_t* pointOffsets;    /* strokeCount + 1 */
    const int64_t* pressureOffsets; /* strokeCount + 1 */
    const int64_t* verbOffsets;     /* strokeCount + 1 */
    const uint8_t* tags;
    const int32_t* strokeContainer;
    int64_t containerCount;
    const int32_t* containerTag;
    const int32_t* containerParent; /* -1 for the body */
} OrvelStrokeBatch;

typedef struct OrvelIncrementalReader OrvelIncrementalReader;

/* A reader, or null when memory runs out. */
ORVEL_PAGE_API OrvelIncrementalReader* orvel_incremental_reader_new(void);
ORVEL_PAGE_API void orvel_incremental_reader_free(OrvelIncrementalReader* reader);
/* The side pools of the documents to come (copied); set before feeding. */
ORVEL_PAGE_API int orvel_incremental_set_pools(OrvelIncrementalReader* reader, const uint8_t* images,
                                               int64_t imageSize, const uint16_t* texts, int64_t textUnits);
/* The next bytes of the input (copied). */
ORVEL_PAGE_API int orvel_incremental_feed(OrvelIncrementalReader* reader, const uint8_t* bytes,
                                          int64_t length);
/* No more input comes. */
ORVEL_PAGE_API int orvel_incremental_finish(OrvelIncrementalReader* reader);
/* Reads what the input fed so far holds; the batch gets the strokes that
 * completed. ORVEL_INCREMENTAL_NEED_INPUT, ORVEL_INCREMENTAL_DOCUMENT_END,
 * ORVEL_INCREMENTAL_END_OF_STREAM (after next_document, when the input has
 * ended where a further document would begin), or an error (the batch is
 * then empty). */
ORVEL_PAGE_API int orvel_incremental_read(OrvelIncrementalReader* reader, OrvelStrokeBatch* batch);
/* After ORVEL_INCREMENTAL_NEED_INPUT: at least this many more bytes are needed. */
ORVEL_PAGE_API int64_t orvel_incremental_needed(const OrvelIncrementalReader* reader);
/* After ORVEL_INCREMENTAL_DOCUMENT_END: ORVEL_PAGE_OK when the next document
 * of a stream starts (its bytes may still be coming), or
 * ORVEL_INCREMENTAL_END_OF_STREAM once finished with no byte left. Bytes
 * beyond a document that is read alone make it damaged: that is the
 * ORVEL_PAGE_DAMAGED of the next read when this is not called. */
ORVEL_PAGE_API int orvel_incremental_next_document(OrvelIncrementalReader* reader);
/* After an error: the reason (the library's own line) and the byte where the
 * read stopped, in the document or (offset_in_images) in the image pool. */
ORVEL_PAGE_API const char* orvel_incremental_message(const OrvelIncrementalReader* reader);
ORVEL_PAGE_API int64_t orvel_incremental_offset(const OrvelIncrementalReader* reader);
ORVEL_PAGE_API int orvel_incremental_offset_in_images(const OrvelIncrementalReader* reader);

#ifdef __cplusplus
}
#endif

#endif
