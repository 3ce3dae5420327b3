/*
 * Builds a reproducible list of random scalar records, writes it as a nested document and reads
 * such a document back. The records hold their int and float values directly, while byte arrays
 * lie end to end in one shared buffer and are found by offset and length. Writing rebuilds the
 * container structure from the shape stored in the set, so the records themselves stay a flat
 * list. Reading ignores the structure and passes only the values to the sink.
 */
#include "scalar_records.h"

#include <random>

#include "codec/tags.h"

namespace orvel_bench {

namespace {

// Both ends of a range belong to it, so first 10 and last 19 make 10 tags.
constexpr int tagCount(orvel::TagRange r) { return r.last - r.first + 1; }

constexpr int INT_TAG_FIRST = orvel::kIntegerTags.first;
constexpr int INT_TAG_COUNT = tagCount(orvel::kIntegerTags);
constexpr int FLOAT_TAG_FIRST = orvel::kFloatTags.first;
constexpr int FLOAT_TAG_COUNT = tagCount(orvel::kFloatTags);
constexpr int BYTES_TAG_FIRST = orvel::kByteArrayTags.first;
constexpr int BYTES_TAG_COUNT = tagCount(orvel::kByteArrayTags);

// Draws one record of a random kind and appends its payload, if any, to bytes. The number and
// order of draws from rng decide all later records, so one more draw here changes the whole set
// for the same seed.
ScalarRecord makeRecord(std::mt19937& rng, const ScalarShape& shape, std::vector<unsigned char>& bytes) {
    ScalarRecord record;
    switch (rng() % 3) {
        case 0:
            record.kind = ScalarKind::Int;
            record.tag = INT_TAG_FIRST + static_cast<int>(rng() % INT_TAG_COUNT);
            // Shifts spread the values over every varint length.
            record.intValue = static_cast<int>(rng() >> (rng() % 32));
            break;
        case 1:
            record.kind = ScalarKind::Float;
            record.tag = FLOAT_TAG_FIRST + static_cast<int>(rng() % FLOAT_TAG_COUNT);
            // Gives 0 to 999.99 in steps of a hundredth: a draw of 12345 becomes about 123.45.
            record.floatValue = static_cast<float>(rng() % 100000) * 0.01f;
            break;
        default:
            record.kind = ScalarKind::Bytes;
            record.tag = BYTES_TAG_FIRST + static_cast<int>(rng() % BYTES_TAG_COUNT);
            // Taken before the bytes are appended, so that it marks the start of this payload. An
            // offset stays valid when the growing vector moves its storage; a pointer would not.
            record.offset = static_cast<std::uint32_t>(bytes.size());
            // The + 1 makes maxBytesLength itself possible, and length 0 occurs too.
            record.length = static_cast<int>(rng() % static_cast<std::uint32_t>(shape.maxBytesLength + 1));
            for (int i = 0; i < record.length; ++i) {
                bytes.push_back(static_cast<unsigned char>(rng()));
            }
            break;
    }
    return record;
}

void writeRecord(Serializer& serializer, const ScalarSet& set, const ScalarRecord& record) {
    switch (record.kind) {
        case ScalarKind::Int:
            serializer.writeInt(record.tag, record.intValue);
            break;
        case ScalarKind::Float:
            serializer.writeFloat(record.tag, record.floatValue);
            break;
        case ScalarKind::Bytes:
            serializer.writeBytes(record.tag, set.bytes.data() + record.offset, record.length);
            break;
    }
}

}  // namespace

ScalarSet makeScalarSet(const ScalarShape& shape) {
    std::mt19937 rng(shape.seed);
    ScalarSet set;
    set.shape = shape;
    set.records.reserve(shape.recordCount);
    for (std::size_t i = 0; i < shape.recordCount; ++i) {
        set.records.push_back(makeRecord(rng, shape, set.bytes));
    }
    return set;
}

void writeScalarDocument(Serializer& serializer, const ScalarSet& set) {
    const ScalarShape& shape = set.shape;
    // The default shape puts 100 * 10 = 1000 records in an outer container, so a million records
    // fill 1000 outer and 10000 inner ones. Both factors must be above zero, or the loops below
    // would not advance.
    const std::size_t perOuter = shape.recordsPerInner * shape.innersPerOuter;
    serializer.startDocument();
    for (std::size_t outer = 0; outer < set.records.size(); outer += perOuter) {
        serializer.startTag(shape.outerTag);
        // The second bound ends the last, partly filled container: 250 records at 100 per inner
        // one give 100, 100 and 50.
        for (std::size_t inner = outer; inner < outer + perOuter && inner < set.records.size();
             inner += shape.recordsPerInner) {
            serializer.startTag(shape.innerTag);
            for (std::size_t i = inner; i < inner + shape.recordsPerInner && i < set.records.size(); ++i) {
                writeRecord(serializer, set, set.records[i]);
            }
            serializer.endTag(shape.innerTag);
        }
        serializer.endTag(shape.outerTag);
    }
    serializer.endDocument();
}

int readScalarDocument(PullParser& parser, ValueSink& sink, std::size_t& events) {
    for (;;) {
        int event = parser.next();
        // Counted before the switch, so the closing END_DOCUMENT or ERROR is included.
        ++events;
        switch (event) {
            case Orvel::VALUE:
                switch (parser.getValueType()) {
                    case Orvel::VALUE_INT:
                        sink.addInt(parser.getInt());
                        break;
                    case Orvel::VALUE_FLOAT:
                        sink.addFloat(parser.getFloat());
                        break;
                    case Orvel::VALUE_BYTES:
                        sink.addBytes(parser.getBytes(), parser.getBytesLength());
                        break;
                    default:
                        break;
                }
                break;
            case Orvel::END_DOCUMENT:
            case Orvel::ERROR:
                return event;
            default:
                break;
        }
    }
}

}  // namespace orvel_bench
