// A host program built against an installed Orvel: writes a small ink
// document (a container holding a track and a text), reads it back and
// prints one line per event, each starting with "host: ".
//
// Exits with 0 when every value read back equals the value written.
#include <Orvel.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

const int TAG_GROUP = 57;
const int TAG_TEXT_SOURCE = 70;

// Coordinates and pressure chosen on the format's fixed-point grids
// (1/16 and 1/256), so they come back exactly.
const float POINTS[] = {1.0f, 2.0f, 3.5f, 0.25f, 10.0f, 20.5f};
// On the grids 0.75 is 192/256 and 3.5 is 56/16. A value off its grid, such as 0.3, would come
// back rounded and fail the exact comparison in sameFloats.
const float PRESSURE[] = {0.25f, 0.5f, 0.75f};
// Counts floats, not points: six values are three x, y pairs, one for each pressure. Both counts
// must be changed by hand together with the arrays.
const int N_POINT_VALUES = 6;
const int N_PRESSURE = 3;
// Must stay ASCII and not empty: utf16le widens single bytes, and writeDocument takes the address
// of the first one.
const char TEXT[] = "Ink";

// Copies of the serializer's two outputs, the document bytes and the pool of 16-bit text units.
// The parser is given both.
struct Document {
    std::vector<unsigned char> data;
    std::vector<unsigned short> text;
};

// Each character becomes its own byte followed by a zero high byte: "Ink" gives 49 00 6E 00 6B 00
// in hex, six bytes.
std::vector<unsigned char> utf16le(const std::string& ascii) {
    std::vector<unsigned char> bytes;
    for (std::string::size_type i = 0; i < ascii.size(); ++i) {
        bytes.push_back(static_cast<unsigned char>(ascii[i]));
        bytes.push_back(0);
    }
    return bytes;
}

// Writes the track and the text between the start and end of one container, so the reader meets
// both values inside it.
Document writeDocument() {
    PathData track = {POINTS, N_POINT_VALUES, PRESSURE, N_PRESSURE, 0, 0, 0};
    std::vector<unsigned char> text = utf16le(TEXT);

    Serializer* serializer = Orvel::Factory::newSerializer(0);
    serializer->startDocument();
    serializer->startTag(TAG_GROUP);
    Orvel::writePathData(serializer, Orvel::TAG_TRACK, &track);
    serializer->writeBytes(TAG_TEXT_SOURCE, &text[0], static_cast<int>(text.size()));
    serializer->endTag(TAG_GROUP);
    serializer->endDocument();

    Document document;
    // Both outputs are copied before the serializer is deleted, so the document depends on nothing
    // it held.
    document.data.assign(serializer->getData(), serializer->getData() + serializer->getDataSize());
    document.text.assign(serializer->getTextData(),
                         serializer->getTextData() + serializer->getTextDataSize());
    Orvel::Factory::delSerializer(serializer);
    return document;
}

const char* eventName(int event) {
    switch (event) {
        case Orvel::START_DOCUMENT:
            return "START_DOCUMENT";
        case Orvel::END_DOCUMENT:
            return "END_DOCUMENT";
        case Orvel::START_TAG:
            return "START_TAG";
        case Orvel::END_TAG:
            return "END_TAG";
        case Orvel::VALUE:
            return "VALUE";
        case Orvel::ERROR:
            return "ERROR";
        default:
            return "UNKNOWN";
    }
}

// Compares exactly, without a tolerance. The lengths are checked first, so the loop stays inside
// both arrays; a null result counts as different.
bool sameFloats(const float* got, int n, const float* want, int wantN) {
    if (got == 0 || n != wantN) {
        return false;
    }
    for (int i = 0; i < n; ++i) {
        if (got[i] != want[i]) {
            return false;
        }
    }
    return true;
}

