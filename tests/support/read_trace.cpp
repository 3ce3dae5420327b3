/*
 * Drives a parser through one framed document and writes each step into a single text stream.
 * readTrace builds the frame and loops over next(); VALUE events go on to describeValue, which
 * asks for path data first and falls back to the plain getters, and listValues spells out the
 * stroke arrays. The adjacency marks are collected beside the stream and join it on the closing
 * line.
 */
#include "support/read_trace.h"

#include <cstdio>
#include <sstream>

#include "parser/parser_harness.h"
#include "support/exact_bytes.h"

namespace orvel_test {

namespace {

// The unary plus promotes uint8_t to int, so verbs 0 and 1 print as v2[0 1] and not as raw
// characters. A null array keeps its count but shows empty brackets.
template <typename T>
void listValues(std::ostringstream& os, const char* name, const T* values, int n) {
    os << ' ' << name << n << '[';
    for (int i = 0; i < n && values != nullptr; ++i) os << (i != 0 ? " " : "") << +values[i];
    os << ']';
}

void describeValue(std::ostringstream& os, PullParser& parser, std::string& adjacency) {
    const PathData* r = Orvel::readPathData(&parser);
    if (r != nullptr) {
        listValues(os, "p", r->pPoints, r->nPointValues);
        listValues(os, "z", r->pPressure, r->nPressure);
        listValues(os, "v", r->pVerbs, r->nVerbs);
        // Strokes without pressure add no mark, so there can be fewer marks than strokes.
        if (r->pPressure != nullptr) adjacency += r->pPressure == r->pPoints + r->nPointValues ? 'a' : '-';
        return;
    }
    switch (parser.getValueType()) {
        case Orvel::VALUE_INT:
            os << " i" << parser.getInt() << " l" << parser.getLong();
            break;
        case Orvel::VALUE_FLOAT:
            os << " f" << parser.getFloat();
            break;
        case Orvel::VALUE_BYTES:
            os << " b" << parser.getBytesLength() << '[';
            if (parser.getBytes() != nullptr) os << toHex(parser.getBytes(), parser.getBytesLength());
            os << ']';
            break;
        default:
            os << " t" << parser.getValueType();
            break;
    }
}

}  // namespace

std::string readTrace(const Bytes& body, const Bytes& imagePool) {
    // A body of 200 bytes is framed as 00 C8 01, then the body.
    Bytes doc = {0x00};
    Bytes length = varint(static_cast<uint32_t>(body.size()));
    doc.insert(doc.end(), length.begin(), length.end());
    doc.insert(doc.end(), body.begin(), body.end());
    ExactInput input(doc);
    ExactInput image(imagePool);
    // Declared after the two inputs, so it is destroyed before the memory it reads.
    ParserHarness h;
    std::ostringstream os;
    std::string adjacency;
    h.input(input, false);
    captureOutput([&] { h.parser->setImageData(image.data(), image.size(), false); });
    // The cap ends the loop even if no final event comes; the pools line is still written.
    for (int i = 0; i < 1000; ++i) {
        std::string printed;
        int e = 0;
        printed = captureOutput([&] { e = h.parser->next(); });
        os << e << ':' << h.parser->getTag();
        if (e == Orvel::VALUE) describeValue(os, *h.parser, adjacency);
        os << '\n';
        std::istringstream lines(printed);
        for (std::string line; std::getline(lines, line);) os << "| " << line << '\n';
        if (e == Orvel::END_DOCUMENT || e == Orvel::ERROR) break;
    }
    orvel::HandContext& c = h.context();
    os << "pools " << c.floatPoolCapacity() << ' ' << c.verbPoolCapacity() << ' ' << c.pathDataPoolCapacity()
       << ' ' << adjacency << '\n';
    return os.str();
}

}  // namespace orvel_test
