/*
 * Builds the benchmark inputs and checks that the readers get the right values out of them.
 * makeWorkloads encodes each ink page in several forms and writes one scalar document;
 * checkWorkloads, run after it, decodes them again. The expected values are computed from the
 * source data and passed through the same ValueSink as the decoded ones, so totals can be compared
 * exactly. Problems are collected as text, and an empty string means that everything agreed.
 */
#include "workloads.h"

#include "fixed_point.h"
#include "hershey.h"
#include "orvel_handles.h"
#include "orvel_ink.h"
#include "protobuf_ink.h"
#include "value_sink.h"

#include <sstream>
#include <utility>

namespace orvel_bench {

namespace {

// Takes a copy because the callers' serializers are destroyed when they return, while the workload
// keeps the bytes.
std::vector<unsigned char> copyOut(Serializer& serializer) {
    const unsigned char* data = serializer.getData();
    return std::vector<unsigned char>(data, data + serializer.getDataSize());
}

InkWorkload makeInkWorkload(std::string name, InkPage page) {
    InkWorkload w;
    w.name = std::move(name);
    // From here on page is moved from, so the encodings below must all read w.page. That also
    // ensures they describe the same ink.
    w.page = std::move(page);
    SerializerHandle serializer = newSerializer();
    writeInkDocument(*serializer, w.page);
    w.orvel = copyOut(*serializer);
    pb::Page message;
    writeProtobufPage(w.page, message, w.protobuf);
    w.floor = makeFloorInput(w.page);
    w.flat = makeFlatPage(w.page);
    return w;
}

// What a correct reader hands to its sink: the fixed-point codes read back.
ValueSink expectedStrokes(const InkPage& page) {
    ValueSink sink;
    std::vector<float> points;
    std::vector<float> pressure;
    for (const FixedStroke& stroke : page.fixed) {
        const std::size_t n = stroke.x.size();
        // The buffers are reused, so they must be resized for each stroke: x and y alternate in
        // points, and pressure holds one value per point.
        points.resize(2 * n);
        pressure.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            points[2 * i] = decodeCoordinate(stroke.x[i]);
            points[2 * i + 1] = decodeCoordinate(stroke.y[i]);
            pressure[i] = decodePressure(stroke.pressure[i]);
        }
        // Strokes must be added one at a time and in page order, since that decides which lane of
        // the sink a value lands in. A stroke of 9 points has 18 point values: 16 fill the eight
        // lanes twice and the last 2 go to lane 0.
        sink.addStroke(points.data(), static_cast<int>(2 * n), pressure.data(), static_cast<int>(n));
    }
    return sink;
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
                // The byte records share one array and are found by offset. The sink adds only the
                // length and the first byte, so later bytes of a record do not affect the
                // comparison.
                sink.addBytes(set.bytes.data() + record.offset, record.length);
                break;
        }
    }
    return sink;
}

