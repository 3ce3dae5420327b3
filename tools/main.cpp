// orvel: the command-line tool of the Orvel library.
//
//   orvel dump DOC       the parser's event stream as an indented tree
//   orvel to-json DOC    the document as JSON (docs/json.md)
//   orvel from-json IN   a document from JSON
//   orvel from-inkml IN  a document from InkML (docs/inkml.md)
//   orvel to-inkml DOC   the document as InkML
//   orvel svg DOC        the ink as SVG
//   orvel stat DOC       sizes and counts
//   orvel check DOC...   whether documents read whole
//   orvel png DOC        the ink as a PNG picture
//
// Exit status: 0 success, 1 a damaged document, bad JSON or a file error,
// 2 a usage error, 3 (to-json --strict) a JSON form that does not give the
// document back byte for byte.
//
// The command line is parsed by CLI11: each command is registered by one add*
// function below (listed in kCommands), which declares its options and names
// the function that runs it.
#include <Orvel.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "check.h"
#include "cli_help.h"
#include "codec/tags.h"
#include "decode.h"
#include "inkml_cli.h"
#include "json_form.h"
#include "json_stream_reader.h"
#include "model.h"
#include "orvel_version.h"
#include "raster.h"
#include "stream_commands.h"
#include "tool_io.h"
#include "util.h"

using namespace ot;

