/* A host of OrvelPage.h written in C (C90), linked with the shared library:
 * it writes a page of one track, reads it back, and reads a damaged
 * document; it writes the track with time and tilt channels and reads them
 * back, and writes it from real coordinates through the fit. Exit status 0
 * when every check passed. */
#include <stdio.h>
#include <string.h>

#include "OrvelPage.h"

/* Raised by check and read once at the end of main, so a failed check is counted and the run goes
   on to the next one. */
static int failures = 0;

/* Reports and counts a failure but does not stop the caller. Code that would index into a wrong
   result has to return by itself, as channels and fitted do. */
static void check(int ok, const char* what) {
    if (!ok) {
        printf("failed: %s\n", what);
        ++failures;
    }
}

/* The track with time (ms from 1700000000000) and tilt, written and read back. */
static void channels(OrvelPageWriter* writer, OrvelPageReader* reader, const OrvelPage* in) {
    static const int32_t time[] = {0, 8};
    static const float tilt[] = {30.0f, -12.5f};
    /* One entry more than there are strokes: stroke 0 owns the values from 0 up to, but not
       including, 2. Both channels point at this array. */
    static const int64_t offsets[] = {0, 2};
    /* A double in memory: on x87 a constant 0.001 may be of wider precision. */
    static const double millisecond = 0.001;
    int64_t origins[1];
    OrvelPageChannel given[2];
    OrvelPageChannels list, got;
    OrvelPageDocument doc, plain;
    OrvelPage page;
    const OrvelPageChannel* t;
    int64_t plainSize;

    /* The cast makes the product 64 bits wide: 1700000 * 1000000 = 1700000000000 would overflow a
       32-bit int. The second point then lies 8 ms after this origin. */
    origins[0] = (int64_t)1700000 * 1000000;
    given[0].name = "T";
    given[0].units = "s";
    given[0].kind = ORVEL_CHANNEL_INT32;
    given[0].reserved = 0;
    given[0].scale = millisecond;
    given[0].values = time;
    given[0].offsets = offsets;
    given[0].origins = origins;
    /* Copies the offsets and the zero in reserved too; the lines below replace what differs, and
       the tilt ends up without origins. */
    given[1] = given[0];
    given[1].name = "OTx";
    given[1].units = "deg";
    given[1].kind = ORVEL_CHANNEL_FLOAT32;
    given[1].scale = 1.0;
    given[1].values = tilt;
    given[1].origins = NULL;
    /* structSize is filled in before the call, also for the structs that only receive results
       (got, fit and alone). */
    list.structSize = sizeof list;
    list.channelCount = 2;
    list.channels = given;

    check(orvel_page_write(writer, in, &plain) == ORVEL_PAGE_OK, "plain write");
    plainSize = plain.size;
    check(orvel_page_write_channels(writer, in, &list, &doc) == ORVEL_PAGE_OK && doc.size > plainSize,
          "write with channels");
    /* The page still has its two containers and the stroke still sits in container 1, though the
       document now holds the channels as well. */
    check(orvel_page_read(reader, doc.data, doc.size, NULL, 0, NULL, 0, &page) == ORVEL_PAGE_OK &&
              page.strokeCount == 1 && page.containerCount == 2 && page.strokeContainer[0] == 1,
          "read with channels: the group is no container");
    got.structSize = sizeof got;
    check(orvel_page_reader_channels(reader, &got) == ORVEL_PAGE_OK && got.channelCount == 2, "channels read");
    /* check only counts, so without this return a short list would be indexed at channels[1]
       below. */
    if (got.channelCount != 2) return;
    t = &got.channels[0];
    /* The values come back as they were stored: the integer 8, not 0.008 s, with scale and origin
       given beside it. */
    check(strcmp(t->name, "T") == 0 && strcmp(t->units, "s") == 0 && t->kind == ORVEL_CHANNEL_INT32 &&
              t->scale == millisecond && t->offsets[0] == 0 && t->offsets[1] == 2 &&
              ((const int32_t*)t->values)[1] == 8 && t->origins[0] == origins[0],
          "time read back");
    check(strcmp(got.channels[1].name, "OTx") == 0 && ((const float*)got.channels[1].values)[1] == -12.5f,
          "tilt read back");
    /* list.channels points at given, so changing the element here changes what the next write
       sees. */
    given[1].scale = 0.0;
    check(orvel_page_write_channels(writer, in, &list, &doc) == ORVEL_PAGE_BAD_ARGUMENT &&
              strstr(orvel_page_writer_message(writer), "scale") != NULL,
          "a scale of 0 refused");
}

