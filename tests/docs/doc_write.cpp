// Makes an example's calls on a serializer and collects what it hands out.
#include "doc_runner.h"

#include <Orvel.h>

#include <memory>

namespace doc {

namespace {

struct SerializerDeleter {
    void operator()(Serializer* s) const { Orvel::Factory::delSerializer(s); }
};

void writeStroke(Serializer* s, int tag, const Stroke& stroke) {
    PathData pd = {stroke.points.data(), static_cast<int>(stroke.points.size()), nullptr, 0, nullptr, 0, 0};
    if (stroke.withVerbs) {
        pd.pVerbs = stroke.verbs.data();
        pd.nVerbs = static_cast<int>(stroke.verbs.size());
    } else {
        pd.pPressure = stroke.pressure.data();
        pd.nPressure = static_cast<int>(stroke.pressure.size());
    }
    Orvel::writePathData(s, tag, &pd);
}

void make(Serializer* s, const Call& c) {
    switch (c.kind) {
        case CallKind::StartDocument:
            s->startDocument();
            break;
        case CallKind::EndDocument:
            s->endDocument();
            break;
        case CallKind::StartTag:
            s->startTag(c.tag);
            break;
        case CallKind::EndTag:
            s->endTag(c.tag);
            break;
        case CallKind::WriteInt:
            s->writeInt(c.tag, static_cast<int>(c.integer));
            break;
        case CallKind::WriteLong:
            s->writeLong(c.tag, c.integer);
            break;
        case CallKind::WriteFloat:
            s->writeFloat(c.tag, static_cast<float>(c.real));
            break;
        case CallKind::WriteDouble:
            s->writeDouble(c.tag, c.real);
            break;
        case CallKind::WriteBytes:
            s->writeBytes(c.tag, c.bytes.data(), static_cast<int>(c.bytes.size()));
            break;
        case CallKind::WriteFloats:
            s->writeBytes(c.tag, c.floats.data(), static_cast<int>(c.floats.size() * sizeof(float)));
            break;
        case CallKind::WritePathData:
            writeStroke(s, c.tag, c.stroke);
            break;
    }
}

Bytes copy(const unsigned char* data, int size) {
    return data == nullptr || size <= 0 ? Bytes() : Bytes(data, data + size);
}

Bytes unitsAsBytes(const unsigned short* units, int count) {
    Bytes out;
    for (int i = 0; units != nullptr && i < count; ++i) {
        out.push_back(static_cast<unsigned char>(units[i] & 0xFF));
        out.push_back(static_cast<unsigned char>(units[i] >> 8));
    }
    return out;
}

}  // namespace

Written write(const std::vector<Call>& calls) {
    std::unique_ptr<Serializer, SerializerDeleter> s(Orvel::Factory::newSerializer(0));
    for (const Call& c : calls) {
        make(s.get(), c);
    }
    Written out;
    out.document = copy(s->getData(), s->getDataSize());
    out.image = copy(s->getImageData(), s->getImageDataSize());
    out.text = unitsAsBytes(s->getTextData(), s->getTextDataSize());
    return out;
}

}  // namespace doc
