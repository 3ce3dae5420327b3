/*
 * Holds the table of import formats, picks the reader for a format name, and turns one input into
 * documents. Formats made of drawings go through openDrawingReader, whose reader importToDocuments
 * drains into a DrawingWriter, handing over a document at each cut. InkML has no such reader:
 * importInkml parses the whole file and passes its items through CountingSink to a serializer,
 * then writes one document. Failures and warnings go to the caller's Diagnostics on both paths.
 */
#include "import/import_formats.h"

#include <Orvel.h>

#include "inkml/inkml.h"
#include "pot/pot.h"
#include "sketch/sketch.h"
#include "unipen/unipen.h"
#include "whiteboard/whiteboard.h"

namespace ot {

using dataset::Counts;
using dataset::Diagnostics;

// The table is built once, on the first call, and lives until the program ends, so the pointers
// that findImportFormat returns into it stay valid.
const std::vector<ImportFormat>& importFormats() {
    static const std::vector<ImportFormat> formats = {
        {"sketch-ndjson", ".ndjson",
         "sketch drawings, one JSON object a line (raw with time, or simplified)"},
        {"sketch-binary", ".bin", "sketch drawings in their binary form (one category a file)"},
        {"whiteboard", ".xml", "on-line text lines written on a whiteboard (WhiteboardCaptureSession XML)"},
        {"unipen", ".dat .unp .txt", "UNIPEN text files (.INCLUDE followed)"},
        {"pot", ".pot", "isolated Chinese characters on line, GB2312/GBK labels"},
        {"inkml", ".inkml", "InkML files, as orvel from-inkml converts them"},
    };
    return formats;
}

// The match is exact, including case. A hit does not promise a drawing reader: "inkml" is found
// here, but openDrawingReader returns null for it.
const ImportFormat* findImportFormat(const std::string& name) {
    for (const ImportFormat& f : importFormats())
        if (name == f.name) return &f;
    return nullptr;
}

std::unique_ptr<dataset::DrawingReader> openDrawingReader(const std::string& format, dataset::ByteInput& in,
                                                          Diagnostics& diag, const std::string& path,
                                                          std::string& err) {
    if (format == "sketch-ndjson") return sketch::ndjsonReader(in, diag);
    if (format == "sketch-binary") {
        // The word handed to the reader comes from the file name: "data/cat.bin" gives "cat". A
        // name that starts with a dot is kept whole.
        std::string word =
            path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
        if (word.find('.') != std::string::npos && word.find('.') > 0) word.resize(word.find_last_of('.'));
        return sketch::binaryReader(in, diag, word);
    }
    if (format == "whiteboard") return whiteboard::reader(in, diag);
    if (format == "unipen") return unipen::reader(in, diag, path);
    if (format == "pot") return pot::reader(in, diag);
    err = "import: the format " + format + " has no drawing reader";
    return nullptr;
}

// Follows the same cutting rule as importInput, with the fixed default budget: five drawings with
// a shard of 2 reach done as 2, 2 and 1. Here an input without drawings calls done not even once.
// A false from done fails the input with the err it set.
bool importToDocuments(const std::string& format, const std::string& path, uint64_t shard, Diagnostics& diag,
                       Counts& counts, const DocumentDone& done) {
    std::FILE* f = nullptr;
    uint64_t size = 0;
    std::string err;
    if (!dataset::openInput(path, f, size, err)) {
        diag.fail(err);
        return false;
    }
    dataset::ByteInput in = dataset::ByteInput::file(f, size);
    std::unique_ptr<dataset::DrawingReader> reader = openDrawingReader(format, in, diag, path, err);
    // A null reader does not return at once: the steps below test for it, so that the file is
    // still closed.
    if (!reader) diag.fail(err);
    dataset::DrawingWriter writer;
    dataset::Drawing d;
    auto finish = [&] {
        counts.add(writer.counts());
        if (!done(writer.finish(), err)) diag.fail(err);
    };
    while (reader && !diag.stopped() && reader->next(d)) {
        if (!writer.empty() && ((shard && writer.counts().drawings >= shard) ||
                                writer.estimatedSize() >= dataset::kDocumentBudget))
            finish();
        if (!writer.add(d, err)) diag.warn("", err + ", skipped");
    }
    if (reader && !diag.stopped() && !writer.empty()) finish();
    if (f != stdin) std::fclose(f);
    return !diag.stopped();
}

namespace {

// Counts what an InkML file's items hold on their way to the serializer.
class CountingSink : public ItemSink {
public:
    CountingSink(ItemSink& to, Counts& counts) : to_(to), counts_(counts) {}
    void beginContainer(const Item& c) override { to_.beginContainer(c); }
    void endContainer() override { to_.endContainer(); }
    // Points are stored as x, y pairs, so 6 values count as 3 points. Each item is passed on
    // unchanged, whether it was counted or not.
    void item(const Item& it) override {
        if (it.kind == IK::Track || it.kind == IK::Outline || it.kind == IK::Points) {
            ++counts_.strokes;
            counts_.points += it.points.size() / 2;
        }
        to_.item(it);
    }

private:
    ItemSink& to_;
    Counts& counts_;
};

}  // namespace

void importInkml(const std::string& input, const std::string& path, Diagnostics& diag, Counts& counts,
                 std::vector<std::string>& written) {
    std::vector<uint8_t> raw;
    std::string err;
    if (!readFile(input, raw, err)) return diag.fail(err);
    Serializer* s = Orvel::Factory::newSerializer(0);
    s->startDocument();
    inkml::Report report;
    // Counts are gathered here and reach the caller's totals only once the document has been
    // written.
    Counts c;
    {
        SerializerSink sink(s);
        CountingSink counting(sink, c);
        if (!inkml::inkmlToItemsInPlace(raw, counting, report, err)) {
            Orvel::Factory::delSerializer(s);
            return diag.fail(err);
        }
    }
    // The parser has changed this text in place and nothing reads it again. Swapping with an empty
    // vector frees the memory, which clear() need not do, before the document is completed.
    std::vector<uint8_t>().swap(raw);
    s->endDocument();
    for (const std::string& n : report.notes) diag.warn("", n);
    for (const auto& [what, n] : report.lost)
        diag.warn("", strprintf("not converted (the document has no place for it): %s, %zu time%s",
                                what.c_str(), n, n == 1 ? "" : "s"));
    c.drawings = 1;
    // Tested after the notes and losses are passed on, so that nothing is written if the
    // diagnostics have stopped by then.
    if (!diag.stopped()) {
        if (writeFile(path, s->getData(), size_t(s->getDataSize()), err, nullptr)) {
            // Listed before the text pool is written, so that a failure there still lets the
            // caller remove both files.
            written.push_back(path);
            if (s->getTextDataSize() > 0) {
                std::vector<uint8_t> b = textBytes(s->getTextData(), size_t(s->getTextDataSize()));
                if (!writeFile(path + ".texts", b.data(), b.size(), err, nullptr)) diag.fail(err);
            }
            counts.add(c);
        } else {
            diag.fail(err);
        }
    }
    Orvel::Factory::delSerializer(s);
}

}  // namespace ot
