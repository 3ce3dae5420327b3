#include "inkml/inkml_commands.h"

#include "base/base.h"
#include "inkml/inkml.h"
#include "items/items.h"
#include "records/records.h"

namespace ot {

namespace {

// Tells the report; true when it has a warning.
bool tellReport(const std::string& name, const inkml::Report& r, const char* side, CommandIo& io) {
    for (const std::string& n : r.notes) io.warning(name + ": warning: " + n);
    for (const auto& [what, n] : r.lost)
        io.warning(strprintf("%s: warning: not converted (%s has no place for it): %s, %zu time%s",
                             name.c_str(), side, what.c_str(), n, n == 1 ? "" : "s"));
    return !r.empty();
}

int fromInkmlStatus(const InkmlCommand& c, CommandIo& io) {
    auto failed = [&io](const std::string& msg) {
        io.error(msg);
        return 1;
    };
    std::vector<uint8_t> raw;
    std::string err;
    if (!readFile(c.in, raw, err)) return failed(err);
    inkml::Report report;
    ItemDoc items;
    if (!inkml::inkmlToItems(std::string(raw.begin(), raw.end()), items, report, err))
        return failed(c.in + ": " + err);
    if (tellReport(c.in, report, "the document", io) && c.strict)
        return failed(c.in + ": --strict: not everything could be converted; nothing written");
    Output o;
    replay(items, o);
    dropLines(io.libraryLines);
    std::string docOut = c.out.empty() ? "-" : c.out;
    if (docOut == "-" && io.standardOutputIsTerminal) {
        io.error("from-inkml: refusing to write a binary document to a terminal; give -o DOC");
        return 2;
    }
    std::string txtOut = c.textsOut;
    if (txtOut.empty() && docOut != "-" && (!o.texts.empty() || fileExists(docOut + ".texts")))
        txtOut = docOut + ".texts";
    if (txtOut.empty() && !o.texts.empty())
        return failed(
            c.in + strprintf(": the document has a text pool of %zu units: give --texts-out FILE or -o DOC",
                             o.texts.size()));
    if (!writeFile(docOut, o.doc.data(), o.doc.size(), err, io.standardOutput)) return failed(err);
    if (!txtOut.empty()) {
        std::vector<uint8_t> b = textBytes(o.texts.data(), o.texts.size());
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
    decodeDocument(d);
    ItemDoc items;
    std::vector<std::string> warnings;
    if (!toItems(d, items, err, warnings)) return failed(c.in + ": " + err);
    dropLines(io.libraryLines);
    inkml::Report report;
    std::string text = inkml::itemsToInkml(items, report);
    if (tellReport(c.in, report, "InkML", io) && c.strict)
        return failed(c.in + ": --strict: not everything could be converted; nothing written");
    if (!writeFile(c.out.empty() ? "-" : c.out, text.data(), text.size(), err, io.standardOutput))
        return failed(err);
    return 0;
}

}  // namespace

CommandResult fromInkml(const InkmlCommand& c, CommandIo& io) { return resultOf(fromInkmlStatus(c, io), io); }
CommandResult toInkml(const InkmlCommand& c, CommandIo& io) { return resultOf(toInkmlStatus(c, io), io); }

}  // namespace ot
