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
// The program only: the command table, the command line (CLI11), messages,
// exit statuses, the terminal progress line and the capture of the library's
// lines (tool_io.h). Each command runs the library form of convert/, which
// is given the files, a sink for its messages and a progress callback.
#include <Orvel.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/base.h"
#include "cli_help.h"
#include "inkml/inkml.h"
#include "json/json.h"
#include "json_stream/json_stream_reader.h"
#include "orvel_version.h"
#include "records/records.h"
#include "render/render.h"
#include "report/report.h"
#include "stream/stream.h"
#include "terminal_progress.h"
#include "tool_io.h"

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

const char* kFromInkmlHelp =
    "Writes a document from an InkML file (docs/inkml.md): traces become strokes\n"
    "(X Y points, F as pressure), trace groups and trace views containers, brushes\n"
    "draw attributes, canvas transforms transforms, annotations texts. The\n"
    "coordinates are brought into the range of the points by one scale and\n"
    "translation, kept as the transform of the document's outer container.\n"
    "What the document has no place for is named in one warning per kind; with\n"
    "--strict that is an error (exit status 1, nothing written). Bad XML or a bad\n"
    "trace gives its line and column and exit status 1. The text pool goes to\n"
    "--texts-out, by default DOC.texts.";

const char* kToInkmlHelp =
    "Writes the document as InkML (docs/inkml.md): every stroke as a trace (X Y,\n"
    "and F for pressure), containers as trace groups, draw attributes as brushes,\n"
    "transforms as canvas transforms, texts as annotations. A document made by\n"
    "from-inkml gets its source coordinates back. What InkML has no place for\n"
    "(images, plain values, outline verbs) is named in one warning per kind; with\n"
    "--strict that is an error (exit status 1, nothing written).";

const char* kMergeHelp =
    "Writes one document holding the records of every IN in turn, through the\n"
    "library's serializer: its tables are made anew from the records. An IN may be a\n"
    "stream of documents (docs/format.md, \"Streams of documents\"), each of its\n"
    "documents read in turn; the pools of an IN that is a single document are\n"
    "--images and --texts, or IN.images and IN.texts. Without -o the document goes\n"
    "to standard output (not to a terminal).";

const char* kSplitHelp =
    "Cuts the document into pieces, each a document of its own with the tables of\n"
    "its records: a piece per top-level container (the records between containers\n"
    "go with the container before them), or --count top-level records a piece. The\n"
    "pieces are written into the directory OUT as STEM-0001.orvel, ... with their\n"
    "pools beside them; with --stream they are written one after another as a\n"
    "stream of documents into the file OUT (- for standard output), which carries\n"
    "no pools.";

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
    size_t count = 0;     // split
    bool stream = false;  // split
};

// What a command's library form is given: the program's standard output (kept
// apart from the library's lines), its messages on standard error, the
// progress line and the captured library lines.
struct ProgramIo {
    TerminalProgress progress;
    CapturedLines lines;
    CommandIo io;

    ProgramIo() {
        io.standardOutput = toolOut();
        io.standardOutputIsTerminal = isatty(fileno(toolOut())) == 1;
        io.message = [](const std::string& line, MessageKind kind) {
            if (kind == MessageKind::Usage)
                std::fputs(usageLine(line).c_str(), stderr);
            else
                std::fprintf(stderr, "orvel: %s\n", line.c_str());
        };
        io.progress = &progress;
        io.libraryLines = &lines;
    }
};

// Reads the document named by the command line and its pools (--images and
// --texts, else DOC.images and DOC.texts when they exist).
bool loadDoc(const Args& a, Doc& d) {
    std::string err;
    std::vector<std::string> warnings;
    bool loaded = loadDocument({a.in, a.images, a.texts}, d, err, &warnings);
    for (const std::string& w : warnings) std::fprintf(stderr, "orvel: %s\n", w.c_str());
    if (!loaded) fileError(err);
    return loaded;
}

// The commands that read one document run `command` on it.
template <typename Command>
int onDocument(const Args& a, Command command) {
    Doc d;
    if (!loadDoc(a, d)) return 1;
    ProgramIo p;
    return command(bytesOf(d), p.io).status;
}

