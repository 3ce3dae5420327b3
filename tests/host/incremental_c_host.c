/* A host of OrvelIncremental.h written in C (C90), linked with the shared
 * library: a page of several containers written with orvel_page_write is
 * read in pieces (one byte at a time, and in chunks of 7 bytes), its strokes
 * gathered batch by batch must be those of orvel_page_read; a stream of two
 * documents gives both; a cut document is damaged where it stops. Exit
 * status 0 when every check passed. */
#include <stdio.h>
#include <string.h>

#include "OrvelIncremental.h"

static int failures = 0;

static void check(int ok, const char* what) {
    if (!ok) {
        printf("failed: %s\n", what);
        ++failures;
    }
}

/* The limit counts points, strokes and pressure values alike; xy needs twice as many floats
   because a point has two. */
#define MAX_VALUES 256

/* What the batches of one document gave, gathered. */
typedef struct Gathered {
    /* The first three are running sums over the batches and also the positions where the next
       batch is written. containers is replaced by each batch's figure. */
    int64_t strokes, points, pressure, containers;
    float xy[2 * MAX_VALUES];
    float z[MAX_VALUES];
    int64_t pointOffsets[MAX_VALUES];
    int32_t container[MAX_VALUES];
    uint8_t tags[MAX_VALUES];
} Gathered;

/* Appends a batch to what was gathered before. A batch's offsets start again at its own first
   point, so they are shifted by the points already held: if the second stroke comes alone after 2
   points, its end offset 1 is stored as 3. */
static void gather(Gathered* g, const OrvelStrokeBatch* b) {
    int64_t i;
    check(b->firstStroke == g->strokes, "a batch starts where the last one ended");
    /* The stroke test uses >= because pointOffsets needs one entry more than there are strokes. A
       batch that does not fit is left out whole, which then shows as wrong counts. */
    if (g->points + b->pointCount > MAX_VALUES || g->strokes + b->strokeCount >= MAX_VALUES) return;
    /* An empty array may be null. */
    if (b->pointCount > 0) memcpy(g->xy + 2 * g->points, b->points, (size_t)(2 * b->pointCount) * sizeof(float));
    if (b->pressureCount > 0) memcpy(g->z + g->pressure, b->pressure, (size_t)b->pressureCount * sizeof(float));
    for (i = 0; i < b->strokeCount; ++i) {
        g->pointOffsets[g->strokes + i + 1] = g->points + b->pointOffsets[i + 1];
        g->container[g->strokes + i] = b->strokeContainer[i];
        g->tags[g->strokes + i] = b->tags[i];
    }
    g->strokes += b->strokeCount;
    g->points += b->pointCount;
    g->pressure += b->pressureCount;
    /* Assigned, not added: the batch reports the containers of the document so far, and the last
       figure is compared with the whole page's. */
    g->containers = b->containerCount;
}

/* Feeds `size` bytes in chunks of `chunk` until `documents` documents have
 * ended; returns the last result. */
static int readInPieces(OrvelIncrementalReader* r, const uint8_t* bytes, int64_t size, int64_t chunk,
                        int documents, Gathered* g) {
    int64_t fed = 0;
    int ended = 0;
    OrvelStrokeBatch batch;
    memset(g, 0, sizeof *g);
    for (;;) {
        /* Reading comes before feeding, so the reader itself says when it needs bytes. Both a
           request for input and the end of a document can carry strokes, and they are copied
           before the reader is called again. */
        int result = orvel_incremental_read(r, &batch);
        if (result == ORVEL_INCREMENTAL_NEED_INPUT || result == ORVEL_INCREMENTAL_DOCUMENT_END) gather(g, &batch);
        if (result == ORVEL_INCREMENTAL_NEED_INPUT) {
            /* The last piece is whatever remains: 10 bytes in chunks of 7 go in as 7, then 3. The
               next request finds 0 left and ends the input. */
            int64_t n = size - fed < chunk ? size - fed : chunk;
            check(orvel_incremental_needed(r) >= 1, "at least one byte is needed");
            if (n == 0) {
                /* The loop goes on after this, because only another read tells whether the input
                   stopped at a document's end or inside it. */
                orvel_incremental_finish(r);
            } else {
                orvel_incremental_feed(r, bytes + fed, n);
                fed += n;
            }
        } else if (result == ORVEL_INCREMENTAL_DOCUMENT_END) {
            /* Returns before moving to the next document, so the caller still has the reader at
               the end of this one. The end-of-stream and trailing-bytes checks in main depend on
               that. */
            if (++ended == documents) return result;
            check(orvel_incremental_next_document(r) == ORVEL_PAGE_OK, "the next document starts");
            /* Points and pressure are not reset: the second document's values are appended after
               the first's, while its per-stroke entries overwrite the earlier ones. */
            g->strokes = 0; /* each document numbers its own strokes */
        } else {
            return result;
        }
    }
}

