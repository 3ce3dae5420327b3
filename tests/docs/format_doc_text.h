// The text of docs/format.md, built into the test program.
#ifndef ORVEL_TESTS_DOCS_FORMAT_DOC_TEXT_H
#define ORVEL_TESTS_DOCS_FORMAT_DOC_TEXT_H

extern const char* const kFormatDocText;

#endif  // ORVEL_TESTS_DOCS_FORMAT_DOC_TEXT_H
