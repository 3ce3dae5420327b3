/*
 * Turns bytes, parser events and library output into short strings that tests can compare, and hex
 * text back into bytes. walk records what the getters say after each next(), describe renders
 * those records, and trace joins the two; traceOf wraps them in a fresh parser of its own. The
 * helpers that create or delete library objects do so inside captureOutput, so its limits apply to
 * them as well.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace orvel_test {

// Characters that are not hex digits are skipped wherever they stand, even between the two digits
// of a byte. A lone digit at the end is dropped: "64 A" gives the single byte 64.
Bytes hex(const std::string& text) {
    Bytes out;
    int nibbles = 0;
    unsigned value = 0;
    for (char c : text) {
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else {
            continue;
        }
        value = value * 16 + static_cast<unsigned>(d);
        if (++nibbles == 2) {
            out.push_back(static_cast<uint8_t>(value));
            nibbles = 0;
            value = 0;
        }
    }
    return out;
}

Bytes varint(uint32_t v) {
    Bytes out;
    while (v >= 0x80) {
        // The cast keeps the low eight bits: seven of value plus the continuation bit. For 300 the
        // first byte is AC, and the remaining 2 is below 0x80 and ends the run: AC 02. Zero skips
        // the loop and gives one byte, 00.
        out.push_back(static_cast<uint8_t>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<uint8_t>(v));
    return out;
}

std::string toHex(const uint8_t* data, size_t size) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < size; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", data[i]);
        if (!out.empty()) out += ' ';
        out += buf;
    }
    return out;
}

// GoogleTest allows one stdout capturer at a time, so fn must not call captureOutput or a helper
// built on it. The first flush keeps text buffered earlier out of the result; the second brings in
// what fn left in the buffer.
std::string captureOutput(const std::function<void()>& fn) {
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

std::string describe(const Event& e) {
    std::ostringstream os;
    os << e.event << ":" << e.tag;
    if (e.event == Orvel::VALUE) {
        if (e.valueType == Orvel::VALUE_INT) os << "=" << e.intValue;
        if (e.valueType == Orvel::VALUE_FLOAT) os << "=f" << e.floatValue;
        if (e.valueType == Orvel::VALUE_BYTES) os << "=b" << e.intValue;
    }
    return os.str();
}

std::string describe(const std::vector<Event>& events) {
    std::string out;
    for (const Event& e : events) {
        if (!out.empty()) out += ' ';
        out += describe(e);
    }
    return out;
}

std::vector<Event> walk(PullParser* parser, int maxEvents) {
    std::vector<Event> events;
    for (int i = 0; i < maxEvents; ++i) {
        Event e;
        e.event = parser->next();
        e.tag = parser->getTag();
        e.valueType = parser->getValueType();
        e.intValue = parser->getInt();
        e.floatValue = parser->getFloat();
        if (e.event == Orvel::VALUE && e.valueType == Orvel::VALUE_BYTES && parser->getBytes() != nullptr &&
            parser->getBytesLength() > 0) {
            e.bytes.assign(parser->getBytes(), parser->getBytes() + parser->getBytesLength());
        }
        events.push_back(e);
        // The final event is recorded before the loop stops, so a failed read shows its error and
        // tag last.
        if (e.event == Orvel::END_DOCUMENT || e.event == Orvel::ERROR) break;
    }
    return events;
}

std::string trace(PullParser* parser, int maxEvents) { return describe(walk(parser, maxEvents)); }

Bytes documentOf(Serializer* s) { return Bytes(s->getData(), s->getData() + s->getDataSize()); }

Bytes imagePoolOf(Serializer* s) {
    // An empty pool returns before its pointer is used.
    if (s->getImageDataSize() == 0) return {};
    return Bytes(s->getImageData(), s->getImageData() + s->getImageDataSize());
}

std::vector<uint16_t> textPoolOf(Serializer* s) {
    if (s->getTextDataSize() == 0) return {};
    return std::vector<uint16_t>(s->getTextData(), s->getTextData() + s->getTextDataSize());
}

std::string traceOf(const Bytes& doc, const Bytes& imagePool, const std::vector<uint16_t>& textPool) {
    // Lives outside the lambda because the capture hands back printed text, which is dropped here.
    std::string result;
    captureOutput([&] {
        PullParser* p = Orvel::Factory::newPullParser(0);
        p->setInput(doc.data(), static_cast<int>(doc.size()), true);
        p->setImageData(imagePool.data(), static_cast<int>(imagePool.size()), true);
        p->setTextData(textPool.data(), static_cast<int>(textPool.size()), true);
        result = trace(p);
        Orvel::Factory::delPullParser(p);
    });
    return result;
}

PullParser* quietParser(long handle) {
    PullParser* p = nullptr;
    captureOutput([&] { p = Orvel::Factory::newPullParser(handle); });
    return p;
}

Serializer* quietSerializer(long handle) {
    Serializer* s = nullptr;
    captureOutput([&] { s = Orvel::Factory::newSerializer(handle); });
    return s;
}

void deleteQuietly(PullParser* p) {
    captureOutput([&] { Orvel::Factory::delPullParser(p); });
}

void deleteQuietly(Serializer* s) {
    captureOutput([&] { Orvel::Factory::delSerializer(s); });
}

}  // namespace orvel_test
