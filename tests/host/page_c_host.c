/* A host of OrvelPage.h written in C (C90), linked with the shared library:
 * it writes a page of one track, reads it back, and reads a damaged
 * document. Exit status 0 when every check passed. */
#include <stdio.h>
#include <string.h>

#include "OrvelPage.h"

static int failures = 0;

static void check(int ok, const char* what) {
    if (!ok) {
        printf("failed: %s\n", what);
        ++failures;
    }
}

int main(void) {
    static const float points[] = {1.0f, 2.0f, 3.5f, 0.25f};
    static const float pressure[] = {0.5f, 0.75f};
    static const int64_t pointOffsets[] = {0, 2}, pressureOffsets[] = {0, 2}, verbOffsets[] = {0, 0};
    static const uint8_t tags[] = {84};
    static const int32_t strokeContainer[] = {1}, containerTag[] = {85, 57}, containerParent[] = {-1, 0};
    static const int32_t containerTransform[] = {-1, 0}, containerInt[] = {0, 0x1A3C8F};
    static const uint8_t containerFlags[] = {0, ORVEL_PAGE_HAS_INT | ORVEL_PAGE_HAS_FRACTION};
    static const float containerFraction[] = {0.0f, 2.5f};
    static const float transform[] = {2.0f, 0.0f, 10.0f, 0.0f, 2.0f, 20.0f};
    static const uint8_t damaged[] = {0x00, 0x03, 0x39, 0x01, 0x00};
    OrvelPage in, page;
    OrvelPageDocument doc;
    OrvelPageWriter* writer = orvel_page_writer_new();
    OrvelPageReader* reader = orvel_page_reader_new();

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
    check(
        page.attributeFlags[0] == 3 && page.attributeInt[0] == 0x1A3C8F && page.attributeFraction[0] == 2.5f,
        "attributes");
    check(page.strokeTransform[0] == 0 && page.transformMatrix[2] == 10.0 && page.transformMatrix[5] == 20.0,
          "transform");
    check(orvel_page_read(reader, damaged, sizeof damaged, NULL, 0, NULL, 0, &page) == ORVEL_PAGE_DAMAGED &&
              orvel_page_reader_offset(reader) == 4 &&
              strcmp(orvel_page_reader_message(reader), "TAG:0x39, child tag=0 without node") == 0,
          "damaged");
    orvel_page_reader_free(reader);
    orvel_page_writer_free(writer);
    printf("page C host: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