// Joins the values with single spaces, as in "1 2 3.5 0.25 10 20.5". A float printed with %g has
// six significant digits and fits the 32 characters easily.
std::string floatList(const float* values, int n) {
    std::string out;
    char one[32];
    for (int i = 0; i < n; ++i) {
        std::snprintf(one, sizeof one, i == 0 ? "%g" : " %g", values[i]);
        out += one;
    }
    return out;
}

// Prints a stroke value; true when it is the track that was written.
bool printTrack(const PathData* stroke) {
    if (stroke == 0) {
        std::printf("host: VALUE %d no stroke\n", Orvel::TAG_TRACK);
        return false;
    }
    // The temporary strings live until the end of the full expression, so the c_str pointers hold
    // during the call.
    std::printf("host: VALUE %d track points=[%s] pressure=[%s]\n", Orvel::TAG_TRACK,
                floatList(stroke->pPoints, stroke->nPointValues).c_str(),
                floatList(stroke->pPressure, stroke->nPressure).c_str());
    return sameFloats(stroke->pPoints, stroke->nPointValues, POINTS, N_POINT_VALUES) &&
           sameFloats(stroke->pPressure, stroke->nPressure, PRESSURE, N_PRESSURE);
}

// Prints a text value (UTF-16LE bytes); true when it is the text written.
bool printText(int tag, const unsigned char* bytes, int length) {
    std::string ascii;
    // Takes the first byte of each pair, the low one; an odd byte at the end is left out.
    for (int i = 0; i + 1 < length; i += 2) {
        ascii += static_cast<char>(bytes[i]);
    }
    std::printf("host: VALUE %d text \"%s\"\n", tag, ascii.c_str());
    return ascii == TEXT;
}

// Prints one event; true when its value is the one expected.
bool printEvent(PullParser* parser, int event) {
    int tag = parser->getTag();
    if (event == Orvel::START_TAG || event == Orvel::END_TAG) {
        std::printf("host: %s %d\n", eventName(event), tag);
        return true;
    }
    if (event != Orvel::VALUE) {
        std::printf("host: %s\n", eventName(event));
        return event != Orvel::ERROR;
    }
    // Tested before the value type, since a track is read through readPathData and not as a byte
    // run.
    if (tag == Orvel::TAG_TRACK) {
        return printTrack(Orvel::readPathData(parser));
    }
    if (parser->getValueType() == Orvel::VALUE_BYTES) {
        return printText(tag, parser->getBytes(), parser->getBytesLength());
    }
    std::printf("host: VALUE %d unexpected\n", tag);
    return false;
}

// Walks the events until the end of the document or an error, and succeeds only if each check
// passed and the walk reached END_DOCUMENT.
bool readDocument(const Document& document) {
    PullParser* parser = Orvel::Factory::newPullParser(0);
    parser->setInput(&document.data[0], static_cast<int>(document.data.size()), true);
    // The text pool may be empty, and then there is no first element to point to.
    parser->setTextData(document.text.empty() ? 0 : &document.text[0], static_cast<int>(document.text.size()),
                        true);

    bool good = true;
    // The parser already stands on an event before next is called. It is printed here, as the loop
    // prints only what next returns.
    int event = parser->getEventType();
    std::printf("host: %s\n", eventName(event));
    while (event != Orvel::END_DOCUMENT && event != Orvel::ERROR) {
        event = parser->next();
        // printEvent stands on the left of && so that events are still printed after a first
        // mismatch.
        good = printEvent(parser, event) && good;
    }
    Orvel::Factory::delPullParser(parser);
    return good && event == Orvel::END_DOCUMENT;
}

}  // namespace

int main() {
    Document document = writeDocument();
    std::printf("host: document %d bytes, text pool %d units\n", static_cast<int>(document.data.size()),
                static_cast<int>(document.text.size()));
    bool good = readDocument(document);
    std::printf("host: %s\n", good ? "round trip ok" : "round trip FAILED");
    return good ? 0 : 1;
}