namespace {

// The long help of each command (orvel COMMAND --help), after its options.
const char* kDumpHelp =
    "Prints every event of the library's pull parser, one line each, indented by\n"
    "nesting: the byte offset of the record (img:... inside the image pool), the\n"
    "event, the tag with its class, and the value. Byte runs show their length and\n"
    "first bytes, texts are decoded from UTF-16LE, images show their kind, strokes\n"
    "their point, pressure and verb counts and first points.\n"
    "On a damaged document the ERROR event is followed by the library's message and\n"
    "the byte position on standard error, and the exit status is 1.";

const char* kToJsonHelp =
    "Writes the document as JSON (docs/json.md): the serializer calls that write it.\n"
    "The result is replayed in memory and compared with the input; when the replay\n"
    "would not give the same document and pools byte for byte a warning is printed\n"
    "(with --strict the exit status is then 3). --no-check skips the comparison.";

const char* kFromJsonHelp =
    "Writes the document described by the JSON file IN through the library's\n"
    "serializer. The pools go to --images-out and --texts-out, by default DOC.images\n"
    "and DOC.texts (written when not empty). Without -o the document goes to\n"
    "standard output (not to a terminal). IN may be - for standard input.";

const char* kSvgHelp =
    "Renders the ink: tracks as segments whose width follows the pressure, strokes\n"
    "without pressure (bare points records) as lines of the width a track has at\n"
    "middle pressure, outlines as closed shapes, rectangles as outlines, with the\n"
    "transforms of the enclosing containers applied. The integer draw attribute\n"
    "gives the colour (0xRRGGBB), the fractional one the base width. The viewBox\n"
    "fits the content.\n"
    "The image and text sources of a container are drawn in its first rectangle:\n"
    "PNG and JPEG images embedded as data: URIs (keeping their proportions, side\n"
    "by side), other kinds of image as a labelled box, texts as lines of SVG text\n"
    "below them. Sources in a container without a rectangle are not drawn.";

const char* kStatHelp =
    "Prints the sizes of the header, the global and the local section and the pools,\n"
    "the number of records of each tag (in the document and in the image pool), the\n"
    "strokes (tracks, outlines and bare points records, the strokes without\n"
    "pressure), points, pressure values and verb bytes, and the tables and counters.";

const char* kCheckHelp =
    "Walks each document, with its pools, to the end with the library's pull parser\n"
    "and prints one line per file: \"DOC: ok\", or what keeps it from being whole:\n"
    "the library's error with its byte position, a text source that lies outside\n"
    "the text pool (the library skips it), damage in records the parser passes\n"
    "over, or a file that cannot be read. Then a summary line. The exit status is 0\n"
    "when every document is whole, 1 otherwise. Each DOC's pools are DOC.images and\n"
    "DOC.texts when they exist (--images and --texts take a single DOC). On a\n"
    "terminal, a long run shows its progress on standard error.";

const char* kPngHelp =
    "Renders the document as orvel svg does and rasterises the SVG with librsvg\n"
    "into a PNG picture --width pixels wide (by default the SVG's own size, 600\n"
    "pixels on its longer side), its height keeping the proportions. Without -o\n"
    "the PNG goes to standard output (not to a terminal).";

const char* kToolFooter =
    "orvel COMMAND --help tells more about a command.\n"
    "A document's image and text pools are read from --images FILE and --texts FILE,\n"
    "or from DOC.images and DOC.texts when those files exist.\n"
    "\n"
    "exit status: 0 success, 1 damaged document, bad JSON, bad InkML or file error\n"
    "(from-inkml/to-inkml --strict: something not converted), 2 usage error,\n"
    "3 to-json --strict found that the JSON would not give the document back byte\n"
    "for byte.";

int usageError(const std::string& msg) {
    std::fputs(usageLine(msg).c_str(), stderr);
    return 2;
}

int fileError(const std::string& msg) {
    std::fprintf(stderr, "orvel: %s\n", msg.c_str());
    return 1;
}

// The command line's values: the input file (DOC or IN), the output files and
// the flags.
struct Args {
    std::string in;
    std::vector<std::string> docs;  // check
    int width = 0;                  // png
    std::string out, images, texts, imagesOut, textsOut;
    bool verbose = false, strict = false, noCheck = false;
};

// Reads the document at path and its pools: --images/--texts when given,
// else path.images and path.texts when they exist.
bool loadDoc(const std::string& path, const Args& a, Doc& d, std::string& err) {
    if (!readFile(path, d.bytes, err)) return false;
    std::string img = a.images, txt = a.texts;
    if (img.empty() && path != "-" && fileExists(path + ".images")) img = path + ".images";
    if (txt.empty() && path != "-" && fileExists(path + ".texts")) txt = path + ".texts";
    if (!img.empty() && !readFile(img, d.images, err)) return false;
    if (!txt.empty()) {
        std::vector<uint8_t> t;
        if (!readFile(txt, t, err)) return false;
        if (t.size() % 2)
            std::fprintf(stderr, "orvel: warning: %s: odd number of bytes, the last one is ignored\n",
                         txt.c_str());
        d.texts.resize(t.size() / 2);
        for (size_t i = 0; i < d.texts.size(); ++i) d.texts[i] = uint16_t(t[2 * i] | (t[2 * i + 1] << 8));
    }
    return true;
}

DocumentBytes bytesOf(const Doc& d) {
    return DocumentBytes{
        {d.bytes.data(), d.bytes.size()}, {d.images.data(), d.images.size()}, d.texts.data(), d.texts.size()};
}

bool loadDoc(const Args& a, Doc& d, std::string& err) { return loadDoc(a.in, a, d, err); }

// dump ------------------------------------------------------------------------

// The dump's name of a parser event; an unknown number reads as NONE.
const char* eventName(int ev) {
    static const char* const kNames[] = {"NONE",    "START_DOCUMENT", "END_DOCUMENT", "START_TAG",
                                         "END_TAG", "VALUE",          "ERROR"};
    static_assert(Orvel::NONE == 0 && Orvel::START_DOCUMENT == 1 && Orvel::END_DOCUMENT == 2 &&
                      Orvel::START_TAG == 3 && Orvel::END_TAG == 4 && Orvel::VALUE == 5 && Orvel::ERROR == 6,
                  "the names stand in the order of the event numbers");
    return ev >= 0 && ev <= Orvel::ERROR ? kNames[ev] : "NONE";
}

std::string fl(float f) { return floatText(f); }

std::string bytesPreview(const unsigned char* p, int n, int max = 16) {
    if (!p || n <= 0) return "";
    int k = n < max ? n : max;
    return toHex(p, size_t(k), " ") + (n > max ? " ..." : "");
}

std::string pointsPreview(const float* p, int nValues, const float* pr, int npr, int max = 4) {
    std::string s;
    int n = nValues / 2;
    for (int i = 0; i < n && i < max; ++i) {
        s += (i ? " (" : "(") + fl(p[2 * i]) + ", " + fl(p[2 * i + 1]) + ")";
        if (pr && i < npr) s += " p" + fl(pr[i]);
    }
    if (n > max) s += " ...";
    return s;
}

std::string valueText(PullParser* p, const Expect* ex, bool& strokeUnchecked) {
    int tag = p->getTag();
    int vt = p->getValueType();
    if ((tag == Orvel::TAG_TRACK || tag == Orvel::TAG_OUTLINE) && vt == Orvel::VALUE_BYTES && ex &&
        ex->fromRecord && ex->kind == RecordKind::BareStroke)
        return strprintf(
            "a record of tag %d read by its framing alone (the library never writes one), %zu payload bytes",
            tag, ex->length);
    if ((tag == Orvel::TAG_TRACK || tag == Orvel::TAG_OUTLINE) && vt == Orvel::VALUE_INT) {
        bool safe =
            ex && ex->fromRecord && (ex->kind == RecordKind::Track || ex->kind == RecordKind::PointsVerbs);
        if (!safe) {
            strokeUnchecked = true;
            return strprintf("int %d (stroke record not read: the tool's reading of the bytes disagrees)",
                             p->getInt());
        }
        const PathData* pd = Orvel::readPathData(p);
        if (!pd) return "no stroke record";
        int n = pd->nPointValues / 2;
        std::string s;
        if (tag == Orvel::TAG_TRACK) {
            s = strprintf("%d point%s, %d pressure: ", n, n == 1 ? "" : "s", pd->nPressure);
            s += pointsPreview(pd->pPoints, pd->nPointValues, pd->pPressure, pd->nPressure);
        } else {
            s = strprintf("%d point%s, %d verb%s [%s]: ", n, n == 1 ? "" : "s", pd->nVerbs,
                          pd->nVerbs == 1 ? "" : "s", bytesPreview(pd->pVerbs, pd->nVerbs, 12).c_str());
            s += pointsPreview(pd->pPoints, pd->nPointValues, nullptr, 0);
        }
        return s;
    }
    if (vt == Orvel::VALUE_INT) return strprintf("int %d", p->getInt());
    if (vt == Orvel::VALUE_FLOAT) return "float " + fl(p->getFloat());
    if (vt != Orvel::VALUE_BYTES) return strprintf("value type %d", vt);
    const unsigned char* b = p->getBytes();
    int n = p->getBytesLength();
    if (n < 0) return strprintf("bytes of length %d", n);
    if (tag == orvel::kTagImageValue)
        return strprintf("image, %d bytes, %s: %s", n, imageKind(b, size_t(n)),
                         bytesPreview(b, n, 8).c_str());
    if (tag == orvel::kTagTextValue) {
        std::string s;
        if (utf16leToUtf8(b, size_t(n), s)) {
            std::string q;
            for (char c : s) {
                if (c == '"' || c == '\\') q += '\\';
                if (c == '\n') {
                    q += "\\n";
                    continue;
                }
                q += c;
            }
            return strprintf("text, %d bytes: \"%s\"", n, q.c_str());
        }
        return strprintf("text, %d bytes (not UTF-16LE): %s", n, bytesPreview(b, n).c_str());
    }
    float f[9];
    if (orvel::recordKind(tag) == orvel::RecordKind::kRect && n == 16) {
        std::memcpy(f, b, 16);
        return "rect " + fl(f[0]) + " " + fl(f[1]) + " " + fl(f[2]) + " " + fl(f[3]);
    }
    if (tag == orvel::kTagTransformIndex && n == 36) {
        std::memcpy(f, b, 36);
        return "transform [" + fl(f[0]) + " " + fl(f[1]) + " " + fl(f[2]) + " / " + fl(f[3]) + " " +
               fl(f[4]) + " " + fl(f[5]) + " / " + fl(f[6]) + " " + fl(f[7]) + " " + fl(f[8]) + "]";
    }
    if (orvel::recordKind(tag) == orvel::RecordKind::kPoints && n % 8 == 0) {
        std::vector<float> v(size_t(n) / 4);
        if (n) std::memcpy(v.data(), b, size_t(n));
        return strprintf("%d point%s: ", n / 8, n == 8 ? "" : "s") +
               pointsPreview(v.data(), n / 4, nullptr, 0);
    }
    if (tag == orvel::kTagOffsetsRun) {
        std::string s = strprintf("offsets, %d bytes:", n);
        for (int i = 0; i + 4 <= n && i < 32; i += 4) {
            uint32_t u;
            std::memcpy(&u, b + i, 4);
            s += strprintf(" %u", u);
        }
        if (n > 32) s += " ...";
        return s;
    }
    return strprintf("bytes, %d: %s", n, bytesPreview(b, n).c_str());
}

int cmdDump(const Args& a) {
    Doc d;
    std::string err;
    if (!loadDoc(a, d, err)) return fileError(err);
    // The framer's events come in step with the parser's, a few batches ahead.
    ExpectedEventStream expected(bytesOf(d));
    FILE* out = toolOut();
    PullParser* p = Orvel::Factory::newPullParser(0);
    dropLibraryLines();
    if (!d.images.empty()) p->setImageData(d.images.data(), int(d.images.size()), false);
    if (!d.texts.empty()) p->setTextData(d.texts.data(), int(d.texts.size()), false);
    p->setInput(d.bytes.empty() ? reinterpret_cast<const unsigned char*>("") : d.bytes.data(),
                int(d.bytes.size()), false);
    int ev = p->getEventType();
    bool sync = true;
    std::string desync;
    int depth = 0;
    bool strokeUnchecked = false;
    size_t events = 0;
    int status = 0;
    for (;;) {
        std::string lines = libraryLines();
        const Expect* ex = nullptr;
        if (sync) {
            ex = expected.next();
            bool tagMatters = ev == Orvel::START_TAG || ev == Orvel::END_TAG || ev == Orvel::VALUE;
            if (!ex || ex->event != ev || (tagMatters && ex->tag != p->getTag())) {
                desync =
                    strprintf("event %zu: the library reports %s %d", events, eventName(ev), p->getTag());
                if (ex)
                    desync += strprintf(", the tool's reading of the bytes expects %s %d at %s",
                                        eventName(ex->event), ex->tag, offText(ex->off, ex->inPool).c_str());
                sync = false;
                ex = nullptr;
                expected.finish();  // from here on only their number matters
            }
        }
        if (ev == Orvel::END_TAG && depth > 0) --depth;
        std::string off = ex && ev != Orvel::START_DOCUMENT && ev != Orvel::END_DOCUMENT && ev != Orvel::ERROR
                              ? offText(ex->off, ex->inPool)
                              : std::string();
        // Indentation stops growing after 40 levels (deeper levels show their depth).
        std::string line = strprintf("%-10s %*s%s", off.c_str(), (depth < 40 ? depth : 40) * 2, "",
                                     depth > 40 ? strprintf("[%d] ", depth).c_str() : "");
        line += eventName(ev);
        if (ev == Orvel::START_TAG || ev == Orvel::END_TAG || ev == Orvel::VALUE) {
            int tag = p->getTag();
            line += strprintf(" %d %s", tag, eventClassName(tag, depth <= 1));
        }
        if (ev == Orvel::VALUE) line += ": " + valueText(p, ex, strokeUnchecked);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::fprintf(out, "%s\n", line.c_str());
        if (ev == Orvel::START_TAG) ++depth;
        if (ev == Orvel::ERROR) {
            std::fflush(out);
            std::string lib = diagnosticLines(lines);
            std::string where;
            if (ex && !ex->note.empty()) {
                where = strprintf("error at %s: %s", posText(ex->off, ex->inPool).c_str(), ex->note.c_str());
            } else {
                expected.finish();
                const FrameError& fe = expected.error();
                if (!fe.ok)
                    where = strprintf("error (the tool reads one at %s: %s)",
                                      posText(fe.offset, fe.inPool).c_str(), fe.message.c_str());
                else
                    where = "error (the tool's reading of the bytes finds none here; position unknown)";
            }
            std::fprintf(stderr, "orvel: %s: %s\n", a.in.c_str(), where.c_str());
            if (!lib.empty()) std::fprintf(stderr, "orvel: %s: library: %s\n", a.in.c_str(), lib.c_str());
            status = 1;
            break;
        }
        if (ev == Orvel::END_DOCUMENT) break;
        if (sync && ex && ex->event == Orvel::ERROR) break;  // not reached: an ERROR ends above
        if (!sync && events > expected.count() + 100000) {
            std::fprintf(stderr, "orvel: %s: stopped after %zu events: the parser does not come to an end\n",
                         a.in.c_str(), events);
            status = 1;
            break;
        }
        ++events;
        ev = p->next();
    }
    std::fflush(out);
    if (!desync.empty()) std::fprintf(stderr, "orvel: %s: warning: %s\n", a.in.c_str(), desync.c_str());
    expected.finish();
    const FrameError& fe = expected.error();
    if (status == 0 && !fe.ok && expected.last().event == Orvel::ERROR)
        std::fprintf(
            stderr,
            "orvel: %s: warning: the tool reads an error that the library did not report: at %s: %s\n",
            a.in.c_str(), posText(fe.offset, fe.inPool).c_str(), fe.message.c_str());
    Orvel::Factory::delPullParser(p);
    dropLibraryLines();
    (void)strokeUnchecked;
    return status;
}

// to-json / from-json -------------------------------------------------------------

int cmdToJson(const Args& a) {
    Doc d;
    std::string err;
    if (!loadDoc(a, d, err)) return fileError(err);
    return toJsonCommand(a.in, bytesOf(d), a.out, a.strict, a.noCheck);
}

int cmdFromJson(const Args& a) {
    std::string err;
    JsonConversion conversion;
    switch (conversion.read(a.in, err)) {
        case JsonConversion::Result::FileError:
            return fileError(err);
        case JsonConversion::Result::JsonError:
            return fileError(a.in + ": " + err);
        case JsonConversion::Result::Ok:
            break;
    }
    const DocumentBytes& o = conversion.bytes();
    dropLibraryLines();
    std::string docOut = a.out.empty() ? "-" : a.out;
    if (docOut == "-" && isatty(fileno(toolOut())))
        return usageError("from-json: refusing to write a binary document to a terminal; give -o DOC");
    std::string imgOut = a.imagesOut, txtOut = a.textsOut;
    if (docOut != "-") {
        if (imgOut.empty() && (o.images.size != 0 || fileExists(docOut + ".images")))
            imgOut = docOut + ".images";
        if (txtOut.empty() && (o.textUnits != 0 || fileExists(docOut + ".texts"))) txtOut = docOut + ".texts";
    } else {
        if (imgOut.empty() && o.images.size != 0)
            return fileError(
                a.in +
                strprintf(": the document has an image pool of %zu bytes: give --images-out FILE or -o DOC",
                          o.images.size));
        if (txtOut.empty() && o.textUnits != 0)
            return fileError(
                a.in +
                strprintf(": the document has a text pool of %zu units: give --texts-out FILE or -o DOC",
                          o.textUnits));
    }
    if (!writeFile(docOut, o.document.data, o.document.size, err)) return fileError(err);
    if (!imgOut.empty() && !writeFile(imgOut, o.images.data, o.images.size, err)) return fileError(err);
    if (!txtOut.empty()) {
        std::vector<uint8_t> b(o.textUnits * 2);
        for (size_t i = 0; i < o.textUnits; ++i) {
            b[2 * i] = uint8_t(o.texts[i] & 0xFF);
            b[2 * i + 1] = uint8_t(o.texts[i] >> 8);
        }
        if (!writeFile(txtOut, b.data(), b.size(), err)) return fileError(err);
    }
    return 0;
}

int cmdSvg(const Args& a) {
    Doc d;
    std::string err;
    if (!loadDoc(a, d, err)) return fileError(err);
    return svgCommand(a.in, bytesOf(d), a.out);
}

int cmdPng(const Args& a) {
    if (a.out.empty() && isatty(fileno(toolOut())))
        return usageError("png: refusing to write a PNG picture to a terminal; give -o OUT.png");
    Doc d;
    std::string err;
    if (!loadDoc(a, d, err)) return fileError(err);
    return pngCommand(a.in, bytesOf(d), a.out, a.width);
}

int cmdStat(const Args& a) {
    Doc d;
    std::string err;
    if (!loadDoc(a, d, err)) return fileError(err);
    return statCommand(a.in, bytesOf(d));
}

// check ----------------------------------------------------------------------------

// The bytes of the regular files among paths (what check's progress counts).
uint64_t fileBytes(const std::vector<std::string>& paths) {
    uint64_t total = 0;
    for (const std::string& p : paths) {
        struct stat st;
        if (p != "-" && stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode)) total += uint64_t(st.st_size);
    }
    return total;
}

