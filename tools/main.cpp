// orvel: the command-line tool of the Orvel library.
//
//   orvel dump DOC       the parser's event stream as an indented tree
//   orvel to-json DOC    the document as JSON (docs/json.md)
//   orvel from-json IN   a document from JSON
//   orvel svg DOC        the ink as SVG
//   orvel stat DOC       sizes and counts
//
// Exit status: 0 success, 1 a damaged document, bad JSON or a file error,
// 2 a usage error, 3 (to-json --strict) a JSON form that does not give the
// document back byte for byte.
#include <Orvel.h>
#include <pthread.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "decode.h"
#include "json_form.h"
#include "model.h"
#include "orvel_version.h"
#include "render.h"
#include "tool_io.h"
#include "util.h"

using namespace ot;

namespace {

const char* kUsage =
    "usage: orvel [--verbose] COMMAND [ARGS]\n"
    "\n"
    "Reads and writes Orvel ink documents.\n"
    "\n"
    "commands:\n"
    "  dump DOC       print the parser's events as an indented tree\n"
    "  to-json DOC    write the document as JSON (the form of docs/json.md)\n"
    "  from-json IN   write a document from its JSON form\n"
    "  svg DOC        render the ink as SVG\n"
    "  stat DOC       print section sizes, record counts, strokes and tables\n"
    "\n"
    "options:\n"
    "  -h, --help     show help (orvel COMMAND --help for a command)\n"
    "  --version      show the version\n"
    "  -v, --verbose  show the library's own output lines on standard error\n"
    "\n"
    "A document's image and text pools are read from --images FILE and --texts FILE,\n"
    "or from DOC.images and DOC.texts when those files exist.\n"
    "\n"
    "exit status: 0 success, 1 damaged document, bad JSON or file error,\n"
    "2 usage error, 3 to-json --strict found that the JSON would not give the\n"
    "document back byte for byte.\n";

struct CmdHelp {
    const char* name;
    const char* text;
};

const CmdHelp kCmdHelp[] = {
    {"dump",
     "usage: orvel dump DOC [--images FILE] [--texts FILE] [-v]\n"
     "\n"
     "Prints every event of the library's pull parser, one line each, indented by\n"
     "nesting: the byte offset of the record (img:... inside the image pool), the\n"
     "event, the tag with its class, and the value. Byte runs show their length and\n"
     "first bytes, texts are decoded from UTF-16LE, images show their kind, strokes\n"
     "their point, pressure and verb counts and first points.\n"
     "On a damaged document the ERROR event is followed by the library's message and\n"
     "the byte position on standard error, and the exit status is 1.\n"},
    {"to-json",
     "usage: orvel to-json DOC [--images FILE] [--texts FILE] [-o OUT] [--strict] [--no-check]\n"
     "\n"
     "Writes the document as JSON (docs/json.md): the serializer calls that write it.\n"
     "The result is replayed in memory and compared with the input; when the replay\n"
     "would not give the same document and pools byte for byte a warning is printed\n"
     "(with --strict the exit status is then 3). --no-check skips the comparison.\n"},
    {"from-json",
     "usage: orvel from-json IN [-o DOC] [--images-out FILE] [--texts-out FILE]\n"
     "\n"
     "Writes the document described by the JSON file IN through the library's\n"
     "serializer. The pools go to --images-out and --texts-out, by default DOC.images\n"
     "and DOC.texts (written when not empty). Without -o the document goes to\n"
     "standard output (not to a terminal). IN may be - for standard input.\n"},
    {"svg",
     "usage: orvel svg DOC [--images FILE] [--texts FILE] [-o OUT.svg]\n"
     "\n"
     "Renders the ink: tracks as segments whose width follows the pressure, outlines\n"
     "as closed shapes, rectangles as outlines, with the transforms of the enclosing\n"
     "containers applied. The integer draw attribute gives the colour (0xRRGGBB), the\n"
     "fractional one the base width. The viewBox fits the content.\n"},
    {"stat",
     "usage: orvel stat DOC [--images FILE] [--texts FILE]\n"
     "\n"
     "Prints the sizes of the header, the global and the local section and the pools,\n"
     "the number of records of each tag (in the document and in the image pool), the\n"
     "strokes, points, pressure values and verb bytes, and the tables and counters.\n"},
};

int usageError(const std::string& msg) {
    std::fprintf(stderr, "orvel: %s (try 'orvel --help')\n", msg.c_str());
    return 2;
}

int fileError(const std::string& msg) {
    std::fprintf(stderr, "orvel: %s\n", msg.c_str());
    return 1;
}

struct Args {
    std::string cmd;
    std::vector<std::string> pos;
    std::string out, images, texts, imagesOut, textsOut;
    bool help = false, verbose = false, strict = false, noCheck = false;
};

// The library's progress lines, which say nothing about a failure.
std::string diagnosticLines(const std::string& lines) {
    static const char* progress[] = {"handContext reset", "start parse...", "parse data successful", "####",
                                     "verbs count="};
    std::string out;
    size_t i = 0;
    while (i < lines.size()) {
        size_t j = lines.find('\n', i);
        if (j == std::string::npos) j = lines.size();
        std::string l = lines.substr(i, j - i);
        i = j + 1;
        if (l.empty()) continue;
        bool skip = false;
        for (const char* p : progress) skip = skip || l.find(p) != std::string::npos;
        if (!skip) out += (out.empty() ? "" : "; ") + l;
    }
    return out;
}

bool loadDoc(const Args& a, Doc& d, std::string& err) {
    const std::string& path = a.pos[0];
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

// dump ------------------------------------------------------------------------

const char* eventName(int ev) {
    switch (ev) {
        case Orvel::START_DOCUMENT:
            return "START_DOCUMENT";
        case Orvel::END_DOCUMENT:
            return "END_DOCUMENT";
        case Orvel::START_TAG:
            return "START_TAG";
        case Orvel::END_TAG:
            return "END_TAG";
        case Orvel::VALUE:
            return "VALUE";
        case Orvel::ERROR:
            return "ERROR";
        default:
            return "NONE";
    }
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
    if ((tag == Orvel::TAG_TRACK || tag == Orvel::TAG_OUTLINE) && vt == Orvel::VALUE_BYTES && ex && ex->rec &&
        ex->rec->kind == RK::BareStroke)
        return strprintf(
            "a record of tag %d read by its framing alone (the library never writes one), %zu payload bytes",
            tag, ex->rec->len);
    if ((tag == Orvel::TAG_TRACK || tag == Orvel::TAG_OUTLINE) && vt == Orvel::VALUE_INT) {
        bool safe = ex && ex->rec && (ex->rec->kind == RK::Track || ex->rec->kind == RK::PointsVerbs);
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
    if (tag == 77)
        return strprintf("image, %d bytes, %s: %s", n, imageKind(b, size_t(n)),
                         bytesPreview(b, n, 8).c_str());
    if (tag == 78) {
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
    if ((tag == 54 || tag == 2) && n == 16) {
        std::memcpy(f, b, 16);
        return "rect " + fl(f[0]) + " " + fl(f[1]) + " " + fl(f[2]) + " " + fl(f[3]);
    }
    if (tag == 49 && n == 36) {
        std::memcpy(f, b, 36);
        return "transform [" + fl(f[0]) + " " + fl(f[1]) + " " + fl(f[2]) + " / " + fl(f[3]) + " " +
               fl(f[4]) + " " + fl(f[5]) + " / " + fl(f[6]) + " " + fl(f[7]) + " " + fl(f[8]) + "]";
    }
    if ((tag == 50 || tag == 67) && n % 8 == 0) {
        std::vector<float> v(size_t(n) / 4);
        if (n) std::memcpy(v.data(), b, size_t(n));
        return strprintf("%d point%s: ", n / 8, n == 8 ? "" : "s") +
               pointsPreview(v.data(), n / 4, nullptr, 0);
    }
    if (tag == 66) {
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
    decodeDocument(d);
    FILE* out = toolOut();
    PullParser* p = Orvel::Factory::newPullParser(0);
    dropLibraryLines();
    if (!d.images.empty()) p->setImageData(d.images.data(), int(d.images.size()), false);
    if (!d.texts.empty()) p->setTextData(d.texts.data(), int(d.texts.size()), false);
    p->setInput(d.bytes.empty() ? reinterpret_cast<const unsigned char*>("") : d.bytes.data(),
                int(d.bytes.size()), false);
    int ev = p->getEventType();
    size_t k = 0;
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
            ex = k < d.expect.size() ? &d.expect[k] : nullptr;
            bool tagMatters = ev == Orvel::START_TAG || ev == Orvel::END_TAG || ev == Orvel::VALUE;
            if (!ex || ex->event != ev || (tagMatters && ex->tag != p->getTag())) {
                desync =
                    strprintf("event %zu: the library reports %s %d", events, eventName(ev), p->getTag());
                if (ex)
                    desync += strprintf(", the tool's reading of the bytes expects %s %d at %s",
                                        eventName(ex->event), ex->tag, offText(ex->off, ex->inPool).c_str());
                sync = false;
                ex = nullptr;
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
            } else if (!d.ok) {
                where = strprintf("error (the tool reads one at %s: %s)",
                                  posText(d.errOff, d.errInPool).c_str(), d.error.c_str());
            } else {
                where = "error (the tool's reading of the bytes finds none here; position unknown)";
            }
            std::fprintf(stderr, "orvel: %s: %s\n", a.pos[0].c_str(), where.c_str());
            if (!lib.empty()) std::fprintf(stderr, "orvel: %s: library: %s\n", a.pos[0].c_str(), lib.c_str());
            status = 1;
            break;
        }
        if (ev == Orvel::END_DOCUMENT) break;
        if (sync && ex && ex->event == Orvel::ERROR) break;  // not reached: an ERROR ends above
        if (!sync && events > d.expect.size() + 100000) {
            std::fprintf(stderr, "orvel: %s: stopped after %zu events: the parser does not come to an end\n",
                         a.pos[0].c_str(), events);
            status = 1;
            break;
        }
        ++k;
        ++events;
        ev = p->next();
    }
    std::fflush(out);
    if (!desync.empty()) std::fprintf(stderr, "orvel: %s: warning: %s\n", a.pos[0].c_str(), desync.c_str());
    if (status == 0 && !d.ok && d.expect.back().event == Orvel::ERROR)
        std::fprintf(
            stderr,
            "orvel: %s: warning: the tool reads an error that the library did not report: at %s: %s\n",
            a.pos[0].c_str(), posText(d.errOff, d.errInPool).c_str(), d.error.c_str());
    Orvel::Factory::delPullParser(p);
    dropLibraryLines();
    (void)strokeUnchecked;
    return status;
}

// to-json / from-json -------------------------------------------------------------

std::string firstDifference(const Output& o, const Doc& d) {
    auto diff = [](const uint8_t* a, size_t na, const uint8_t* b, size_t nb) -> long {
        size_t n = na < nb ? na : nb;
        for (size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return long(i);
        return na == nb ? -1 : long(n);
    };
    long k = diff(o.doc.data(), o.doc.size(), d.bytes.data(), d.bytes.size());
    if (k >= 0)
        return strprintf("the document differs from byte %ld (%zu bytes written, %zu read)", k, o.doc.size(),
                         d.bytes.size());
    k = diff(o.images.data(), o.images.size(), d.images.data(), d.images.size());
    if (k >= 0)
        return strprintf("the image pool differs from byte %ld (%zu bytes written, %zu read)", k,
                         o.images.size(), d.images.size());
    k = diff(reinterpret_cast<const uint8_t*>(o.texts.data()), o.texts.size() * 2,
             reinterpret_cast<const uint8_t*>(d.texts.data()), d.texts.size() * 2);
    if (k >= 0)
        return strprintf("the text pool differs from byte %ld (%zu units written, %zu read)", k,
                         o.texts.size(), d.texts.size());
    return "";
}

int cmdToJson(const Args& a) {
    Doc d;
    std::string err;
    if (!loadDoc(a, d, err)) return fileError(err);
    decodeDocument(d);
    ItemDoc items;
    std::vector<std::string> warnings;
    if (!toItems(d, items, err, warnings)) return fileError(a.pos[0] + ": " + err);
    std::string text = itemsToJson(items);
    for (const std::string& w : warnings)
        std::fprintf(stderr, "orvel: %s: warning: %s\n", a.pos[0].c_str(), w.c_str());
    int status = 0;
    if (!a.noCheck) {
        ItemDoc back;
        std::string e2;
        if (!jsonToItems(text, back, e2)) {
            std::fprintf(stderr, "orvel: %s: warning: the JSON form does not read back: %s\n",
                         a.pos[0].c_str(), e2.c_str());
            if (a.strict) status = 3;
        } else {
            Output o;
            replay(back, o);
            dropLibraryLines();
            std::string diff = firstDifference(o, d);
            if (!diff.empty()) {
                std::fprintf(
                    stderr,
                    "orvel: %s: warning: the JSON form does not give the document back byte for byte: %s\n",
                    a.pos[0].c_str(), diff.c_str());
                if (a.strict) status = 3;
            }
        }
    }
    std::string out = a.out.empty() ? "-" : a.out;
    if (!writeFile(out, text.data(), text.size(), err)) return fileError(err);
    return status;
}

int cmdFromJson(const Args& a) {
    std::vector<uint8_t> raw;
    std::string err;
    if (!readFile(a.pos[0], raw, err)) return fileError(err);
    ItemDoc items;
    if (!jsonToItems(std::string(raw.begin(), raw.end()), items, err))
        return fileError(a.pos[0] + ": " + err);
    Output o;
    replay(items, o);
    dropLibraryLines();
    std::string docOut = a.out.empty() ? "-" : a.out;
    if (docOut == "-" && isatty(fileno(toolOut())))
        return usageError("from-json: refusing to write a binary document to a terminal; give -o DOC");
    std::string imgOut = a.imagesOut, txtOut = a.textsOut;
    if (docOut != "-") {
        if (imgOut.empty() && (!o.images.empty() || fileExists(docOut + ".images")))
            imgOut = docOut + ".images";
        if (txtOut.empty() && (!o.texts.empty() || fileExists(docOut + ".texts"))) txtOut = docOut + ".texts";
    } else {
        if (imgOut.empty() && !o.images.empty())
            return fileError(
                a.pos[0] +
                strprintf(": the document has an image pool of %zu bytes: give --images-out FILE or -o DOC",
                          o.images.size()));
        if (txtOut.empty() && !o.texts.empty())
            return fileError(
                a.pos[0] +
                strprintf(": the document has a text pool of %zu units: give --texts-out FILE or -o DOC",
                          o.texts.size()));
    }
    if (!writeFile(docOut, o.doc.data(), o.doc.size(), err)) return fileError(err);
    if (!imgOut.empty() && !writeFile(imgOut, o.images.data(), o.images.size(), err)) return fileError(err);
    if (!txtOut.empty()) {
        std::vector<uint8_t> b(o.texts.size() * 2);
        for (size_t i = 0; i < o.texts.size(); ++i) {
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
    if (!decodeDocument(d))
        return fileError(strprintf("%s: error at %s: %s", a.pos[0].c_str(),
                                   posText(d.errOff, d.errInPool).c_str(), d.error.c_str()));
    std::string svg = renderSvg(d);
    if (!writeFile(a.out.empty() ? "-" : a.out, svg.data(), svg.size(), err)) return fileError(err);
    return 0;
}

int cmdStat(const Args& a) {
    Doc d;
    std::string err;
    if (!loadDoc(a, d, err)) return fileError(err);
    bool ok = decodeDocument(d);
    std::string r = statReport(d, a.pos[0]);
    std::fputs(r.c_str(), toolOut());
    std::fflush(toolOut());
    if (!ok)
        return fileError(strprintf("%s: error at %s: %s", a.pos[0].c_str(),
                                   posText(d.errOff, d.errInPool).c_str(), d.error.c_str()));
    return 0;
}

}  // namespace

static int run(int argc, char** argv) {
    Args a;
    std::vector<std::string> args(argv + 1, argv + argc);
    bool version = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& s = args[i];
        auto value = [&](std::string& dst) -> bool {
            if (i + 1 >= args.size()) return false;
            dst = args[++i];
            return true;
        };
        if (s == "-h" || s == "--help") {
            a.help = true;
        } else if (s == "--version") {
            version = true;
        } else if (s == "-v" || s == "--verbose") {
            a.verbose = true;
        } else if (s == "--strict") {
            a.strict = true;
        } else if (s == "--no-check") {
            a.noCheck = true;
        } else if (s == "-o" || s == "--output") {
            if (!value(a.out)) return usageError(s + " needs a file name");
        } else if (s == "--images") {
            if (!value(a.images)) return usageError(s + " needs a file name");
        } else if (s == "--texts") {
            if (!value(a.texts)) return usageError(s + " needs a file name");
        } else if (s == "--images-out") {
            if (!value(a.imagesOut)) return usageError(s + " needs a file name");
        } else if (s == "--texts-out") {
            if (!value(a.textsOut)) return usageError(s + " needs a file name");
        } else if (s.size() > 1 && s[0] == '-') {
            return usageError("unknown option '" + s + "'");
        } else if (a.cmd.empty()) {
            a.cmd = s;
        } else {
            a.pos.push_back(s);
        }
    }
    if (version && a.cmd.empty()) {
        std::printf("orvel %s\n", Orvel::ORVEL_VERSION);
        return 0;
    }
    if (a.cmd.empty()) {
        if (a.help) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        return usageError("no command given");
    }
    const CmdHelp* ch = nullptr;
    for (const CmdHelp& h : kCmdHelp)
        if (a.cmd == h.name) ch = &h;
    if (!ch) return usageError("unknown command '" + a.cmd + "'");
    if (a.help) {
        std::fputs(ch->text, stdout);
        return 0;
    }
    if (version) return usageError("--version takes no command");
    if (a.pos.size() != 1)
        return usageError(a.cmd + (a.pos.empty() ? ": missing input file" : ": too many arguments"));
    bool docCmd = a.cmd != "from-json";
    if (docCmd && (!a.imagesOut.empty() || !a.textsOut.empty()))
        return usageError(a.cmd + ": --images-out/--texts-out belong to from-json");
    if (!docCmd && (!a.images.empty() || !a.texts.empty()))
        return usageError("from-json: --images/--texts belong to the reading commands");
    if ((a.strict || a.noCheck) && a.cmd != "to-json")
        return usageError(a.cmd + ": --strict/--no-check belong to to-json");
    if (!a.out.empty() && (a.cmd == "dump" || a.cmd == "stat"))
        return usageError(a.cmd + ": -o is not an option of this command");

    setupToolIo(a.verbose);
    int rc;
    if (a.cmd == "dump")
        rc = cmdDump(a);
    else if (a.cmd == "to-json")
        rc = cmdToJson(a);
    else if (a.cmd == "from-json")
        rc = cmdFromJson(a);
    else if (a.cmd == "svg")
        rc = cmdSvg(a);
    else
        rc = cmdStat(a);
    dropLibraryLines();
    std::fflush(toolOut());
    return rc;
}

namespace {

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
