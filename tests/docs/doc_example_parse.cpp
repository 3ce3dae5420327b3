// Reads one `orvel-example` block into an Example.
#include "doc_example.h"
#include "doc_tokens.h"

#include <Orvel.h>

#include <map>
#include <stdexcept>

namespace doc {

namespace {

// Turns the lines of one block into an Example, one statement per line, chosen by its first word
// through these tables. Each reader takes its operands from the same Tokens object in order, so
// whatever one leaves behind is seen by the next and finally by expectEnd(). The helpers throw
// std::invalid_argument with a bare reason, and parseExample() catches it and puts the markdown
// line in front. Completeness is checked only after the last line, because statements may come in
// any order.
const std::map<std::string, CallKind> CALL_WORDS = {
    {"startDocument", CallKind::StartDocument}, {"endDocument", CallKind::EndDocument},
    {"startTag", CallKind::StartTag},           {"endTag", CallKind::EndTag},
    {"writeInt", CallKind::WriteInt},           {"writeLong", CallKind::WriteLong},
    {"writeFloat", CallKind::WriteFloat},       {"writeDouble", CallKind::WriteDouble},
    {"writeBytes", CallKind::WriteBytes},       {"writeFloats", CallKind::WriteFloats},
    {"writePathData", CallKind::WritePathData},
};

const std::map<std::string, int> EVENT_WORDS = {
    {"START_DOCUMENT", Orvel::START_DOCUMENT},
    {"END_DOCUMENT", Orvel::END_DOCUMENT},
    {"START_TAG", Orvel::START_TAG},
    {"END_TAG", Orvel::END_TAG},
    {"VALUE", Orvel::VALUE},
    {"ERROR", Orvel::ERROR},
};

const std::map<std::string, ValueKind> VALUE_WORDS = {
    {"int", ValueKind::Int},       {"float", ValueKind::Float}, {"bytes", ValueKind::Bytes},
    {"floats", ValueKind::Floats}, {"path", ValueKind::Path},
};

void require(bool condition, const std::string& reason) {
    if (!condition) {
        throw std::invalid_argument(reason);
    }
}

// points FLOAT... then pressure FLOAT... or verbs HEX...
Stroke readStroke(Tokens& t) {
    Stroke stroke;
    require(t.word() == "points", "a stroke starts with `points`");
    stroke.points = t.reals();
    // The second word decides between the two forms. withVerbs records the choice.
    std::string second = t.word();
    if (second == "pressure") {
        stroke.pressure = t.reals();
    } else {
        require(second == "verbs", "`points` is followed by `pressure` or `verbs`");
        stroke.withVerbs = true;
        stroke.verbs = t.hexBytes();
    }
    return stroke;
}

Call readCall(CallKind kind, Tokens& t) {
    Call call;
    call.kind = kind;
    // These two calls take no tag, so they return before one is read. Any operand after them is
    // then refused by expectEnd().
    if (kind == CallKind::StartDocument || kind == CallKind::EndDocument) {
        return call;
    }
    call.tag = t.tag();
    switch (kind) {
        case CallKind::WriteInt:
        case CallKind::WriteLong:
            call.integer = t.integer();
            break;
        case CallKind::WriteFloat:
        case CallKind::WriteDouble:
            call.real = t.real();
            break;
        case CallKind::WriteBytes:
            call.bytes = t.hexBytes();
            break;
        case CallKind::WriteFloats:
            call.floats = t.reals();
            break;
        case CallKind::WritePathData:
            call.stroke = readStroke(t);
            break;
        // StartTag and EndTag arrive here: the tag already read is all they have.
        default:
            break;
    }
    return call;
}

void readValue(Event& event, Tokens& t) {
    // An unknown word is refused before the iterator is used, as end() must not be dereferenced.
    auto kind = VALUE_WORDS.find(t.word());
    require(kind != VALUE_WORDS.end(), "a value is int, float, bytes, floats or path");
    event.kind = kind->second;
    switch (event.kind) {
        case ValueKind::Int:
            event.integer = t.integer();
            break;
        case ValueKind::Float:
            event.real = t.real();
            break;
        case ValueKind::Bytes:
            event.bytes = t.hexBytes();
            break;
        case ValueKind::Floats:
            event.floats = t.reals();
            break;
        case ValueKind::Path:
            event.stroke = readStroke(t);
            break;
        default:
            break;
    }
}

Event readEvent(int code, Tokens& t) {
    Event event;
    event.code = code;
    bool tagged = code == Orvel::START_TAG || code == Orvel::END_TAG || code == Orvel::VALUE;
    // The tag is required for the three tagged events and optional for ERROR, where it is read
    // only if something follows the word. hasTag keeps a missing tag apart from tag 0.
    if (tagged || (code == Orvel::ERROR && !t.done())) {
        event.hasTag = true;
        event.tag = t.tag();
    }
    if (code == Orvel::VALUE) {
        readValue(event, t);
    }
    return event;
}

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

std::string readName(Tokens& t) {
    std::string name = t.word();
    for (char c : name) {
        require(isNameChar(c), "an example name has only letters, digits and '_'");
    }
    return name;
}

void readStatement(Example& example, const std::string& line) {
    Tokens t(line);
    // done() is asked first, so peek() is not reached on an empty line. Only a `#` that starts the
    // first word makes a comment.
    if (t.done() || t.peek()[0] == '#') {
        return;
    }
    std::string first = t.word();
    if (first == "example:") {
        // An empty name stands for not yet given, both here and in checkComplete().
        require(example.name.empty(), "second `example:` line");
        example.name = readName(t);
    } else if (first == "document:") {
        // Repeated lines append, so a long document can be spread over several; the two pools work
        // the same way.
        Bytes more = t.hexBytes();
        example.document.insert(example.document.end(), more.begin(), more.end());
    } else if (first == "image:") {
        Bytes more = t.hexBytes();
        example.image.insert(example.image.end(), more.begin(), more.end());
    } else if (first == "text:") {
        Bytes more = t.hexBytes();
        example.text.insert(example.text.end(), more.begin(), more.end());
    } else if (CALL_WORDS.count(first) != 0) {
        example.calls.push_back(readCall(CALL_WORDS.at(first), t));
    } else if (EVENT_WORDS.count(first) != 0) {
        example.events.push_back(readEvent(EVENT_WORDS.at(first), t));
    } else {
        throw std::invalid_argument("unknown statement: " + first);
    }
    // Refuses leftover words on every kind of statement, so a surplus operand is an error and not
    // silently dropped.
    t.expectEnd();
}

void checkComplete(const Example& example) {
    require(!example.name.empty(), "no `example:` line");
    require(!example.document.empty(), "no `document:` line");
    require(!example.calls.empty() || !example.events.empty(), "neither calls nor events");
    // Two bytes make one 16-bit unit, so an odd count would leave half a unit.
    require(example.text.size() % 2 == 0, "the text pool has an odd number of bytes");
    // An example may consist of calls alone, and then there is no last event to look at.
    if (!example.events.empty()) {
        int last = example.events.back().code;
        require(last == Orvel::END_DOCUMENT || last == Orvel::ERROR,
                "the events end with END_DOCUMENT or ERROR");
    }
}

}  // namespace

Example parseExample(const Block& block) {
    Example example;
    example.line = block.line;
    for (std::size_t i = 0; i < block.lines.size(); ++i) {
        try {
            readStatement(example, block.lines[i]);
        } catch (const std::invalid_argument& e) {
            throw std::invalid_argument("line " + std::to_string(block.line + 1 + static_cast<int>(i)) +
                                        ": " + e.what());
        }
    }
    try {
        checkComplete(example);
    } catch (const std::invalid_argument& e) {
        // What is missing has no line of its own, so the message names the opening fence.
        throw std::invalid_argument("example at line " + std::to_string(block.line) + ": " + e.what());
    }
    return example;
}

}  // namespace doc