int cmdCheck(const Args& a) {
    if (a.docs.size() > 1 && (!a.images.empty() || !a.texts.empty()))
        return usageError("check: --images and --texts take a single DOC");
    FILE* out = toolOut();
    bool outIsTerminal = isatty(fileno(out));
    Progress progress(fileBytes(a.docs));
    uint64_t done = 0;
    size_t ok = 0, damaged = 0, unreadable = 0;
    for (const std::string& path : a.docs) {
        Doc d;
        std::string err, line;
        if (!loadDoc(path, a, d, err)) {
            ++unreadable;
            bool named = err.compare(0, path.size() + 2, path + ": ") == 0;
            line = "error: " + (named ? err.substr(path.size() + 2) : err);
        } else {
            CheckResult c = checkDocument(bytesOf(d), progress, done);
            ++(c.whole ? ok : damaged);
            line = c.line;
            done += d.bytes.size();
        }
        if (outIsTerminal) progress.done();
        std::fprintf(out, "%s: %s\n", path.c_str(), line.c_str());
        std::fflush(out);
    }
    progress.done();
    std::string summary = strprintf("check: %zu file%s, %zu ok, %zu damaged", a.docs.size(),
                                    a.docs.size() == 1 ? "" : "s", ok, damaged);
    if (unreadable) summary += strprintf(", %zu unreadable", unreadable);
    std::fprintf(out, "%s\n", summary.c_str());
    return ok == a.docs.size() ? 0 : 1;
}

