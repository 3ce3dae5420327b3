// Which node handles which tag: the context's members for the global tags
// and the ranges, a node made per record for the others, as the tag table
// (codec/tags.h) describes them.
#include "codec/tags.h"
#include "context/hand_context.h"
#include "nodes/trunk.h"
#include "sources/offsets_run.h"
#include "sources/proxy.h"
#include "sources/source_nodes.h"

namespace orvel {

// Turns a tag into the node that handles it and links that node to its parent. lookup comes here
// with reading true, writeNode with it false. Global tags resolve through a switch to embedded
// members, while record tags and the proxy tag go through obtain and the rest through rangeNode.
// The two methods after it choose by record kind: fixedNode hands out a member or null, create
// makes a new node and passes it to adopt.
Node* HandContext::find(int tagArg, Node* parent, bool reading) {
    // Unsigned, so a negative tag becomes a huge number (-1 turns into 4294967295) and cannot slip
    // into the switch over the global tags.
    uint32_t t = static_cast<uint32_t>(tagArg);
    Node* n = nullptr;
    if (t < static_cast<uint32_t>(kFirstLocalTag)) {
        switch (t) {
            case kTagRect:
                n = &rectNode;
                break;
            case kTagDrawAttribTable:
                n = &drawAttribTable;
                break;
            case kTagTransformTable:
                n = &transformTable;
                break;
            case kTagPathDataCount:
                n = &pathDataCount;
                break;
            case kTagVerbsCount:
                n = &verbsCount;
                break;
            case kTagPointCount:
                n = &pointCount;
                break;
            case kTagPressureCount:
                n = &pressureCount;
                break;
            case kTagGlobalInteger:
                n = &longNodeGlobal;
                // Written on every lookup, so the member carries this tag whatever it held before.
                n->tag = kTagGlobalInteger;
                break;
            default:
                // Leaves before the parent link is touched, so a refused tag changes no node.
                return nullptr;
        }
    } else if (t <= static_cast<uint32_t>(kRecordTags.last) || t == kTagProxy) {
        n = obtain(tagArg, parent, reading);
        if (n == nullptr) return nullptr;
    } else {
        n = rangeNode(t, parent);
    }
    // A node found inside itself must not become its own parent, or a walk up the chain would
    // never reach the top. When writing, an embedded node keeps the parent it has, and just
    // dynamic nodes are linked.
    if (n != parent && (reading || n->dynamic)) n->parent = parent;
    return n;
}

// The choice rests on the tag alone, so the parent goes unused. Repeated records of one kind share
// the same member, and null means that no member serves the tag.
Node* HandContext::fixedNode(int tagArg, Node*) {
    switch (recordKind(tagArg)) {
        case RecordKind::kDrawAttribIndex:
            return &drawAttribIndex;
        case RecordKind::kTransformIndex:
            return &transformIndex;
        case RecordKind::kPoints:
            // The points record of a stroke; the other points tag gets a node
            // of its own per record.
            return tagArg == kTagPoints ? &pointsNode : nullptr;
        case RecordKind::kOffsetTable:
            return &offsetTable;
        case RecordKind::kStroke:
            // The cast gives both arms a common pointer type. Stroke tags other than kTagOutline
            // all share trackNode.
            return tagArg == kTagOutline ? static_cast<Node*>(&outlineNode) : &trackNode;
        default:
            return nullptr;
    }
}

Node* HandContext::create(int tagArg, Node* parent) {
    const TagInfo& info = tagInfo(tagArg);
    Node* n;
    switch (info.kind) {
        case RecordKind::kOldTextSource:
            n = new TextSourceOld(tagArg, this, *this);
            break;
        case RecordKind::kRect:
            n = new Rect124(tagArg, this);
            break;
        case RecordKind::kOldImageSource:
            n = new ImageSourceOld(tagArg, this, *this);
            break;
        case RecordKind::kShape:
            n = new TrunkShape(tagArg, this);
            break;
        case RecordKind::kFloat:
            n = new FloatNode(tagArg, this);
            break;
        case RecordKind::kInteger:
            // One record kind, two classes: the section in the tag table decides, not the tag's
            // number.
            if (info.section == Section::kGlobal) {
                n = new LongNodeGlobal(tagArg, this);
            } else {
                n = new LongNode(tagArg, this);
            }
            break;
        case RecordKind::kOffsetsRun:
            n = new Offsets(tagArg, this);
            break;
        case RecordKind::kPoints:
            n = new Points(tagArg, this, *this);
            break;
        case RecordKind::kImageSource:
            n = new ImageSource(tagArg, this, *this);
            break;
        case RecordKind::kTextSource:
            n = new TextSource(tagArg, this, *this);
            break;
        case RecordKind::kCandidate:
            n = new TrunkCandidate(this);
            break;
        case RecordKind::kRawBytes:
            n = new VoidNode(tagArg, this);
            break;
        case RecordKind::kProxy:
            n = new ProxyLatency(tagArg, this);
            break;
        default:
            // Takes in the kinds without a case above, and is the one branch that hands the parent
            // to the constructor.
            n = new Trunk(tagArg, this, parent);
            break;
    }
    return adopt(n);
}

}  // namespace orvel