/* The track from pixel coordinates: fitted, and back within half a step. */
static void fitted(OrvelPageWriter* writer, OrvelPageReader* reader, const OrvelPage* in) {
    static const double real[] = {1000.25, 20000.0, 17.5, -300.0};
    /* The reverse of the assignment in main: container 0 takes transform 0 and container 1, which
       holds the stroke, has none (-1). That leaves container 1 free for the fitted map. */
    static const int32_t onTheBody[] = {0, -1};
    /* A shallow copy: moved shares the arrays of in, and only its containerTransform pointer is
       replaced, so in stays usable for the refused write. */
    OrvelPage page, moved = *in;
    OrvelPageFit fit, alone;
    OrvelPageDocument doc;
    const double* m;
    double x, y;
    int64_t fittedSize;
    int k, within = 1;

    fit.structSize = sizeof fit;
    alone.structSize = sizeof alone;
    check(orvel_page_fit(real, 2, 0.0, &alone) == ORVEL_PAGE_OK && alone.step > 0.0, "fit");
    /* The map goes on the body: here after the body's own transform. */
    moved.containerTransform = onTheBody;
    check(orvel_page_write_fitted(writer, in, real, NULL, &fit, &doc) == ORVEL_PAGE_BAD_ARGUMENT,
          "fitted write refuses a container's own transform");
    /* The fit reported by the write is compared exactly with the one computed alone from the same
       two points. */
    check(orvel_page_write_fitted(writer, &moved, real, NULL, &fit, &doc) == ORVEL_PAGE_OK &&
              fit.exponent == alone.exponent && fit.tx == alone.tx && fit.ty == alone.ty,
          "fitted write reports the fit");
    check(orvel_page_read(reader, doc.data, doc.size, NULL, 0, NULL, 0, &page) == ORVEL_PAGE_OK &&
              page.strokeCount == 1 && page.strokeTransform[0] >= 0,
          "fitted read");
    /* A strokeTransform of -1 would put the matrix pointer six doubles before the array, so the
       function ends here. */
    if (page.strokeCount != 1 || page.strokeTransform[0] < 0) return;
    /* A transform takes six doubles, two rows of three, so transform 1 would start at element 6. */
    m = page.transformMatrix + 6 * page.strokeTransform[0];
    /* The matrix read back already includes the body's transform. The first point must therefore
       come out near (2 * 1000.25 + 10, 2 * 20000 + 20) = (2010.5, 40020), not near its pixel
       coordinates. */
    for (k = 0; k < 2; ++k) {
        x = m[0] * page.points[2 * k] + m[1] * page.points[2 * k + 1] + m[2];
        y = m[3] * page.points[2 * k] + m[4] * page.points[2 * k + 1] + m[5];
        /* The body's transform (2x + 10, 2y + 20) comes after the map. */
        if (x - (2 * real[2 * k] + 10) > fit.step || (2 * real[2 * k] + 10) - x > fit.step) within = 0;
        /* The map may be off by half a step, and the body's scale of 2 doubles that to the whole
           step allowed here. */
        if (y - (2 * real[2 * k + 1] + 20) > fit.step || (2 * real[2 * k + 1] + 20) - y > fit.step) within = 0;
    }
    check(within, "fitted points within the step");
    fittedSize = doc.size;
    /* Here fit is input: the map found by the fitted write is applied again, and the same map on
       the same points must give a document of equal size. */
    check(orvel_page_write_mapped(writer, &moved, real, NULL, &fit, &doc) == ORVEL_PAGE_OK && doc.size == fittedSize,
          "mapped write with the fit's map");
}