// The command line. Every command's options land in the one Args (only one
// command runs), and the command chosen sets `command`.
struct Cli {
    CLI::App app{"Reads and writes Orvel ink documents.", "orvel"};
    Args args;
    int (*command)(const Args&) = nullptr;
};

CLI::App* addCommand(Cli& cli, const char* name, const char* summary, const char* details,
                     int (*command)(const Args&)) {
    CLI::App* c = cli.app.add_subcommand(name, summary);
    c->group("commands");
    c->get_help_ptr()->group("options");
    c->footer(details);
    c->add_flag("-v,--verbose", cli.args.verbose, "show the library's own output lines on standard error");
    c->callback([&cli, command] { cli.command = command; });
    return c;
}

// DOC and its pools, for the commands that read a document.
void addDocInput(CLI::App* c, Args& a) {
    c->add_option("DOC", a.in, "the document (- for standard input)")->required();
    c->add_option("--images", a.images, "the image pool (default: DOC.images when it exists)")
        ->type_name("FILE");
    c->add_option("--texts", a.texts, "the text pool (default: DOC.texts when it exists)")->type_name("FILE");
}

void addOutput(CLI::App* c, Args& a, const char* what) {
    c->add_option("-o,--output", a.out, what)->type_name("OUT");
}

void addDump(Cli& cli) {
    CLI::App* c =
        addCommand(cli, "dump", "print the parser's events as an indented tree", kDumpHelp, cmdDump);
    addDocInput(c, cli.args);
}

