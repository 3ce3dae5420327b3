// Reads an example's document with a parser and shows the events it reports.
#include "doc_runner.h"

#include <Orvel.h>

#include <cstring>
#include <memory>

namespace doc {

namespace {

// More events than any example has: a parser that never ends stops here.
const std::size_t MAX_EVENTS = 1000;

struct ParserDeleter {
    void operator()(PullParser* p) const { Orvel::Factory::delPullParser(p); }
};

std::vector<float> floatsAt(const void* data, int bytes) {
    std::vector<float> out(bytes > 0 ? static_cast<std::size_t>(bytes) / sizeof(float) : 0);
    if (data != nullptr && !out.empty()) {
        std::memcpy(out.data(), data, out.size() * sizeof(float));
    }
    return out;
}

Bytes bytesAt(const unsigned char* data, int length) {
    return data == nullptr || length <= 0 ? Bytes() : Bytes(data, data + length);
}

Stroke strokeOf(const PathData& pd) {
    Stroke s;
    s.points = floatsAt(pd.pPoints, pd.nPointValues * static_cast<int>(sizeof(float)));
    s.withVerbs = pd.pVerbs != nullptr || pd.nVerbs != 0;
    if (s.withVerbs) {
        s.verbs = bytesAt(pd.pVerbs, pd.nVerbs);
    } else {
        s.pressure = floatsAt(pd.pPressure, pd.nPressure * static_cast<int>(sizeof(float)));
    }
    return s;
}

int valueTypeOf(ValueKind kind) {
    switch (kind) {
        case ValueKind::Int:
        case ValueKind::Path:
            return Orvel::VALUE_INT;
        case ValueKind::Float:
            return Orvel::VALUE_FLOAT;
        default:
            return Orvel::VALUE_BYTES;
    }
}

ValueKind defaultKind(int valueType) {
    switch (valueType) {
        case Orvel::VALUE_INT:
            return ValueKind::Int;
        case Orvel::VALUE_FLOAT:
            return ValueKind::Float;
        case Orvel::VALUE_BYTES:
            return ValueKind::Bytes;
        default:
            return ValueKind::Unexpected;
    }
}

void readValue(PullParser* p, Event& e, ValueKind kind) {
    int valueType = p->getValueType();
    e.kind = kind == ValueKind::None ? defaultKind(valueType) : kind;
    if (e.kind == ValueKind::Unexpected || valueType != valueTypeOf(e.kind)) {
        e.kind = ValueKind::Unexpected;
        e.integer = valueType;
        return;
    }
    switch (e.kind) {
        case ValueKind::Int:
            e.integer = p->getInt();
            break;
        case ValueKind::Float:
            e.real = p->getFloat();
            break;
        case ValueKind::Bytes:
            e.bytes = bytesAt(p->getBytes(), p->getBytesLength());
            break;
        case ValueKind::Floats:
            e.floats = floatsAt(p->getBytes(), p->getBytesLength());
            break;
        case ValueKind::Path: {
            const PathData* pd = Orvel::readPathData(p);
            if (pd == nullptr) {
                e.kind = ValueKind::Unexpected;
                e.integer = valueType;
            } else {
                e.stroke = strokeOf(*pd);
            }
            break;
        }
        default:
            break;
    }
}

// The current event, shown the way `expected` (when there is one) shows it.
Event currentEvent(PullParser* p, int code, const Event* expected) {
    Event e;
    e.code = code;
    bool tagged = code == Orvel::START_TAG || code == Orvel::END_TAG || code == Orvel::VALUE;
    e.hasTag = tagged || (code == Orvel::ERROR && (expected == nullptr || expected->hasTag));
    if (e.hasTag) {
        e.tag = p->getTag();
    }
    if (code == Orvel::VALUE) {
        bool sameCode = expected != nullptr && expected->code == Orvel::VALUE;
        readValue(p, e, sameCode ? expected->kind : ValueKind::None);
    }
    return e;
}

std::vector<unsigned short> units(const Bytes& bytes) {
    std::vector<unsigned short> out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out.push_back(static_cast<unsigned short>(bytes[i] | (bytes[i + 1] << 8)));
    }
    return out;
}

}  // namespace

std::vector<std::string> read(const Example& example) {
    std::unique_ptr<PullParser, ParserDeleter> p(Orvel::Factory::newPullParser(0));
    p->setInput(example.document.data(), static_cast<int>(example.document.size()), true);
    if (!example.image.empty()) {
        p->setImageData(example.image.data(), static_cast<int>(example.image.size()), true);
    }
    std::vector<unsigned short> text = units(example.text);
    if (!text.empty()) {
        p->setTextData(text.data(), static_cast<int>(text.size()), true);
    }

    std::vector<std::string> shown;
    int code = p->getEventType();
    for (;;) {
        const Event* expected =
            shown.size() < example.events.size() ? &example.events[shown.size()] : nullptr;
        shown.push_back(formatEvent(currentEvent(p.get(), code, expected)));
        if (code == Orvel::END_DOCUMENT || code == Orvel::ERROR || shown.size() >= MAX_EVENTS) {
            return shown;
        }
        code = p->next();
    }
}

std::vector<std::string> expectedEvents(const Example& example) {
    std::vector<std::string> shown;
    for (const Event& e : example.events) {
        shown.push_back(formatEvent(e));
    }
    return shown;
}

}  // namespace doc