// Returns an empty string on a match, otherwise one line with all the counts. The float sums are
// compared without a tolerance, which works only because both sinks add the same values in the
// same order and stroke grouping. Values counted by others() are left to the caller.
std::string compareStrokes(const std::string& reader, const ValueSink& got, const ValueSink& want) {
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

// Runs each reader over its encoding of the page and gathers the messages. A failed step does not
// end the check, so one run can report problems from several readers.
std::string checkInk(const InkWorkload& w) {
    const ValueSink want = expectedStrokes(w.page);
    std::string problem;

    FloorScratch floorScratch;
    // Each point gives x, y and pressure, so a page of 100 points must give 300 values.
    if (decodeFloor(w.floor, floorScratch) != 3 * w.page.pointCount) {
        problem += w.name + " decode floor: wrong number of values\n";
    }

    ParserHandle parser = newParser();
    ValueSink orvel;
    parser->setInput(w.orvel.data(), static_cast<int>(w.orvel.size()), false);
    if (readInkDocument(*parser, orvel) != Orvel::END_DOCUMENT) {
        problem += w.name + " Orvel parse: ended in ERROR\n";
    }
    problem += compareStrokes(w.name + " Orvel parse", orvel, want);
    // compareStrokes ignores these values, so they are checked here. A transform counts as one
    // value however many floats it has, and each group accounts for three.
    if (orvel.others() != 3 * w.page.groups.size()) {
        std::ostringstream line;
        line << w.name << " Orvel parse: " << orvel.others() << " attribute and transform values, want "
             << 3 * w.page.groups.size() << "\n";
        problem += line.str();
    }

    pb::Page message;
    ProtobufScratch protobufScratch;
    ValueSink protobuf;
    if (!readProtobufPage(w.protobuf, message, protobufScratch, protobuf)) {
        problem += w.name + " protobuf parse failed\n";
    }
    problem += compareStrokes(w.name + " protobuf parse", protobuf, want);

    // The bulk reader on the serializer's document and on the bulk writer's.
    OrvelPageWriter* writer = orvel_page_writer_new();
    OrvelPageReader* reader = orvel_page_reader_new();
    OrvelPage in = w.flat.page();
    OrvelPageDocument written;
    if (orvel_page_write(writer, &in, &written) != ORVEL_PAGE_OK) problem += w.name + " bulk write failed\n";
    struct Source {
        const char* what;
        const unsigned char* data;
        int64_t size;
    } sources[] = {{" bulk read", w.orvel.data(), static_cast<int64_t>(w.orvel.size())},
                   {" bulk read of the bulk write", written.data, written.size}};
    // Both documents go through the same reader handle, so the second pass also exercises a reader
    // that has been used before.
    for (const Source& source : sources) {
        OrvelPage page;
        ValueSink bulk;
        if (orvel_page_read(reader, source.data, source.size, nullptr, 0, nullptr, 0, &page) !=
            ORVEL_PAGE_OK) {
            problem += w.name + source.what + " failed\n";
            continue;
        }
        // Stroke k runs from offset k to offset k + 1, so the arrays need strokeCount + 1 entries.
        // Point offsets count points, not floats: with offsets 0, 4, 7, stroke 1 starts at float 8
        // and has 6 values.
        for (int64_t k = 0; k < page.strokeCount; ++k) {
            int64_t p0 = page.pointOffsets[k], z0 = page.pressureOffsets[k];
            bulk.addStroke(page.points + 2 * p0, static_cast<int>(2 * (page.pointOffsets[k + 1] - p0)),
                           page.pressure + z0, static_cast<int>(page.pressureOffsets[k + 1] - z0));
        }
        problem += compareStrokes(w.name + source.what, bulk, want);
    }
    // Freed only after the loop, which still reads the written document and the page arrays.
    orvel_page_reader_free(reader);
    orvel_page_writer_free(writer);
    return problem;
}

InkShape shortStrokeShape() {
    InkShape shape;
    shape.lengths = LengthRule::Uniform;
    shape.minPoints = 3;
    shape.maxPoints = 9;
    return shape;
}

InkShape sweepShape(int length) {
    InkShape shape;
    shape.lengths = LengthRule::Uniform;
    shape.minPoints = length;
    shape.maxPoints = length;
    // Longer strokes mean fewer of them, which keeps the total point count nearly constant over
    // the sweep. The division rounds down: if SWEEP_POINTS were 1000, length 16 would give 62
    // strokes and 992 points. The length must not be zero.
    shape.strokeCount = SWEEP_POINTS / static_cast<std::size_t>(length);
    return shape;
}

}  // namespace

// Fills w and returns true, or returns false with problem set when the Hershey strokes cannot be
// loaded, before any workload is built. Sweep entries are appended, so w should start empty.
bool makeWorkloads(Workloads& w, std::string& problem) {
    HersheyStrokes glyphs = loadHersheyStrokes(HERSHEY_DIRECTORY);
    if (!glyphs.problem.empty()) {
        problem = glyphs.problem;
        return false;
    }
    w.hersheyGlyphs = glyphs.glyphs;
    w.hersheyFiles = glyphs.files;
    w.hershey = makeInkWorkload("Hershey", makeInkPage(std::move(glyphs.strokes), GroupShape{}));
    w.ink = makeInkWorkload("Ink", makeInkPage(InkShape{}));
    w.shortStrokes = makeInkWorkload("Short", makeInkPage(shortStrokeShape()));
    for (int length : SWEEP_LENGTHS) {
        w.sweep.push_back(makeInkWorkload("Sweep" + std::to_string(length), makeInkPage(sweepShape(length))));
    }

    w.scalars = makeScalarSet(ScalarShape{});
    SerializerHandle serializer = newSerializer();
    writeScalarDocument(*serializer, w.scalars);
    w.scalarDocument = copyOut(*serializer);
    ParserHandle parser = newParser();
    ValueSink sink;
    parser->setInput(w.scalarDocument.data(), static_cast<int>(w.scalarDocument.size()), false);
    // This read is done for the event count it stores in w.scalarEvents; the sink is discarded,
    // and checkWorkloads reads the document again to verify the values.
    readScalarDocument(*parser, sink, w.scalarEvents);
    return true;
}

std::string checkWorkloads(const Workloads& w) {
    std::string problem = checkInk(w.ink) + checkInk(w.shortStrokes) + checkInk(w.hershey);
    for (const InkWorkload& page : w.sweep) {
        problem += checkInk(page);
    }

    ParserHandle parser = newParser();
    ValueSink scalars;
    // Needed only as an argument for the reader; the count is not compared.
    std::size_t events = 0;
    parser->setInput(w.scalarDocument.data(), static_cast<int>(w.scalarDocument.size()), false);
    if (readScalarDocument(*parser, scalars, events) != Orvel::END_DOCUMENT) {
        problem += "Orvel scalar parse: ended in ERROR\n";
    }
    ValueSink want = expectedScalars(w.scalars);
    // Exact comparison works here too, as the expected values are added in record order. The
    // integer total is unsigned and wraps, so negative values are no problem: adding -1 and then 3
    // gives 2.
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
