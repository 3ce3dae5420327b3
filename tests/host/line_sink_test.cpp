// The process's line sink (OrvelLines.h) under threads: objects on their own
// contexts read on several threads while the sink is set again and again;
// every line reaches one of the sinks whole, none is lost or doubled.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Orvel.h"
#include "OrvelLines.h"

namespace {

// The integer 300 under tag 100.
const unsigned char kDocument[] = {0x00, 0x03, 0x64, 0xAC, 0x02};
const char* const kLines[] = {"\n####malloc PullParser\n\n",       "handContext reset\n",
                              "\n####$$$$ new HandPullParser\n\n", "start parse...\n",
                              "parse data successful\n",           "\n####delete PullParser\n\n"};
// newPullParser(0) resets the new context, setInput resets it again.
const int kLinesPerRead = 7;

struct Counter {
    std::atomic<int> lines{0};
    std::atomic<int> strange{0};
};

void count(void* user, const char* text, size_t length) {
    Counter* counter = static_cast<Counter*>(user);
    bool known = false;
    for (const char* line : kLines)
        known = known || (std::strlen(line) == length && std::memcmp(line, text, length) == 0);
    (known ? counter->lines : counter->strange).fetch_add(1);
}

bool readOnce() {
    PullParser* parser = Orvel::Factory::newPullParser(0);
    parser->setInput(kDocument, sizeof kDocument, false);
    int event = parser->next();
    while (event != Orvel::END_DOCUMENT && event != Orvel::ERROR) event = parser->next();
    Orvel::Factory::delPullParser(parser);
    return event == Orvel::END_DOCUMENT;
}

TEST(HostLineSink, EveryLineReachesOneSinkWholeWhileItIsSetAgainOnAnotherThread) {
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "the WebAssembly build has no threads";
#endif
    Counter a, b;
    ASSERT_EQ(orvel_set_line_sink(count, &a), ORVEL_LINES_OK);
    const int threads = 4, reads = 300;
    std::atomic<int> done{0}, failed{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < threads; ++t) {
        readers.emplace_back([&] {
            for (int i = 0; i < reads; ++i)
                if (!readOnce()) failed.fetch_add(1);
            done.fetch_add(1);
        });
    }
    // Each setting keeps a few bytes: a few thousand of them at most.
    for (int i = 0; done.load() < threads && i < 5000; ++i) {
        ASSERT_EQ(orvel_set_line_sink(count, i % 2 ? &a : &b), ORVEL_LINES_OK);
        std::this_thread::yield();
    }
    for (std::thread& t : readers) t.join();
    orvel_set_line_sink(orvel_line_sink_stdout, nullptr);
    EXPECT_EQ(failed.load(), 0);
    EXPECT_EQ(a.strange.load() + b.strange.load(), 0);
    EXPECT_EQ(a.lines.load() + b.lines.load(), threads * reads * kLinesPerRead);
}

TEST(HostLineSink, ANullSinkDropsTheLinesAndTheStandardOutputSinkPrintsThemAgain) {
    ASSERT_EQ(orvel_set_line_sink(nullptr, nullptr), ORVEL_LINES_OK);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readOnce());
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(orvel_set_line_sink(orvel_line_sink_stdout, nullptr), ORVEL_LINES_OK);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(readOnce());
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\n####malloc PullParser\n\nhandContext reset\n\n####$$$$ new HandPullParser\n\nhandContext "
              "reset\nstart parse...\nparse data successful\n\n####delete PullParser\n\n");
}

}  // namespace
