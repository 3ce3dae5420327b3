// Which node handles which tag.
#include "context/hand_context.h"
#include "nodes/trunk.h"
#include "sources/offsets_run.h"
#include "sources/proxy.h"
#include "sources/source_nodes.h"

namespace orvel {

Node* HandContext::find(int tagArg, Node* parent, bool reading) {
    uint32_t t = static_cast<uint32_t>(tagArg);
    Node* n = nullptr;
    if (t < 10) {
        switch (t) {
            case 2:
                n = &rectNode;
                break;
            case 3:
                n = &drawAttribTable;
                break;
            case 4:
                n = &transformTable;
                break;
            case 5:
                n = &pathDataCount;
                break;
            case 6:
                n = &verbsCount;
                break;
            case 7:
                n = &pointCount;
                break;
            case 8:
                n = &pressureCount;
                break;
            case 9:
                n = &longNodeGlobal;
                n->tag = 9;
                break;
            default:
                return nullptr;
        }
    } else if (t <= 95 || t == 127) {
        n = obtain(tagArg, parent, reading);
        if (n == nullptr) return nullptr;
    } else {
        n = rangeNode(t, parent);
    }
    if (n != parent && (reading || n->dynamic)) n->parent = parent;
    return n;
}

Node* HandContext::fixedNode(int tagArg, Node*) {
    switch (tagArg) {
        case 48:
        case 79:
        case 80:
        case 81:
        case 82:
            return &drawAttribIndex;
        case 49:
            return &transformIndex;
        case 50:
            return &pointsNode;
        case 68:
            return &offsetTable;
        case 83:
            return &outlineNode;
        case 84:
            return &trackNode;
        default:
            return nullptr;
    }
}

Node* HandContext::create(int tagArg, Node* parent) {
    Node* n;
    switch (tagArg) {
        case 53:
            n = new TextSourceOld(tagArg, this);
            break;
        case 54:
            n = new Rect124(tagArg, this);
            break;
        case 55:
            n = new ImageSourceOld(tagArg, this);
            break;
        case 56:
            n = new TrunkShape(tagArg, this);
            break;
        case 62:
        case 64:
        case 65:
        case 76:
            n = new FloatNode(tagArg, this);
            break;
        case 63:
            n = new LongNode(tagArg, this);
            break;
        case 66:
            n = new Offsets(tagArg, this);
            break;
        case 67:
            n = new Points(tagArg, this);
            break;
        case 69:
        case 77:
            n = new ImageSource(tagArg, this);
            break;
        case 70:
        case 78:
            n = new TextSource(tagArg, this);
            break;
        case 72:
            n = new TrunkCandidate(this);
            break;
        case 73:
        case 74:
            n = new VoidNode(tagArg, this);
            break;
        case 75:
            n = new LongNodeGlobal(tagArg, this);
            break;
        case 127:
            n = new ProxyLatency(tagArg, this);
            break;
        default:
            n = new Trunk(tagArg, this, parent);
            break;
    }
    return adopt(n);
}

}  // namespace orvel