int main(void) {
    static const float points[] = {1.0f, 2.0f, 3.5f, 0.25f, 7.0f, 8.0f, 9.0f, 10.0f, 11.0f, 12.0f};
    static const float pressure[] = {0.5f, 0.75f, 0.25f};
    /* The strokes have 2, 1 and 2 points. The last one has no pressure, since its offsets are 3
       and 3, so pressure and points advance by different amounts. */
    static const int64_t pointOffsets[] = {0, 2, 3, 5}, pressureOffsets[] = {0, 2, 3, 3}, verbOffsets[] = {0, 0, 0, 0};
    static const uint8_t tags[] = {84, 84, 50};
    /* Each stroke sits in its own child of container 0, so the batches must carry container
       numbers correctly across several containers. */
    static const int32_t strokeContainer[] = {1, 2, 3}, containerTag[] = {85, 57, 57, 58};
    static const int32_t containerParent[] = {-1, 0, 0, 0}, containerTransform[] = {-1, -1, -1, -1};
    static const int32_t containerInt[] = {0, 0, 0, 0};
    static const uint8_t containerFlags[] = {0, 0, 0, 0};
    static const float containerFraction[] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint8_t twice[2048];
    OrvelPage in, page;
    OrvelPageDocument doc;
    Gathered g;
    int64_t i, size, chunks[2] = {1, 7};
    int k;
    OrvelPageWriter* writer = orvel_page_writer_new();
    OrvelPageReader* pageReader = orvel_page_reader_new();
    OrvelIncrementalReader* reader = orvel_incremental_reader_new();

    memset(&in, 0, sizeof in);
    in.strokeCount = 3;
    in.pointCount = 5;
    in.pressureCount = 3;
    in.containerCount = 4;
    in.points = points;
    in.pressure = pressure;
    in.pointOffsets = pointOffsets;
    in.pressureOffsets = pressureOffsets;
    in.verbOffsets = verbOffsets;
    in.tags = tags;
    in.strokeContainer = strokeContainer;
    in.containerTag = containerTag;
    in.containerParent = containerParent;
    in.containerTransform = containerTransform;
    in.containerAttributeFlags = containerFlags;
    in.containerAttributeInt = containerInt;
    in.containerAttributeFraction = containerFraction;

    check(writer != NULL && pageReader != NULL && reader != NULL, "handles");
    /* doc.data and the arrays of page are used below without being copied, so the writer and the
       page reader stay alive until the end. */
    check(orvel_page_write(writer, &in, &doc) == ORVEL_PAGE_OK, "write");
    check(orvel_page_read(pageReader, doc.data, doc.size, NULL, 0, NULL, 0, &page) == ORVEL_PAGE_OK, "page read");
    size = doc.size;
    check(size > 0 && 2 * size <= (int64_t)sizeof twice, "document size");

    for (k = 0; k < 2; ++k) {
        /* Each chunk size starts with a new reader; the first pass frees the one made with the
           declarations. */
        orvel_incremental_reader_free(reader);
        reader = orvel_incremental_reader_new();
        check(readInPieces(reader, doc.data, size, chunks[k], 1, &g) == ORVEL_INCREMENTAL_DOCUMENT_END,
              "the document ends");
        /* The offset comparison below starts at entry 1, as the first offset is 0 from the memset
           in readInPieces. */
        check(g.strokes == page.strokeCount && g.points == page.pointCount && g.pressure == page.pressureCount,
              "the counts of the page");
        check(memcmp(g.xy, page.points, (size_t)(2 * page.pointCount) * sizeof(float)) == 0, "the points");
        check(memcmp(g.z, page.pressure, (size_t)page.pressureCount * sizeof(float)) == 0, "the pressure");
        check(g.containers == page.containerCount, "the containers");
        for (i = 0; i < page.strokeCount && i < MAX_VALUES; ++i) {
            check(g.pointOffsets[i + 1] == page.pointOffsets[i + 1], "a stroke's points");
            check(g.container[i] == page.strokeContainer[i], "a stroke's container");
            check(g.tags[i] == page.tags[i], "a stroke's tag");
        }
    }

    /* Two documents one after the other: a stream. */
    memcpy(twice, doc.data, (size_t)size);
    memcpy(twice + size, doc.data, (size_t)size);
    orvel_incremental_reader_free(reader);
    reader = orvel_incremental_reader_new();
    /* Chunks of 5 take no account of where the first document ends, so one chunk may hold the end
       of one and the start of the other. */
    check(readInPieces(reader, twice, 2 * size, 5, 2, &g) == ORVEL_INCREMENTAL_DOCUMENT_END, "the stream");
    /* The stroke count restarted with the second document, so it equals one page's count, not
       twice that. */
    check(g.strokes == page.strokeCount, "the second document's strokes");
    /* The end of input is declared first, so the reader knows that nothing follows the second
       document and can report the end of the stream. */
    orvel_incremental_finish(reader);
    check(orvel_incremental_next_document(reader) == ORVEL_INCREMENTAL_END_OF_STREAM, "the end of the stream");

    /* The same two documents read as one: bytes beyond its length damage it. */
    orvel_incremental_reader_free(reader);
    reader = orvel_incremental_reader_new();
    check(readInPieces(reader, twice, 2 * size, 64, 1, &g) == ORVEL_INCREMENTAL_DOCUMENT_END, "the first");
    /* A size of 0 feeds nothing: this call only reads on, and finishes the input if more is asked
       for. As next_document was not called in between, the bytes after the first document count as
       part of it. */
    check(readInPieces(reader, twice, 0, 64, 1, &g) == ORVEL_PAGE_DAMAGED, "trailing bytes are damage");

    /* A document cut short: damaged where its input stopped. */
    orvel_incremental_reader_free(reader);
    reader = orvel_incremental_reader_new();
    check(readInPieces(reader, doc.data, size - 3, 4, 1, &g) == ORVEL_PAGE_DAMAGED, "a cut document");
    /* The offset is the number of bytes fed, whatever the chunk size, so it points at the place of
       the cut. */
    check(orvel_incremental_offset(reader) == size - 3, "where it stopped");
    check(strstr(orvel_incremental_message(reader), "data size error") != NULL, "the library's line");

    /* Wrong arguments are refused, never followed. */
    check(orvel_incremental_feed(reader, NULL, 3) == ORVEL_PAGE_BAD_ARGUMENT, "null bytes with a length");
    check(orvel_incremental_read(reader, NULL) == ORVEL_PAGE_BAD_ARGUMENT, "null batch");
    check(orvel_incremental_read(NULL, NULL) == ORVEL_PAGE_BAD_ARGUMENT, "null handle");

    orvel_incremental_reader_free(reader);
    orvel_page_reader_free(pageReader);
    orvel_page_writer_free(writer);
    if (failures == 0) printf("incremental C host: all checks passed\n");
    /* The count is not returned itself: where an exit status keeps only eight bits, 256 failures
       would read as 0. */
    return failures == 0 ? 0 : 1;
}
