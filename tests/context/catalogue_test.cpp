// Which node handles which tag: every one of the 256 tag values, at the top
// level and under a parent.
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <typeinfo>
#include <vector>

#include "codec/tags.h"
#include "context/quiet_context.h"
#include "nodes/trunk.h"
#include "sources/offsets_run.h"
#include "sources/proxy.h"
#include "sources/source_nodes.h"

namespace orvel {
namespace {

using orvel_test::quietContext;

// Where the node of a tag comes from.
enum class Origin { kNone, kEmbedded, kCreated };

using Member = Node* (*)(HandContext&);

// A row covers the inclusive tag range first to last, and every tag in it must pass the same
// checks. The type pointers are null only in rows without a node. The member functions are null
// for created nodes too, because those have no fixed address in the context to compare with.
struct CatalogueRow {
    int first;
    int last;
    Origin origin;
    const std::type_info* atTop;  // class of lookup(tag, none)
    const std::type_info* under;  // class of lookup(tag, parent)
    Member topMember;             // embedded: the object of lookup(tag, none)
    Member underMember;           // embedded: the object of lookup(tag, parent)
    // Tags 79 to 82 are the case for a value other than -1: they select drawAttribIndex, whose tag
    // must read 48 afterwards, not 79 to 82.
    int tagField;                 // the node's tag afterwards; -1: the tag asked for
    bool globalAtTop;
    bool globalUnder;
};

// Taking the member pointer as a template argument gives each embedded node a plain function of
// its own, so a row can name the node before there is a context. checkLookup passes the context in
// later, since each context has its own nodes.
template <typename T, auto member>
Node* embedded(HandContext& c) {
    // The address converts to Node* here, so this compiles only for members whose class derives
    // from Node.
    return &(c.*member);
}

// The null type pointers are harmless because checkLookup returns for kNone before it dereferences
// them.
CatalogueRow none(int first, int last) {
    return {first, last, Origin::kNone, nullptr, nullptr, nullptr, nullptr, -1, false, false};
}
// Expects the same class and section with and without a parent. Where the two levels differ,
// ranged has to be used.
template <typename T>
CatalogueRow created(int first, int last, bool global = false) {
    return {first, last, Origin::kCreated, &typeid(T), &typeid(T), nullptr, nullptr, -1, global, global};
}
// Expects one and the same object at both levels, so a lookup under a parent takes over the node
// that the top level lookup returned.
template <typename T, auto member>
CatalogueRow fixed(int first, int last, bool global, int tagField = -1) {
    return {first,
            last,
            Origin::kEmbedded,
            &typeid(T),
            &typeid(T),
            &embedded<T, member>,
            &embedded<T, member>,
            tagField,
            global,
            global};
}
// For tags whose embedded node depends on the level: tag 100 gives longNodeGlobal without a parent
// and longNode under one. Both keep the tag asked for, hence the -1.
template <typename Top, auto top, typename Under, auto under>
CatalogueRow ranged(int first, int last, bool globalAtTop, bool globalUnder) {
    return {first,
            last,
            Origin::kEmbedded,
            &typeid(Top),
            &typeid(Under),
            &embedded<Top, top>,
            &embedded<Under, under>,
            -1,
            globalAtTop,
            globalUnder};
}

// Rows must stand in ascending order and adjoin, or EveryTagValueHasExactlyOneRow fails. Similar
// classes can differ in origin: tag 50 is the embedded pointsNode, while tag 67 creates a Points
// node for each lookup that finds no idle one.
std::vector<CatalogueRow> catalogue() {
    using C = HandContext;
    return {
        none(0, 1),
        fixed<SVGRect, &C::rectNode>(2, 2, true),
        fixed<DrawAttribTable, &C::drawAttribTable>(3, 3, true),
        fixed<TransformTable, &C::transformTable>(4, 4, true),
        fixed<PathDataCount, &C::pathDataCount>(5, 5, true),
        fixed<VerbsCount, &C::verbsCount>(6, 6, true),
        fixed<PointCount, &C::pointCount>(7, 7, true),
        fixed<PressureCount, &C::pressureCount>(8, 8, true),
        fixed<LongNodeGlobal, &C::longNodeGlobal>(9, 9, true),
        created<Trunk>(10, 47),
        fixed<DrawAttribIndex, &C::drawAttribIndex>(48, 48, false),
        fixed<TransformIndex, &C::transformIndex>(49, 49, false),
        fixed<Points, &C::pointsNode>(50, 50, false),
        created<Trunk>(51, 52),  // not the embedded pressure and verbs nodes
        created<TextSourceOld>(53, 53),
        created<Rect124>(54, 54),
        created<ImageSourceOld>(55, 55),
        created<TrunkShape>(56, 56),
        created<Trunk>(57, 61),
        created<FloatNode>(62, 62),
        created<LongNode>(63, 63),
        created<FloatNode>(64, 65),
        created<Offsets>(66, 66),
        created<Points>(67, 67),
        fixed<OffsetTable, &C::offsetTable>(68, 68, true),
        created<ImageSource>(69, 69),
        created<TextSource>(70, 70),
        created<Trunk>(71, 71),
        created<TrunkCandidate>(72, 72),
        created<VoidNode>(73, 74),
        created<LongNodeGlobal>(75, 75, true),
        created<FloatNode>(76, 76),
        created<ImageSource>(77, 77),
        created<TextSource>(78, 78),
        fixed<DrawAttribIndex, &C::drawAttribIndex>(79, 82, false, 48),
        fixed<Outline, &C::outlineNode>(83, 83, false),
        fixed<Track, &C::trackNode>(84, 84, false),
        created<Trunk>(85, 95),
        ranged<LongNodeGlobal, &C::longNodeGlobal, LongNode, &C::longNode>(96, 111, true, false),
        ranged<FloatNodeGlobal, &C::floatNodeGlobal, FloatNode, &C::floatNode>(112, 126, true, false),
        created<ProxyLatency>(127, 127),
        fixed<ArrayNode, &C::arrayNode>(128, 255, false),
    };
}

// next is the lowest tag not yet covered. After the row 10 to 47 it is 48, so a row starting at 49
// would show a gap and one starting at 47 an overlap.
TEST(TagCatalogue, EveryTagValueHasExactlyOneRow) {
    int next = 0;
    for (const CatalogueRow& row : catalogue()) {
        ASSERT_EQ(row.first, next);
        // A reversed row such as 5 to 4 would leave next at 5 and go unnoticed, while the loops
        // over its tags ran zero times.
        ASSERT_LE(row.first, row.last);
        next = row.last + 1;
    }
    EXPECT_EQ(next, 256);
}

// Checks one lookup against its row; `parent` is null for the top level.
void checkLookup(HandContext& ctx, const CatalogueRow& row, int tag, Node* parent, Node* n) {
    // The level follows from the parent alone, and it picks which half of the row applies.
    const bool top = parent == nullptr;
    if (row.origin == Origin::kNone) {
        EXPECT_EQ(n, nullptr);
        return;
    }
    // In a helper a failed ASSERT leaves only the helper, so the dereferences below are skipped
    // and the caller goes on with its next lookup.
    ASSERT_NE(n, nullptr);
    // This compares the exact dynamic class, so a subclass of the expected class fails as well.
    EXPECT_EQ(typeid(*n), top ? *row.atTop : *row.under) << typeid(*n).name();
    // Tag 80 lies in the row with tagField 48, so the node must say 48. Tag 100 lies in a row with
    // -1, so the node must say 100.
    EXPECT_EQ(n->tag, row.tagField < 0 ? tag : row.tagField);
    EXPECT_EQ(n->isGlobal(), top ? row.globalAtTop : row.globalUnder);
    EXPECT_EQ(n->parent, parent);
    EXPECT_EQ(n->context, &ctx);
    if (row.origin == Origin::kEmbedded) {
        // Class and tag would also match a copy. Comparing addresses proves that the node is the
        // member of this very context.
        EXPECT_EQ(n, (top ? row.topMember : row.underMember)(ctx));
        EXPECT_FALSE(n->dynamic);
    } else {
        EXPECT_TRUE(n->dynamic);
        EXPECT_FALSE(n->idle);
        EXPECT_EQ(n->state, NONE);
    }
}

TEST(TagCatalogue, LookupGivesTheClassOriginTagAndSectionOfEveryTag) {
    auto ctx = quietContext();
    // The container is never released, so the later lookups of tag 57 cannot return it as a
    // recycled node.
    Node* container = ctx->lookup(57, nullptr);
    ASSERT_NE(container, nullptr);
    for (const CatalogueRow& row : catalogue()) {
        for (int tag = row.first; tag <= row.last; ++tag) {
            SCOPED_TRACE(testing::Message() << "tag " << tag);
            Node* atTop = ctx->lookup(tag, nullptr);
            // This check has to run before the second lookup. For a fixed row both lookups return
            // the same object, and the second one sets its parent to the container, so a later
            // check would no longer find the null parent.
            checkLookup(*ctx, row, tag, nullptr, atTop);
            Node* under = ctx->lookup(tag, container);
            checkLookup(*ctx, row, tag, container, under);
            if (row.origin == Origin::kCreated) {
                // Neither was handed back, so the second is a node of its own.
                EXPECT_NE(atTop, under);
            }
        }
    }
}

// The class a node is, as its unqualified name.
std::string classNameOf(const Node& n) {
    int status = 0;
    // With a null buffer __cxa_demangle allocates the result with malloc, so it is released with
    // free below. On failure it returns null, the raw type name is used instead, and free accepts
    // the null.
    char* full = abi::__cxa_demangle(typeid(n).name(), nullptr, nullptr, &status);
    std::string name = status == 0 && full != nullptr ? full : typeid(n).name();
    std::free(full);
    const std::string prefix = "orvel::";
    // Only a leading prefix is cut: "orvel::Trunk" becomes "Trunk", and a name without it stays
    // whole.
    return name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : name;
}

// The tag table that the tool and the documentation read says what the
// catalogue does: the class and section of every tag, at the top and inside.
TEST(TagCatalogue, TagTableNamesTheClassAndSectionOfEveryTag) {
    auto ctx = quietContext();
    Node* container = ctx->lookup(57, nullptr);
    ASSERT_NE(container, nullptr);
    for (int tag = 0; tag < 256; ++tag) {
        SCOPED_TRACE(testing::Message() << "tag " << tag);
        const TagInfo& info = tagInfo(tag);
        // The cast is needed because a braced list of a bare nullptr and a Node* has no common
        // type to deduce.
        for (Node* parent : {static_cast<Node*>(nullptr), container}) {
            const bool top = parent == nullptr;
            Node* n = ctx->lookup(tag, parent);
            // A tag of kind kNone must give null at both levels, so the loop goes on to the other
            // parent instead of stopping.
            if (info.kind == RecordKind::kNone) {
                EXPECT_EQ(n, nullptr);
                continue;
            }
            ASSERT_NE(n, nullptr);
            // The table is asked per level because tags 96 to 126 change both class and section
            // under a parent.
            EXPECT_EQ(classNameOf(*n), info.className(top));
            EXPECT_EQ(n->isGlobal(), info.globalAt(top));
        }
    }
}

TEST(TagCatalogue, TagsBeyondOneByteSelectTheArrayNodeAndStayWhole) {
    auto ctx = quietContext();
    Node* container = ctx->lookup(57, nullptr);
    // Cut to their low byte these would select other nodes: 256 becomes 0, which has none, 0x1234
    // becomes 52, a created trunk, and -200 becomes 56, a TrunkShape. -1 and INT_MAX would become
    // 255 and still reach the array node, but with the wrong tag.
    const int tags[] = {256, 0x1234, INT_MAX, -1, -200, INT_MIN};
    for (int tag : tags) {
        SCOPED_TRACE(tag);
        for (Node* parent : {static_cast<Node*>(nullptr), container}) {
            Node* n = ctx->lookup(tag, parent);
            EXPECT_EQ(n, &ctx->arrayNode);
            EXPECT_EQ(n->tag, tag);
            EXPECT_EQ(n->parent, parent);
        }
    }
}

TEST(TagCatalogue, TagsWithoutNodeChangeNothing) {
    auto ctx = quietContext();
    Node* container = ctx->lookup(57, nullptr);
    // Handed back below, this node is the one that the next lookup of tag 58 must return. The last
    // check uses that to show that the failed lookups left the idle nodes alone.
    Node* idle = ctx->lookup(58, nullptr);
    ctx->release(idle);
    // A marker value: a lookup that wrote the tag before finding out that there is no node would
    // replace the 100 with 0 or 1.
    ctx->longNodeGlobal.tag = 100;
    for (int tag : {0, 1}) {
        EXPECT_EQ(ctx->lookup(tag, nullptr), nullptr);
        EXPECT_EQ(ctx->lookup(tag, container), nullptr);
    }
    EXPECT_EQ(ctx->longNodeGlobal.tag, 100);
    EXPECT_EQ(container->parent, nullptr);
    EXPECT_EQ(ctx->lookup(58, nullptr), idle);
}

TEST(TagCatalogue, RangeNodeAskedForUnderItselfKeepsItsParent) {
    auto ctx = quietContext();
    Node* container = ctx->lookup(57, nullptr);
    Node* const nodes[] = {&ctx->longNode, &ctx->floatNode, &ctx->arrayNode};
    // Paired with nodes by index: 100 lies in the longNode range, 120 in the floatNode range and
    // 200 in the arrayNode range.
    const int tags[] = {100, 120, 200};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(tags[i]);
        // A known parent is set first, so that a link left alone can be told from one set to the
        // node itself or to null.
        nodes[i]->parent = container;
        Node* n = ctx->lookup(tags[i], nodes[i]);
        EXPECT_EQ(n, nodes[i]);
        EXPECT_EQ(n->parent, container);
        // Only the parent is kept. The tag is still written, as in any other lookup of these
        // nodes.
        EXPECT_EQ(n->tag, tags[i]);
    }
}

TEST(TagCatalogue, FixedNodeAskedForUnderItselfKeepsItsParent) {
    // A node never becomes its own parent, or walking up from it would not end.
    auto ctx = quietContext();
    Node* container = ctx->lookup(57, nullptr);
    for (int tag : {48, 49, 50, 68, 79, 80, 81, 82, 83, 84}) {
        SCOPED_TRACE(tag);
        Node* fixed = ctx->fixedNode(tag, nullptr);
        ASSERT_NE(fixed, nullptr);
        // Set anew on each pass, because tags 48 and 79 to 82 share one node.
        fixed->parent = container;
        EXPECT_EQ(ctx->lookup(tag, fixed), fixed);
        EXPECT_EQ(fixed->parent, container);
    }
}

TEST(TagCatalogue, StrokeNodeOpenAsAnAncestorIsNotHandedOutAgain) {
    auto ctx = quietContext();
    Node* container = ctx->lookup(57, nullptr);
    for (int tag : {83, 84}) {
        SCOPED_TRACE(tag);
        Node* stroke = ctx->lookup(tag, nullptr);
        ASSERT_NE(stroke, nullptr);
        // Marks the node by hand as open in a walk, as an ancestor would be. Handing it out again
        // would overwrite the parent of a node still in use.
        stroke->busy = true;
        EXPECT_EQ(ctx->lookup(tag, container), nullptr);
        // The refusal must come before the link is written, so the null parent of the first lookup
        // is still there.
        EXPECT_EQ(stroke->parent, nullptr);
    }
    // A reset ends every walk, so both are free again.
    orvel_test::captureOutput([&] { ctx->reset(); });
    EXPECT_EQ(ctx->lookup(84, container), &ctx->trackNode);
    EXPECT_EQ(ctx->lookup(83, container), &ctx->outlineNode);
}

}  // namespace
}  // namespace orvel