int cmdDump(const Args& a) {
    return onDocument(a, [&a](const DocumentBytes& b, CommandIo& io) { return dump(a.in, b, io); });
}

int cmdToJson(const Args& a) {
    return onDocument(a, [&a](const DocumentBytes& b, CommandIo& io) {
        return toJson({a.in, a.out, a.strict, a.noCheck}, b, io);
    });
}

int cmdFromJson(const Args& a) {
    ProgramIo p;
    return fromJson({a.in, a.out, a.imagesOut, a.textsOut}, p.io).status;
}

int cmdSvg(const Args& a) {
    return onDocument(a, [&a](const DocumentBytes& b, CommandIo& io) {
        return svg({a.in, a.out, 0}, b, io);
    });
}

int cmdPng(const Args& a) {
    if (a.out.empty() && isatty(fileno(toolOut())))
        return usageError("png: refusing to write a PNG picture to a terminal; give -o OUT.png");
    return onDocument(a, [&a](const DocumentBytes& b, CommandIo& io) {
        return png({a.in, a.out, a.width}, b, io);
    });
}

int cmdStat(const Args& a) {
    return onDocument(a, [&a](const DocumentBytes& b, CommandIo& io) { return stat(a.in, b, io); });
}

int cmdCheck(const Args& a) {
    ProgramIo p;
    return check({a.docs, a.images, a.texts}, p.io).result.status;
}

int cmdFromInkml(const Args& a) {
    ProgramIo p;
    return fromInkml({a.in, a.out, "", "", a.textsOut, a.strict}, p.io).status;
}

int cmdToInkml(const Args& a) {
    ProgramIo p;
    return toInkml({a.in, a.out, a.images, a.texts, "", a.strict}, p.io).status;
}

int cmdMerge(const Args& a) {
    ProgramIo p;
    return merge({a.docs, a.images, a.texts, a.out.empty() ? "-" : a.out, a.imagesOut, a.textsOut}, p.io)
        .status;
}

