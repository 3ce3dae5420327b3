// libFuzzer target: hostile data-set files through the importers of
// convert/ (docs/datasets.md). The first byte picks the format (its value
// modulo 5: sketch ndjson, sketch binary, whiteboard XML, UNIPEN, pot), the
// rest is the file. Every drawing a reader gives must be written into a
// document, and that document must read back with the same drawings: their
// labels, strokes and points within half a step, and their times.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "import/import.h"
#include "quiet_stdout.h"

namespace {

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "orvel fuzz: %s\n", what);
    std::abort();
}

const char* const kFormats[] = {"sketch-ndjson", "sketch-binary", "whiteboard", "unipen", "pot"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (orvel_fuzz::silenceStdout(), true);
    (void)quiet;
    if (size < 1) return 0;
    std::string format = kFormats[data[0] % 5];
    ot::dataset::ByteInput in = ot::dataset::ByteInput::memory(data + 1, size - 1);
    ot::dataset::Diagnostics diag("fuzz", false);
    std::string err;
    // No path: an include is missing, never opened.
    auto reader = ot::openDrawingReader(format, in, diag, "", err);
    if (!reader) finding("a format without its reader");
    ot::dataset::DrawingWriter writer;
    std::vector<ot::dataset::Drawing> written;
    ot::dataset::Drawing d;
    while (reader->next(d)) {
        if (d.x.size() != d.y.size() || (!d.t.empty() && d.t.size() != d.x.size()) ||
            (!d.ends.empty() && d.ends.back() != d.x.size()))
            finding("a drawing whose arrays differ in length");
        if (writer.add(d, err)) written.push_back(d);
        if (written.size() > 10000) break;
    }
    if (diag.warnings() < diag.messages().size()) finding("more messages than warnings");
    ot::dataset::DrawingWriter::Document doc = writer.finish();
    std::vector<ot::dataset::Drawing> back;
    if (!ot::dataset::documentDrawings(doc.data, doc.size, doc.texts, doc.textUnits, back, err))
        finding("a document of imported drawings does not read");
    if (back.size() != written.size()) finding("drawings lost on the way to the document");
    for (size_t i = 0; i < back.size(); ++i) {
        const auto& a = written[i];
        const auto& b = back[i];
        if (a.labels.size() != b.labels.size() || a.ends != b.ends || a.t != b.t)
            finding("a drawing's labels, strokes or times changed");
        for (size_t k = 0; k < a.labels.size(); ++k)
            if (a.labels[k].type != b.labels[k].type || a.labels[k].text != b.labels[k].text)
                finding("a label changed");
        for (size_t k = 0; k < a.x.size(); ++k)
            if (std::fabs(a.x[k] - b.x[k]) > b.resolution / 2 * 1.000001 + 1e-300 ||
                std::fabs(a.y[k] - b.y[k]) > b.resolution / 2 * 1.000001 + 1e-300)
                finding("a point farther than half a step");
    }
    return 0;
}
