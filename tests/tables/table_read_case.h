// A table or index record read from bytes: the body to parse, the events it
// must give and a line it must print. Shared by the table tests.
#ifndef ORVEL_TESTS_TABLES_TABLE_READ_CASE_H
#define ORVEL_TESTS_TABLES_TABLE_READ_CASE_H

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "nodes/record_fixtures.h"

namespace orvel_test {

struct ReadCase {
    const char* name;
    std::string body;
    const char* trace;
    const char* line;  // "" when nothing in particular is printed
};

inline void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

// Reads the body as a document and checks its trace and its line.
inline void expectRead(const ReadCase& c) {
    Reading r = readBody(hex(c.body));
    EXPECT_EQ(r.trace, c.trace);
    if (*c.line != '\0') {
        EXPECT_THAT(r.output, testing::HasSubstr(c.line));
    }
}

}  // namespace orvel_test

#endif