void addToJson(Cli& cli) {
    CLI::App* c = addCommand(cli, "to-json", "write the document as JSON (the form of docs/json.md)",
                             kToJsonHelp, cmdToJson);
    addDocInput(c, cli.args);
    addOutput(c, cli.args, "write the JSON to OUT (default: standard output)");
    c->add_flag("--strict", cli.args.strict,
                "exit with status 3 when the JSON would not give the document back");
    c->add_flag("--no-check", cli.args.noCheck, "skip the comparison of the replayed JSON with the input");
}

void addFromJson(Cli& cli) {
    CLI::App* c =
        addCommand(cli, "from-json", "write a document from its JSON form", kFromJsonHelp, cmdFromJson);
    c->add_option("IN", cli.args.in, "the JSON file (- for standard input)")->required();
    addOutput(c, cli.args, "write the document to OUT (default: standard output)");
    c->add_option("--images-out", cli.args.imagesOut, "write the image pool to FILE")->type_name("FILE");
    c->add_option("--texts-out", cli.args.textsOut, "write the text pool to FILE")->type_name("FILE");
}

void addSvg(Cli& cli) {
    CLI::App* c = addCommand(cli, "svg", "render the ink as SVG", kSvgHelp, cmdSvg);
    addDocInput(c, cli.args);
    addOutput(c, cli.args, "write the SVG to OUT (default: standard output)");
}

