// Every allocation of a full write-then-read cycle made to fail in turn: the
// out-of-memory exception must reach the caller, nothing may leak, every
// object must stay destroyable, and the context must still work afterwards.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

#include "Orvel.h"
#include "alloc/counting_new.h"
#include "alloc/every_kind.h"
#include "codec/byte_array.h"
#include "support/quiet_stdout.h"

namespace {

using alloc_test::FailureScope;
using alloc_test::Written;

struct SerializerDeleter {
    void operator()(Serializer* s) const { Orvel::Factory::delSerializer(s); }
};
struct ParserDeleter {
    void operator()(PullParser* p) const { Orvel::Factory::delPullParser(p); }
};
using SerializerPtr = std::unique_ptr<Serializer, SerializerDeleter>;
using ParserPtr = std::unique_ptr<PullParser, ParserDeleter>;

struct CycleResult {
    Written written;
    int64_t digest = 0;
};

// A serializer writes a document of every node kind, then a parser reads it,
// both on the context of `handle` (0: on a new context, which the parser shares).
CycleResult cycle(long handle) {
    CycleResult r;
    SerializerPtr s(Orvel::Factory::newSerializer(handle));
    alloc_test::writeEveryKind(s.get());
    r.written = alloc_test::writtenBy(s.get());
    ParserPtr p(Orvel::Factory::newPullParser(s->getContext()));
    r.digest = alloc_test::readAll(p.get(), r.written);
    return r;
}

class AllocationFailure : public ::testing::Test {
protected:
    void SetUp() override {
        orvel_test::QuietStdout quiet;
        reference_ = cycle(0);
        int64_t before = alloc_test::allocations();
        cycle(0);
        perCycle_ = alloc_test::allocations() - before;
    }

    // Fails allocation k of a cycle on the context `handle`; returns whether
    // the failure was thrown (false once k is past the cycle's allocations).
    static bool failOne(int64_t k, long handle, std::string* problem) {
        bool caught = false;
        bool thrown = false;
        try {
            FailureScope failure(k);
            try {
                cycle(handle);
            } catch (...) {
                thrown = alloc_test::failureThrown();
                throw;
            }
            thrown = alloc_test::failureThrown();
        } catch (const std::bad_alloc&) {
            caught = true;
        } catch (...) {
            *problem = "an exception other than std::bad_alloc";
        }
        if (thrown != caught && problem->empty()) {
            *problem = thrown ? "the failure did not reach the caller" : "std::bad_alloc without a failure";
        }
        return thrown;
    }

    CycleResult reference_;
    int64_t perCycle_ = 0;
};

TEST_F(AllocationFailure, ACycleAllocates) {
    RecordProperty("allocations per cycle", static_cast<int>(perCycle_));
    EXPECT_GT(perCycle_, 10);
}

// Failures inside the making of the context, the serializer and the parser
// as well as inside writing and reading.
TEST_F(AllocationFailure, EveryAllocationOnANewContextFailsCleanly) {
    orvel_test::QuietStdout quiet;
    int64_t k = 1;
    for (; k <= perCycle_ + 1; ++k) {
        int64_t live = alloc_test::liveBlocks();
        std::string problem;
        bool thrown = failOne(k, 0, &problem);
        ASSERT_TRUE(problem.empty()) << "allocation " << k << ": " << problem;
        ASSERT_EQ(alloc_test::liveBlocks(), live) << "allocation " << k << " failed: blocks leaked";
        if (!thrown) break;
    }
    EXPECT_GT(k, perCycle_) << "a cycle with a failure at allocation " << k << " did not fail";
}

// The context outlives the failure (a serializer holds it), and after a
// reset the next cycle on it writes and reads the same bytes as a new one.
TEST_F(AllocationFailure, TheContextWorksAfterEveryFailure) {
    orvel_test::QuietStdout quiet;
    for (int64_t k = 1; k <= perCycle_ + 1; ++k) {
        int64_t live = alloc_test::liveBlocks();
        bool thrown;
        {
            SerializerPtr keeper(Orvel::Factory::newSerializer(0));
            long handle = keeper->getContext();
            std::string problem;
            thrown = failOne(k, handle, &problem);
            ASSERT_TRUE(problem.empty()) << "allocation " << k << ": " << problem;
            keeper->reset();
            CycleResult again = cycle(handle);
            ASSERT_TRUE(again.written == reference_.written)
                << "allocation " << k << " failed: later document differs";
            ASSERT_EQ(again.digest, reference_.digest) << "allocation " << k << " failed: later read differs";
        }
        ASSERT_EQ(alloc_test::liveBlocks(), live) << "allocation " << k << " failed: blocks leaked";
        if (!thrown) break;
    }
}

TEST(AllocationFailureOfAByteArray, ItKeepsItsContents) {
    orvel::ByteArray a;
    a.appendBytes("abcdef", 6);
    ASSERT_EQ(a.capacity(), 6u);
    struct Case {
        const char* name;
        void (*grow)(orvel::ByteArray&);
    } cases[] = {
        {"appendByte", [](orvel::ByteArray& b) { b.appendByte('g'); }},
        {"appendBytes", [](orvel::ByteArray& b) { b.appendBytes(std::string(1000, 'x').data(), 1000); }},
        {"reserve", [](orvel::ByteArray& b) { b.reserve(1000); }},
        {"resize", [](orvel::ByteArray& b) { b.resize(1000); }},
        {"extend", [](orvel::ByteArray& b) { b.extend(1000); }},
    };
    for (const Case& c : cases) {
        bool caught = false;
        try {
            // The test's own string is made before the failure is armed.
            FailureScope failure(c.grow == cases[1].grow ? 2 : 1);
            c.grow(a);
        } catch (const std::bad_alloc&) {
            caught = true;
        }
        EXPECT_TRUE(caught) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data()), a.size()), "abcdef") << c.name;
        EXPECT_EQ(a.capacity(), 6u) << c.name;
    }
}

}  // namespace
