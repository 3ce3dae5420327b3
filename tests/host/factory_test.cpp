// The factory as a host sees it: the lines it prints, contexts shared between
// parsers and serializers in every order of creation and destruction, and
// the exported trivial items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_support.h"

namespace {

using orvel_host::captured;
using orvel_host::traceOf;

// A parser prints this line for every creation, even when it joins an existing context. The reset
// line comes with each new context, and the line after it only when a parser makes its own
// context.
const std::string kMalloc = "\n####malloc PullParser\n\n";
const std::string kReset = "handContext reset\n";
const std::string kNewParser = "\n####$$$$ new HandPullParser\n\n";
const std::string kDelete = "\n####delete PullParser\n\n";

// The second parser joins the first one's context, so it prints only the malloc line. Deleting the
// first leaves the context in use by the second and prints the same line as the last deletion, as
// does deleting null.
TEST(HostFactory, ParserLinesInTheirOrder) {
    PullParser* first = nullptr;
    EXPECT_EQ(captured([&] { first = Orvel::Factory::newPullParser(0); }), kMalloc + kReset + kNewParser);
    ASSERT_NE(first, nullptr);
    PullParser* second = nullptr;
    EXPECT_EQ(captured([&] { second = Orvel::Factory::newPullParser(first->getContext()); }), kMalloc);
    EXPECT_EQ(second->getContext(), first->getContext());
    EXPECT_EQ(captured([&] { Orvel::Factory::delPullParser(first); }), kDelete);
    EXPECT_EQ(captured([&] { Orvel::Factory::delPullParser(second); }), kDelete);
    EXPECT_EQ(captured([&] { Orvel::Factory::delPullParser(nullptr); }), kDelete);
}

// A serializer has no lines of its own: its only output is the reset of a context it had to make.
// Joining an existing context and deleting, null included, must print nothing.
TEST(HostFactory, SerializerPrintsOnlyTheContextsResetLine) {
    Serializer* first = nullptr;
    EXPECT_EQ(captured([&] { first = Orvel::Factory::newSerializer(0); }), kReset);
    ASSERT_NE(first, nullptr);
    Serializer* second = nullptr;
    EXPECT_EQ(captured([&] { second = Orvel::Factory::newSerializer(first->getContext()); }), "");
    EXPECT_EQ(second->getContext(), first->getContext());
    EXPECT_EQ(captured([&] { Orvel::Factory::delSerializer(first); }), "");
    EXPECT_EQ(captured([&] { Orvel::Factory::delSerializer(second); }), "");
    EXPECT_EQ(captured([&] { Orvel::Factory::delSerializer(nullptr); }), "");
}

// Both handles are read while both objects are alive, so two live contexts are compared. The
// serializer's deletion is silent, which leaves one delete line at the end of the expected output.
TEST(HostFactory, EachNewContextHasItsOwnHandle) {
    PullParser* a = nullptr;
    Serializer* b = nullptr;
    long ha = 0, hb = 0;
    std::string out = captured([&] {
        a = Orvel::Factory::newPullParser(0);
        b = Orvel::Factory::newSerializer(0);
        ha = a->getContext();
        hb = b->getContext();
        Orvel::Factory::delSerializer(b);
        Orvel::Factory::delPullParser(a);
    });
    EXPECT_NE(ha, 0);
    EXPECT_NE(hb, 0);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(out, kMalloc + kReset + kNewParser + kReset + kDelete);
}

enum class Kind { kParser, kSerializer };

// One holder of a context, either kind.
struct Holder {
    // Creation is captured to keep the library's lines out of the test's own output. Google Test
    // allows one capture of standard output at a time, so a Holder must not be made or destroyed
    // inside another captured() call.
    Holder(Kind k, long handle) : kind(k) {
        captured([&] {
            if (kind == Kind::kParser) {
                parser = Orvel::Factory::newPullParser(handle);
            } else {
                serializer = Orvel::Factory::newSerializer(handle);
            }
        });
    }
    // One of the two pointers is still null here; the factory takes null for both kinds, so the
    // kind needs no test.
    ~Holder() {
        captured([&] {
            Orvel::Factory::delPullParser(parser);
            Orvel::Factory::delSerializer(serializer);
        });
    }
    long handle() const { return parser != nullptr ? parser->getContext() : serializer->getContext(); }