void addStat(Cli& cli) {
    CLI::App* c =
        addCommand(cli, "stat", "print section sizes, record counts, strokes and tables", kStatHelp, cmdStat);
    addDocInput(c, cli.args);
}

int cmdFromInkml(const Args& a) { return runFromInkml({a.in, a.out, "", "", a.textsOut, a.strict}); }
int cmdToInkml(const Args& a) { return runToInkml({a.in, a.out, a.images, a.texts, "", a.strict}); }

void addStrict(CLI::App* c, Args& args) {
    c->add_flag("--strict", args.strict,
                "exit with status 1, writing nothing, when something is not converted");
}

void addFromInkml(Cli& cli) {
    CLI::App* c = addCommand(cli, "from-inkml", "write a document from an InkML file (docs/inkml.md)",
                             kFromInkmlHelp, cmdFromInkml);
    c->add_option("IN", cli.args.in, "the InkML file (- for standard input)")->required();
    addOutput(c, cli.args, "write the document to OUT (default: standard output)");
    c->add_option("--texts-out", cli.args.textsOut, "write the text pool to FILE")->type_name("FILE");
    addStrict(c, cli.args);
}

void addToInkml(Cli& cli) {
    CLI::App* c =
        addCommand(cli, "to-inkml", "write the document as InkML (docs/inkml.md)", kToInkmlHelp, cmdToInkml);
    addDocInput(c, cli.args);
    addOutput(c, cli.args, "write the InkML to OUT (default: standard output)");
    addStrict(c, cli.args);
}

