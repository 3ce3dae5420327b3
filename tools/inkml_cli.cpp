/*
 * Converts between the library's binary ink documents and InkML, one function per direction, each
 * returning an exit status. Going in, the XML file becomes an item tree, the tree is replayed into
 * an in-memory document, and the document is written once the warnings and refusals are dealt
 * with. Going out, the same document bytes are walked twice: the first walk finds damage and
 * losses, the second writes. Both directions gather their losses in a Report, which printReport
 * shows and --strict turns into a failure before the output is opened.
 */
#include "inkml_cli.h"

#include <unistd.h>

#include <cstdio>

#include "decode.h"
#include "inkml.h"
#include "item_stream.h"
#include "model.h"
#include "output_buffer.h"
#include "record_framer.h"
#include "tool_io.h"
#include "util.h"

namespace ot {

const char* const kFromInkmlHelp =
    "Writes a document from an InkML file (docs/inkml.md): traces become strokes\n"
    "(X Y points, F as pressure), trace groups and trace views containers, brushes\n"
    "draw attributes, canvas transforms transforms, annotations texts. The\n"
    "coordinates are brought into the range of the points by one scale and\n"
    "translation, kept as the transform of the document's outer container.\n"
    "What the document has no place for is named in one warning per kind; with\n"
    "--strict that is an error (exit status 1, nothing written). Bad XML or a bad\n"
    "trace gives its line and column and exit status 1. The text pool goes to\n"
    "--texts-out, by default DOC.texts.";

const char* const kToInkmlHelp =
    "Writes the document as InkML (docs/inkml.md): every stroke as a trace (X Y,\n"
    "and F for pressure), containers as trace groups, draw attributes as brushes,\n"
    "transforms as canvas transforms, texts as annotations. A document made by\n"
    "from-inkml gets its source coordinates back. What InkML has no place for\n"
    "(images, plain values, outline verbs) is named in one warning per kind; with\n"
    "--strict that is an error (exit status 1, nothing written).";

namespace {

int failed(const std::string& msg) {
    std::fprintf(stderr, "orvel: %s\n", msg.c_str());
    return 1;
}

// Prints the report; true when it has a warning.
bool printReport(const std::string& name, const inkml::Report& r, const char* side) {
    for (const std::string& n : r.notes)
        std::fprintf(stderr, "orvel: %s: warning: %s\n", name.c_str(), n.c_str());
    for (const auto& [what, n] : r.lost)
        std::fprintf(stderr, "orvel: %s: warning: not converted (%s has no place for it): %s, %zu time%s\n",
                     name.c_str(), side, what.c_str(), n, n == 1 ? "" : "s");
    return !r.empty();
}

bool loadPools(const InkmlCommand& c, Doc& d, std::string& err) {
    if (!readFile(c.in, d.bytes, err)) return false;
    std::string img = c.images, txt = c.texts;
    if (img.empty() && c.in != "-" && fileExists(c.in + ".images")) img = c.in + ".images";
    if (txt.empty() && c.in != "-" && fileExists(c.in + ".texts")) txt = c.in + ".texts";
    if (!img.empty() && !readFile(img, d.images, err)) return false;
    if (!txt.empty()) {
        std::vector<uint8_t> t;
        if (!readFile(txt, t, err)) return false;
        // Two bytes make one text unit, low byte first: AC 20 becomes 0x20AC. Halving the size
        // keeps 2 * i + 1 inside t.
        d.texts.resize(t.size() / 2);
        for (size_t i = 0; i < d.texts.size(); ++i) d.texts[i] = uint16_t(t[2 * i] | (t[2 * i + 1] << 8));
    }
    return true;
}

}  // namespace

int runFromInkml(const InkmlCommand& c) {
    std::vector<uint8_t> raw;
    std::string err;
    if (!readFile(c.in, raw, err)) return failed(err);
    inkml::Report report;
    ItemDoc items;
    if (!inkml::inkmlToItemsInPlace(raw, items, report, err)) return failed(c.in + ": " + err);
    // Swapping with an empty vector gives the file's memory back before the document is built;
    // clear() would keep the capacity.
    std::vector<uint8_t>().swap(raw);
    // printReport comes first in the condition so that the warnings are printed without --strict
    // too.
    if (printReport(c.in, report, "the document") && c.strict)
        return failed(c.in + ": --strict: not everything could be converted; nothing written");
    Output o;
    replay(items, o);
    ItemDoc().body.swap(items.body);
    dropLibraryLines();
    std::string docOut = c.out.empty() ? "-" : c.out;
    if (docOut == "-" && isatty(fileno(toolOut()))) {
        std::fprintf(stderr,
                     "orvel: from-inkml: refusing to write a binary document to a terminal; give -o DOC\n");
        return 2;
    }
    std::string txtOut = c.textsOut;
    // An existing DOC.texts is overwritten even when the new pool is empty; left in place,
    // loadPools would later pair the old texts with the new document.
    if (txtOut.empty() && docOut != "-" && (!o.texts.empty() || fileExists(docOut + ".texts")))
        txtOut = docOut + ".texts";
    // With the document on standard output there is no name for the pool file. This is settled
    // before the first write, so the failure leaves no document without its texts.
    if (txtOut.empty() && !o.texts.empty())
        return failed(
            c.in + strprintf(": the document has a text pool of %zu units: give --texts-out FILE or -o DOC",
                             o.texts.size()));
    if (!writeFile(docOut, o.doc.data(), o.doc.size(), err)) return failed(err);
    if (!txtOut.empty()) {
        std::vector<uint8_t> b(o.texts.size() * 2);
        for (size_t i = 0; i < o.texts.size(); ++i) {
            b[2 * i] = uint8_t(o.texts[i] & 0xFF);
            b[2 * i + 1] = uint8_t(o.texts[i] >> 8);
        }
        if (!writeFile(txtOut, b.data(), b.size(), err)) return failed(err);
    }
    return 0;
}

int runToInkml(const InkmlCommand& c) {
    Doc d;
    std::string err;
    if (!loadPools(c, d, err)) return failed(err);
    DocumentBytes bytes{
        {d.bytes.data(), d.bytes.size()}, {d.images.data(), d.images.size()}, d.texts.data(), d.texts.size()};
    // A first walk checks the document and looks at what the InkML will
    // hold; a second writes it as the items come.
    inkml::Report report;
    inkml::InkmlWriter writer(report);
    RecordFramer check(bytes);
    // The section start is not known yet, so SIZE_MAX stands where the second walk passes the
    // localStart() that this one found.
    ItemConverter look(check, bytes, writer.look(), SIZE_MAX);
    check.walk(look);
    look.finish();
    dropLibraryLines();
    const FrameError& e = check.error();
    // Damage is reported before the output is opened, so a bad document does not touch an existing
    // output file.
    if (!e.ok)
        return failed(strprintf("%s: error at %s: %s", c.in.c_str(), posText(e.offset, e.inPool).c_str(),
                                e.message.c_str()));
    if (!check.skippedPartErrors().empty())
        return failed(c.in + ": damaged record in a part the parser skips: " + check.skippedPartErrors()[0]);
    if (!look.error().empty()) return failed(c.in + ": " + look.error());
    writer.planned();
    if (printReport(c.in, report, "InkML") && c.strict)
        return failed(c.in + ": --strict: not everything could be converted; nothing written");
    OutputBuffer out;
    if (!out.open(c.out.empty() ? "-" : c.out, err)) return failed(err);
    RecordFramer framer(bytes);
    ItemConverter convert(framer, bytes, writer.write(out), check.localStart());
    framer.walk(convert);
    convert.finish();
    writer.end();
    dropLibraryLines();
    // Closing can fail as well, and that failure decides the exit status like the others.
    if (!out.close(err)) return failed(err);
    return 0;
}

}  // namespace ot