int cmdSplit(const Args& a) {
    if (a.out.empty()) return usageError("split: give -o DIR (or --stream -o FILE)");
    ProgramIo p;
    return split({a.in, a.images, a.texts, a.out, a.count, a.stream}, p.io).status;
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

void addStrict(CLI::App* c, Args& args) {
    c->add_flag("--strict", args.strict,
                "exit with status 1, writing nothing, when something is not converted");
}

// Each command's options besides --verbose.
void dumpOptions(CLI::App* c, Args& a) { addDocInput(c, a); }

void toJsonOptions(CLI::App* c, Args& a) {
    addDocInput(c, a);
    addOutput(c, a, "write the JSON to OUT (default: standard output)");
    c->add_flag("--strict", a.strict, "exit with status 3 when the JSON would not give the document back");
    c->add_flag("--no-check", a.noCheck, "skip the comparison of the replayed JSON with the input");
}

void fromJsonOptions(CLI::App* c, Args& a) {
    c->add_option("IN", a.in, "the JSON file (- for standard input)")->required();
    addOutput(c, a, "write the document to OUT (default: standard output)");
    c->add_option("--images-out", a.imagesOut, "write the image pool to FILE")->type_name("FILE");
    c->add_option("--texts-out", a.textsOut, "write the text pool to FILE")->type_name("FILE");
}

void fromInkmlOptions(CLI::App* c, Args& a) {
    c->add_option("IN", a.in, "the InkML file (- for standard input)")->required();
    addOutput(c, a, "write the document to OUT (default: standard output)");
    c->add_option("--texts-out", a.textsOut, "write the text pool to FILE")->type_name("FILE");
    addStrict(c, a);
}

void toInkmlOptions(CLI::App* c, Args& a) {
    addDocInput(c, a);
    addOutput(c, a, "write the InkML to OUT (default: standard output)");
    addStrict(c, a);
}

void svgOptions(CLI::App* c, Args& a) {
    addDocInput(c, a);
    addOutput(c, a, "write the SVG to OUT (default: standard output)");
}

void pngOptions(CLI::App* c, Args& a) {
    addDocInput(c, a);
    addOutput(c, a, "write the PNG to OUT (default: standard output)");
    c->add_option("--width", a.width, strprintf("the picture's width in pixels (1 to %d)", kMaxPngSide))
        ->type_name("PIXELS")
        ->check(CLI::Range(1, kMaxPngSide).description(""));
}

void statOptions(CLI::App* c, Args& a) { addDocInput(c, a); }

void checkOptions(CLI::App* c, Args& a) {
    c->add_option("DOC", a.docs, "the documents")->required();
    c->add_option("--images", a.images, "the image pool of a single DOC")->type_name("FILE");
    c->add_option("--texts", a.texts, "the text pool of a single DOC")->type_name("FILE");
}

void mergeOptions(CLI::App* c, Args& a) {
    c->add_option("IN", a.docs, "documents or streams of documents (- for standard input)")->required();
    c->add_option("--images", a.images, "the image pool of a single IN")->type_name("FILE");
    c->add_option("--texts", a.texts, "the text pool of a single IN")->type_name("FILE");
    addOutput(c, a, "write the document to OUT (default: standard output)");
    c->add_option("--images-out", a.imagesOut, "write the image pool to FILE")->type_name("FILE");
    c->add_option("--texts-out", a.textsOut, "write the text pool to FILE")->type_name("FILE");
}

void splitOptions(CLI::App* c, Args& a) {
    addDocInput(c, a);
    addOutput(c, a, "the directory of the pieces (with --stream: the stream's file, - for standard output)");
    c->add_option("--count", a.count,
                  "top-level records per piece (default: one top-level container a piece)")
        ->type_name("N")
        ->check(CLI::PositiveNumber.description(""));
    c->add_flag("--stream", a.stream, "write the pieces as one stream of documents");
}

// The commands in the order of `orvel --help`: name, summary, long help, the
// files read and written (by their usual extension), the options and the
// function that runs the command. A new command adds its line here.
struct Command {
    const char* name;
    const char* summary;
    const char* help;
    const char* reads;
    const char* writes;
    void (*options)(CLI::App*, Args&);
    int (*run)(const Args&);
};

const Command kCommands[] = {
    {"dump", "print the parser's events as an indented tree", kDumpHelp, ".orvel", "", dumpOptions, cmdDump},
    {"to-json", "write the document as JSON (the form of docs/json.md)", kToJsonHelp, ".orvel", ".json",
     toJsonOptions, cmdToJson},
    {"from-json", "write a document from its JSON form", kFromJsonHelp, ".json", ".orvel", fromJsonOptions,
     cmdFromJson},
    {"from-inkml", "write a document from an InkML file (docs/inkml.md)", kFromInkmlHelp, ".inkml", ".orvel",
     fromInkmlOptions, cmdFromInkml},
    {"to-inkml", "write the document as InkML (docs/inkml.md)", kToInkmlHelp, ".orvel", ".inkml",
     toInkmlOptions, cmdToInkml},
    {"svg", "render the ink as SVG", kSvgHelp, ".orvel", ".svg", svgOptions, cmdSvg},
    {"png", "render the ink as a PNG picture", kPngHelp, ".orvel", ".png", pngOptions, cmdPng},
    {"stat", "print section sizes, record counts, strokes and tables", kStatHelp, ".orvel", "", statOptions,
     cmdStat},
    {"check", "tell whether documents read whole, one line per file", kCheckHelp, ".orvel", "", checkOptions,
     cmdCheck},
    {"merge", "join documents, or a stream of documents, into one document", kMergeHelp, ".orvel", ".orvel",
     mergeOptions, cmdMerge},
    {"split", "cut a document into pieces by containers or by count", kSplitHelp, ".orvel", ".orvel",
     splitOptions, cmdSplit},
};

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
    for (const Command& c : kCommands) c.options(addCommand(cli, c.name, c.summary, c.help, c.run), cli.args);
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

}  // namespace

// The walks over records and items recurse once per nesting level: the
// command runs on a deep stack (convert/base/deep_stack.h).
int main(int argc, char** argv) {
    int rc = 1;
    runOnDeepStack([&] { rc = run(argc, argv); });
    return rc;
}
