/*
 * Converts InkML to a document and back as library commands that return a status. fromInkmlStatus
 * parses the file straight into DocumentSink and writes the bytes and text pool its serializer
 * holds. toInkmlStatus walks the records twice, first to check them and fill the report, then to
 * write the text. Both tell the report and apply --strict before any output is opened, so a
 * refused conversion leaves an existing output file as it was.
 */
#include "inkml/inkml_commands.h"

#include <Orvel.h>

#include <optional>

#include "base/base.h"
#include "inkml/inkml.h"
#include "items/items.h"
#include "records/records.h"

namespace ot {

namespace {

// Tells the report; true when it has a warning.
bool tellReport(const std::string& name, const inkml::Report& r, const char* side, CommandIo& io) {
    // Prints every note and loss whether or not --strict is set; the caller decides if a true
    // result is a failure.
    for (const std::string& n : r.notes) io.warning(name + ": warning: " + n);
    for (const auto& [what, n] : r.lost)
        io.warning(strprintf("%s: warning: not converted (%s has no place for it): %s, %zu time%s",
                             name.c_str(), side, what.c_str(), n, n == 1 ? "" : "s"));
    return !r.empty();
}

// The document, written through a serializer as the items come; the
// serializer starts with the first item.
class DocumentSink : public ItemSink {
public:
    DocumentSink() = default;
    DocumentSink(const DocumentSink&) = delete;
    DocumentSink& operator=(const DocumentSink&) = delete;
    ~DocumentSink() override {
        if (s_) Orvel::Factory::delSerializer(s_);
    }
    void beginContainer(const Item& c) override { started().beginContainer(c); }
    void endContainer() override { started().endContainer(); }
    void item(const Item& it) override { started().item(it); }
    // Ends the document: its bytes and text pool stay in the serializer.
    Serializer* finish() {
        // Starting here as well gives a proper empty document when no item came. The sink still
        // owns the serializer, so the returned pointer is good only while the sink lives.
        started();
        s_->endDocument();
        return s_;
    }

private:
    // Creates the serializer on first use. The parser hands over nothing when it fails, so a bad
    // file never starts a document.
    SerializerSink& started() {
        if (!s_) {
            s_ = Orvel::Factory::newSerializer(0);
            s_->startDocument();
            sink_.emplace(s_);
        }
        return *sink_;
    }
    Serializer* s_ = nullptr;
    std::optional<SerializerSink> sink_;
};

int fromInkmlStatus(const InkmlCommand& c, CommandIo& io) {
    auto failed = [&io](const std::string& msg) {
        io.error(msg);
        return 1;
    };
    std::vector<uint8_t> raw;
    std::string err;
    if (!readFile(c.in, raw, err)) return failed(err);
    // The items go to the serializer as they are made; the file is let go
    // before the document is written out.
    inkml::Report report;
    DocumentSink document;
    if (!inkml::inkmlToItemsInPlace(raw, document, report, err)) return failed(c.in + ": " + err);
    std::vector<uint8_t>().swap(raw);
    Serializer* s = document.finish();
    dropLines(io.libraryLines);
    // tellReport stands first in the condition so that the warnings are printed without --strict
    // too.
    if (tellReport(c.in, report, "the document", io) && c.strict)
        return failed(c.in + ": --strict: not everything could be converted; nothing written");
    const uint8_t* doc = s->getData();
    size_t docSize = size_t(s->getDataSize());
    const uint16_t* texts = s->getTextData();
    size_t textUnits = size_t(s->getTextDataSize() > 0 ? s->getTextDataSize() : 0);
    std::string docOut = c.out.empty() ? "-" : c.out;
    if (docOut == "-" && io.standardOutputIsTerminal) {
        io.error("from-inkml: refusing to write a binary document to a terminal; give -o DOC");
        return 2;
    }
    std::string txtOut = c.textsOut;
    // A .texts file left beside the output by an earlier run is rewritten even when the new pool
    // is empty; otherwise the new document would lie next to the old texts.
    if (txtOut.empty() && docOut != "-" && (textUnits || fileExists(docOut + ".texts")))
        txtOut = docOut + ".texts";
    // A document sent to standard output has no file name from which to derive the pool's. This is
    // tested before the first write, so no document goes out without its texts.
    if (txtOut.empty() && textUnits)
        return failed(
            c.in + strprintf(": the document has a text pool of %zu units: give --texts-out FILE or -o DOC",
                             textUnits));
    if (!writeFile(docOut, doc, docSize, err, io.standardOutput)) return failed(err);
    if (!txtOut.empty()) {
        std::vector<uint8_t> b = textBytes(texts, textUnits);
        if (!writeFile(txtOut, b.data(), b.size(), err, io.standardOutput)) return failed(err);
    }
    return 0;
}

int toInkmlStatus(const InkmlCommand& c, CommandIo& io) {
    auto failed = [&io](const std::string& msg) {
        io.error(msg);
        return 1;
    };
    Doc d;
    std::string err;
    if (!loadDocument({c.in, c.images, c.texts}, d, err, nullptr)) return failed(err);
    // Only pointers and sizes into d are passed here, so d must stay alive and unchanged through
    // both walks.
    DocumentBytes bytes{
        {d.bytes.data(), d.bytes.size()}, {d.images.data(), d.images.size()}, d.texts.data(), d.texts.size()};
    // A first walk checks the document and looks at what the InkML will
    // hold; a second writes it as the items come.
    inkml::Report report;
    inkml::InkmlWriter writer(report);
    RecordFramer check(bytes);
    // The local start is not known before the first walk, so SIZE_MAX stands in its place; the
    // second walk gets the value that check found.
    ItemConverter look(check, bytes, writer.look(), SIZE_MAX);
    check.walk(look);
    look.finish();
    dropLines(io.libraryLines);
    // Errors are looked at in turn: the framing, then the parts the parser skips, then the
    // conversion. Any of them ends the command before the output is opened.
    const FrameError& e = check.error();
    if (!e.ok)
        return failed(strprintf("%s: error at %s: %s", c.in.c_str(), posText(e.offset, e.inPool).c_str(),
                                e.message.c_str()));
    if (!check.skippedPartErrors().empty())
        return failed(c.in + ": damaged record in a part the parser skips: " + check.skippedPartErrors()[0]);
    if (!look.error().empty()) return failed(c.in + ": " + look.error());
    // The report is whole only after the first walk, so the --strict decision has to wait until
    // here.
    writer.planned();
    if (tellReport(c.in, report, "InkML", io) && c.strict)
        return failed(c.in + ": --strict: not everything could be converted; nothing written");
    OutputBuffer out;
    if (!out.open(c.out.empty() ? "-" : c.out, err, io.standardOutput)) return failed(err);
    // The second walk needs a fresh framer and converter, as the first pair has already run to its
    // end over the same bytes.
    RecordFramer framer(bytes);
    ItemConverter convert(framer, bytes, writer.write(out), check.localStart());
    framer.walk(convert);
    convert.finish();
    writer.end();
    dropLines(io.libraryLines);
    // Closing can fail as well, so success is returned only after it.
    if (!out.close(err)) return failed(err);
    return 0;
}

}  // namespace

CommandResult fromInkml(const InkmlCommand& c, CommandIo& io) { return resultOf(fromInkmlStatus(c, io), io); }
CommandResult toInkml(const InkmlCommand& c, CommandIo& io) { return resultOf(toInkmlStatus(c, io), io); }

}  // namespace ot