/* One writer and one reader serve all the checks, so the later ones also run on handles that have
   just refused an argument or met a damaged document. */
int main(void) {
    static const float points[] = {1.0f, 2.0f, 3.5f, 0.25f};
    static const float pressure[] = {0.5f, 0.75f};
    /* The verb offsets 0 and 0 give stroke 0 an empty range: it has points and pressure but no
       verbs. */
    static const int64_t pointOffsets[] = {0, 2}, pressureOffsets[] = {0, 2}, verbOffsets[] = {0, 0};
    static const uint8_t tags[] = {84};
    /* Container 0 is the root, with parent -1; container 1 is its child and holds stroke 0. */
    static const int32_t strokeContainer[] = {1}, containerTag[] = {85, 57}, containerParent[] = {-1, 0};
    static const int32_t containerTransform[] = {-1, 0}, containerInt[] = {0, 0x1A3C8F};
    static const uint8_t containerFlags[] = {0, ORVEL_PAGE_HAS_INT | ORVEL_PAGE_HAS_FRACTION};
    static const float containerFraction[] = {0.0f, 2.5f};
    /* Two rows of three: x becomes 2x + 10 and y becomes 2y + 20. */
    static const float transform[] = {2.0f, 0.0f, 10.0f, 0.0f, 2.0f, 20.0f};
    static const uint8_t damaged[] = {0x00, 0x03, 0x39, 0x01, 0x00};
    OrvelPage in, page;
    OrvelPageDocument doc;
    OrvelPageWriter* writer = orvel_page_writer_new();
    OrvelPageReader* reader = orvel_page_reader_new();

    /* Members not assigned below stay zero, so the parts this page does not use are absent rather
       than indeterminate. */
    memset(&in, 0, sizeof in);
    in.strokeCount = 1;
    in.pointCount = 2;
    in.pressureCount = 2;
    in.containerCount = 2;
    in.transformCount = 1;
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
    in.transformOwn = transform;

    check(writer != NULL && reader != NULL, "handles");
    check(orvel_page_write(writer, &in, &doc) == ORVEL_PAGE_OK, "write");
    check(orvel_page_read(reader, doc.data, doc.size, doc.images, doc.imageSize, doc.texts, doc.textUnits,
                          &page) == ORVEL_PAGE_OK,
          "read");
    check(
        page.strokeCount == 1 && page.pointCount == 2 && page.containerCount == 2 && page.transformCount == 1,
        "counts");
    check(memcmp(page.points, points, sizeof points) == 0 && page.pressure[1] == 0.75f,
          "points and pressure");
    /* The attributes were given for container 1 but are read at index 0, that of the stroke inside
       it. The flags 3 are the int and fraction bits together. */
    check(
        page.attributeFlags[0] == 3 && page.attributeInt[0] == 0x1A3C8F && page.attributeFraction[0] == 2.5f,
        "attributes");
    check(page.strokeTransform[0] == 0 && page.transformMatrix[2] == 10.0 && page.transformMatrix[5] == 20.0,
          "transform");
    /* The offset 4 is that of the last of the five bytes, the zero the message names as the child
       tag. */
    check(orvel_page_read(reader, damaged, sizeof damaged, NULL, 0, NULL, 0, &page) == ORVEL_PAGE_DAMAGED &&
              orvel_page_reader_offset(reader) == 4 &&
              strcmp(orvel_page_reader_message(reader), "TAG:0x39, child tag=0 without node") == 0,
          "damaged");
    channels(writer, reader, &in);
    fitted(writer, reader, &in);
    orvel_page_reader_free(reader);
    orvel_page_writer_free(writer);
    printf("page C host: %d failed\n", failures);
    /* The count itself is not returned: POSIX keeps only the low 8 bits of an exit status, so 256
       failures would look like success. */
    return failures == 0 ? 0 : 1;
}
