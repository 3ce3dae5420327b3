// convert/base: the filter of the library's lines, the pools beside a
// document, the deep-stack runner.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "base/base.h"

namespace ot {
namespace {

TEST(LibraryLines, OnlyTheLinesOfAFailureAreKept) {
    struct Case {
        const char* lines;
        const char* kept;
    };
    const Case cases[] = {
        {"", ""},
        {"handContext reset\nstart parse...\nparse data successful\n", ""},
        {"\n####malloc PullParser\n\nverbs count=3\n", ""},
        {"start parse...\ntag=12, position=1f\nerror when parse data\n",
         "tag=12, position=1f; error when parse data"},
        // The serializer's section sizes come without a line break: they are
        // cut off, and what the library printed after them is kept.
        {"global : 0x10, local : 0x2chandContext reset\n", ""},
        {"global : 0x10, local : 0x2cTAG:0x38, not written: taken over by a later open\n",
         "TAG:0x38, not written: taken over by a later open"},
        {"global : 0x0, local : 0x0", ""},
        {"a\n\nb", "a; b"},
    };
    for (const Case& c : cases) EXPECT_EQ(diagnosticLines(c.lines), c.kept) << c.lines;
}

TEST(PoolPath, TheFileGivenElseARegularFileBesideTheDocument) {
    char dir[] = "/tmp/orvel-pool-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string doc = std::string(dir) + "/a.orvel";
    std::FILE* f = std::fopen((doc + ".images").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ASSERT_EQ(mkdir((doc + ".texts").c_str(), 0700), 0);  // a folder is no pool

    EXPECT_EQ(poolPath(doc, "", ".images"), doc + ".images");
    EXPECT_EQ(poolPath(doc, "given", ".images"), "given");
    EXPECT_EQ(poolPath(doc, "", ".texts"), "");
    EXPECT_EQ(poolPath("-", "", ".images"), "");
    EXPECT_EQ(poolPath(std::string(dir) + "/b.orvel", "", ".images"), "");

    std::remove((doc + ".images").c_str());
    rmdir((doc + ".texts").c_str());
    rmdir(dir);
}

// Deeper than a default 8 MiB stack holds.
int depth(int n) {
    volatile char frame[512];
    frame[0] = char(n);
    return n == 0 ? frame[0] : depth(n - 1) + 1;
}

TEST(DeepStack, RunsDeepRecursionAndHandsBackItsException) {
    int got = 0;
    runOnDeepStack([&] { got = depth(100000); });
    EXPECT_EQ(got, 100000);
    EXPECT_THROW(runOnDeepStack([] { throw std::runtime_error("from the deep stack"); }), std::runtime_error);
}

}  // namespace
}  // namespace ot
