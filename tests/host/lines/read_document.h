/* Reads a document with a parser of its own context, from C: 1 when it reads
 * to its end, 0 at an error. */
#ifndef ORVEL_TESTS_HOST_LINES_READ_DOCUMENT_H
#define ORVEL_TESTS_HOST_LINES_READ_DOCUMENT_H

#ifdef __cplusplus
extern "C" {
#endif

int linesHostRead(const unsigned char* data, int length);

#ifdef __cplusplus
}
#endif

#endif
