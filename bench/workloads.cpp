#include "workloads.h"

#include "decode_floor.h"
#include "orvel_handles.h"
#include "orvel_ink.h"
#include "protobuf_ink.h"

#include <sstream>

namespace orvel_bench {

namespace {

std::vector<unsigned char> copyOut(Serializer& serializer) {
    const unsigned char* data = serializer.getData();
    return std::vector<unsigned char>(data, data + serializer.getDataSize());
}

// What a correct reader of the scalar document hands to its sink.
ValueSink expectedScalars(const ScalarSet& set) {
    ValueSink sink;
    for (const ScalarRecord& record : set.records) {
        switch (record.kind) {
            case ScalarKind::Int:
                sink.addInt(record.intValue);
                break;
            case ScalarKind::Float:
                sink.addFloat(record.floatValue);
                break;
            case ScalarKind::Bytes:
                sink.addBytes(set.bytes.data() + record.offset, record.length);
                break;
        }
    }
    return sink;
}

std::string compareStrokes(const char* reader, const ValueSink& got, const ValueSink& want) {
    std::ostringstream problem;
    if (got.strokes() != want.strokes() || got.pointValues() != want.pointValues() ||
        got.pressureValues() != want.pressureValues() || got.floatTotal() != want.floatTotal()) {
        problem << reader << ": strokes " << got.strokes() << " (want " << want.strokes()
                << "), point values " << got.pointValues() << " (want " << want.pointValues()
                << "), pressure values " << got.pressureValues() << " (want " << want.pressureValues()
                << "), sum " << got.floatTotal() << " (want " << want.floatTotal() << ")\n";
    }
    return problem.str();
}

}  // namespace

Workloads makeWorkloads() {
    Workloads w;
    w.page = makeInkPage(InkShape{});
    w.scalars = makeScalarSet(ScalarShape{});

    SerializerHandle serializer = newSerializer();
    writeInkDocument(*serializer, w.page);
    w.inkDocument = copyOut(*serializer);
    serializer->reset();
    writeScalarDocument(*serializer, w.scalars);
    w.scalarDocument = copyOut(*serializer);

    pb::Page message;
    writeProtobufPage(w.page, message, w.protobufDocument);

    ParserHandle parser = newParser();
    ValueSink sink;
    parser->setInput(w.scalarDocument.data(), static_cast<int>(w.scalarDocument.size()), false);
    readScalarDocument(*parser, sink, w.scalarEvents);
    return w;
}

std::string checkWorkloads(const Workloads& w) {
    ValueSink floor;
    FloorScratch floorScratch;
    decodeFloor(w.page, floorScratch, floor);
    if (floor.strokes() != w.page.strokes.size() || floor.pointValues() != 2 * w.page.pointCount) {
        return "decode floor: wrong stroke or point count\n";
    }

    std::string problem;
    ParserHandle parser = newParser();
    ValueSink orvel;
    parser->setInput(w.inkDocument.data(), static_cast<int>(w.inkDocument.size()), false);
    if (readInkDocument(*parser, orvel) != Orvel::END_DOCUMENT) {
        problem += "Orvel ink parse: ended in ERROR\n";
    }
    problem += compareStrokes("Orvel ink parse", orvel, floor);
    if (orvel.others() != 3 * w.page.groups.size()) {
        std::ostringstream line;
        line << "Orvel ink parse: " << orvel.others() << " attribute and transform values, want "
             << 3 * w.page.groups.size() << "\n";
        problem += line.str();
    }

    pb::Page message;
    ProtobufScratch protobufScratch;
    ValueSink protobuf;
    if (!readProtobufPage(w.protobufDocument, message, protobufScratch, protobuf)) {
        problem += "protobuf parse failed\n";
    }
    problem += compareStrokes("protobuf parse", protobuf, floor);

    ValueSink scalars;
    std::size_t events = 0;
    parser->setInput(w.scalarDocument.data(), static_cast<int>(w.scalarDocument.size()), false);
    if (readScalarDocument(*parser, scalars, events) != Orvel::END_DOCUMENT) {
        problem += "Orvel scalar parse: ended in ERROR\n";
    }
    ValueSink want = expectedScalars(w.scalars);
    if (scalars.others() != want.others() || scalars.intTotal() != want.intTotal() ||
        scalars.otherTotal() != want.otherTotal()) {
        std::ostringstream line;
        line << "Orvel scalar parse: " << scalars.others() << " values (want " << want.others()
             << "), int sum " << scalars.intTotal() << " (want " << want.intTotal() << "), float sum "
             << scalars.otherTotal() << " (want " << want.otherTotal() << ")\n";
        problem += line.str();
    }
    return problem;
}

}  // namespace orvel_bench