void addCheck(Cli& cli) {
    CLI::App* c = addCommand(cli, "check", "tell whether documents read whole, one line per file", kCheckHelp,
                             cmdCheck);
    c->add_option("DOC", cli.args.docs, "the documents")->required();
    c->add_option("--images", cli.args.images, "the image pool of a single DOC")->type_name("FILE");
    c->add_option("--texts", cli.args.texts, "the text pool of a single DOC")->type_name("FILE");
}

void addPng(Cli& cli) {
    CLI::App* c = addCommand(cli, "png", "render the ink as a PNG picture", kPngHelp, cmdPng);
    addDocInput(c, cli.args);
    addOutput(c, cli.args, "write the PNG to OUT (default: standard output)");
    c->add_option("--width", cli.args.width,
                  strprintf("the picture's width in pixels (1 to %d)", kMaxPngSide))
        ->type_name("PIXELS")
        ->check(CLI::Range(1, kMaxPngSide).description(""));
}

// The commands in the order of `orvel --help`; a new command adds its function here.
void (*const kCommands[])(Cli&) = {addDump, addToJson, addFromJson, addFromInkml, addToInkml,
                                   addSvg,  addPng,    addStat,     addCheck};

int run(int argc, char** argv) {
    Cli cli;
    cli.app.formatter(std::make_shared<HelpFormatter>());
    cli.app.option_defaults()->group("options");
    cli.app.set_help_flag("-h,--help", "show help (orvel COMMAND --help for a command)");
    cli.app.require_subcommand(0, 1);
    bool version = false;
    cli.app.add_flag("--version", version, "show the version");
    cli.app.add_flag("-v,--verbose", cli.args.verbose,
                     "show the library's own output lines on standard error");
    cli.app.footer(kToolFooter);
    for (auto add : kCommands) add(cli);
    try {
        cli.app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(cli.app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ExtrasError& e) {
        // Before a command only flags come, so the first other word is the command.
        for (int i = 1; i < argc && cli.app.get_subcommands().empty(); ++i)
            if (argv[i][0] != '-') return usageError(std::string("unknown command '") + argv[i] + "'");
        return usageError(e.what());
    } catch (const CLI::ParseError& e) {
        return usageError(e.what());
    }
    if (!cli.command) {
        if (!version) return usageError("no command given");
        std::printf("orvel %s\n", Orvel::ORVEL_VERSION);
        return 0;
    }
    if (version) return usageError("--version takes no command");

    setupToolIo(cli.args.verbose);
    int rc = cli.command(cli.args);
    dropLibraryLines();
    std::fflush(toolOut());
    return rc;
}

struct Call {
    int argc;
    char** argv;
    int rc;
};

void* runThread(void* p) {
    Call* c = static_cast<Call*>(p);
    c->rc = run(c->argc, c->argv);
    return nullptr;
}

}  // namespace

// The walks over records and items recurse once per nesting level, and the
// library reads documents nested up to 100000 levels deep: the command runs on
// a thread with a stack to match (reserved, not used, by shallow documents).
int main(int argc, char** argv) {
    Call c{argc, argv, 1};
    pthread_attr_t attr;
    pthread_t th;
    if (pthread_attr_init(&attr) == 0 && pthread_attr_setstacksize(&attr, size_t(2) << 30) == 0 &&
        pthread_create(&th, &attr, runThread, &c) == 0) {
        pthread_join(th, nullptr);
        pthread_attr_destroy(&attr);
        return c.rc;
    }
    return run(argc, argv);
}
