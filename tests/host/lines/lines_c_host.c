/* A host of OrvelLines.h written in C (C90), linked with the shared library:
 * the lines of a successful read and of a damaged one reach its sink, exactly
 * and one call per line; a null sink drops them; the standard-output sink
 * takes them back. Exit status 0 when every check passed. */
#include <stdio.h>
#include <string.h>

#include "OrvelLines.h"
#include "read_document.h"

struct Kept {
    char text[1024];
    size_t length;
    int calls;
    int calledWithNul;
};

static void keep(void* user, const char* text, size_t length) {
    struct Kept* kept = (struct Kept*)user;
    kept->calls++;
    if (text[length] == '\0') kept->calledWithNul++;
    if (kept->length + length < sizeof kept->text) {
        memcpy(kept->text + kept->length, text, length);
        kept->length += length;
        kept->text[kept->length] = '\0';
    }
}

static int failures = 0;

static void check(int ok, const char* what) {
    if (!ok) {
        printf("failed: %s\n", what);
        ++failures;
    }
}

int main(void) {
    /* The integer 300 under tag 100; and a container whose size runs past the end. */
    static const unsigned char document[] = {0x00, 0x03, 0x64, 0xAC, 0x02};
    static const unsigned char damaged[] = {0x00, 0x03, 0x39, 0x01, 0x00};
    static const char successfulRead[] =
        "\n####malloc PullParser\n\nhandContext reset\n\n####$$$$ new HandPullParser\n\n"
        "handContext reset\nstart parse...\nparse data successful\n\n####delete PullParser\n\n";
    struct Kept kept;

    memset(&kept, 0, sizeof kept);
    check(orvel_set_line_sink(keep, &kept) == ORVEL_LINES_OK, "orvel_set_line_sink");
    check(linesHostRead(document, (int)sizeof document) == 1, "the document reads");
    check(strcmp(kept.text, successfulRead) == 0, "a successful read's lines, in their order");
    check(kept.calls == 7 && kept.calledWithNul == 7, "one call per line, each text NUL-terminated");
    if (strcmp(kept.text, successfulRead) != 0) printf("got: [%s]\n", kept.text);

    memset(&kept, 0, sizeof kept);
    check(linesHostRead(damaged, (int)sizeof damaged) == 0, "the damaged document fails");
    check(strstr(kept.text, "start parse...\n") != NULL && strstr(kept.text, "parse data successful") == NULL &&
              strstr(kept.text, "TAG:0x39") != NULL,
          "a damaged document's line names the tag");

    check(orvel_set_line_sink(NULL, NULL) == ORVEL_LINES_OK, "a null sink");
    memset(&kept, 0, sizeof kept);
    check(linesHostRead(document, (int)sizeof document) == 1 && kept.calls == 0, "a null sink drops the lines");

    check(orvel_set_line_sink(orvel_line_sink_stdout, NULL) == ORVEL_LINES_OK, "the standard-output sink");
    check(linesHostRead(document, (int)sizeof document) == 1 && kept.calls == 0,
          "lines go to standard output again, not to the old sink");
    if (failures == 0) printf("lines host: ok\n");
    return failures == 0 ? 0 : 1;
}