    // Reads or writes a document, showing that the holder still works.
    void checkUsable() const {
        // After the leading 0x00, 0x04 counts the four bytes that follow. 0x39 is tag 57 with a
        // body of 0x02 bytes, and in it 0x60 is tag 96 with the value 5, hence "5:96=5".
        if (kind == Kind::kParser) {
            EXPECT_EQ(traceOf(parser, {0x00, 0x04, 0x39, 0x02, 0x60, 0x05}), "3:85 3:57 5:96=5 4:57 2:85");
            return;
        }
        // This runs more than once on the same serializer and expects the same trace each time, so
        // startDocument must begin a fresh document and not append to the last one.
        captured([&] {
            serializer->startDocument();
            serializer->startTag(57);
            serializer->writeInt(96, 300);
            serializer->endTag(57);
            serializer->endDocument();
        });
        std::vector<unsigned char> doc(serializer->getData(),
                                       serializer->getData() + serializer->getDataSize());
        // The reader gets a context of its own, so reading back neither depends on the shared
        // context nor changes it.
        Holder reader(Kind::kParser, 0);
        EXPECT_EQ(traceOf(reader.parser, doc), "3:85 3:57 5:96=300 4:57 2:85");
    }

    Kind kind;
    PullParser* parser = nullptr;
    Serializer* serializer = nullptr;
};

struct SharingCase {
    Kind first;
    Kind second;
    bool firstGoesFirst;
};

// The eight cases are both kinds for the first holder, both for the second, and both orders of
// destruction. In each, the context must survive until its last holder goes.
TEST(HostFactory, SharedContextOutlivesEitherHolderInEitherOrder) {
    const SharingCase cases[] = {
        {Kind::kParser, Kind::kParser, true},         {Kind::kParser, Kind::kParser, false},
        {Kind::kParser, Kind::kSerializer, true},     {Kind::kParser, Kind::kSerializer, false},
        {Kind::kSerializer, Kind::kParser, true},     {Kind::kSerializer, Kind::kParser, false},
        {Kind::kSerializer, Kind::kSerializer, true}, {Kind::kSerializer, Kind::kSerializer, false},
    };
    for (const SharingCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << static_cast<int>(c.first) << static_cast<int>(c.second) << c.firstGoesFirst);
        // The holders are on the heap because each case chooses which one is destroyed first;
        // scoped objects would go in a fixed order.
        Holder* first = new Holder(c.first, 0);
        Holder* second = new Holder(c.second, first->handle());
        EXPECT_EQ(second->handle(), first->handle());
        first->checkUsable();
        second->checkUsable();
        Holder* gone = c.firstGoesFirst ? first : second;
        Holder* kept = c.firstGoesFirst ? second : first;
        delete gone;
        kept->checkUsable();
        // A new holder can still join through the survivor's handle.
        Holder* third = new Holder(c.first, kept->handle());
        EXPECT_EQ(third->handle(), kept->handle());
        // From here the third holder, which joined after one of the founders was gone, is the only
        // one keeping the context alive.
        delete kept;
        third->checkUsable();
        delete third;
    }
}

// The serializer joins after the data was set, so a null pointer and size 0 show that reserved
// data does not pass to it through the shared context.
TEST(HostFactory, SerializerOnAParsersContextSeesNoReservedData) {
    Holder parser(Kind::kParser, 0);
    const unsigned char junk[3] = {1, 2, 3};
    parser.parser->setReservedData(junk, 3, true);
    Holder serializer(Kind::kSerializer, parser.handle());
    EXPECT_EQ(serializer.serializer->getReservedData(), nullptr);
    EXPECT_EQ(serializer.serializer->getReservedDataSize(), 0);
}

TEST(HostExports, TrivialItems) {
    EXPECT_EQ(fnOrvel(), 42);
    EXPECT_EQ(nOrvel, 0);
    COrvel a;
    COrvel b;
    EXPECT_EQ(&(b = a), &b);
    Holder parser(Kind::kParser, 0);
    parser.checkUsable();
    // The value is read again after a parser has been made and used, to show that parsing leaves
    // it at 0.
    EXPECT_EQ(nOrvel, 0);
}

}  // namespace
