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
//   orvel bbox DOC       the boxes of the strokes and the page
//   orvel simplify DOC   the strokes simplified (also resample, smooth)
//   orvel erase DOC      the strokes cut by a round eraser along a path
//   orvel hit DOC        the strokes near a point, crossing a box or in a lasso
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

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/base.h"
#include "cli_help.h"
#include "geometry/geometry.h"
#include "import/import.h"
#include "inkml/inkml.h"
#include "json/json.h"
#include "json_stream/json_stream_reader.h"
#include "orvel_version.h"
#include "records/records.h"
#include "render/render.h"
#include "report/report.h"
#include "sketch/sketch.h"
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

// The status 3 named here belongs to to-json alone; the other commands with --strict fail with 1.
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

const char* kBboxHelp =
    "Prints the box of the page (\"page MINX MINY MAXX MAXY\") and of every stroke\n"
    "(\"stroke I MINX MINY MAXX MAXY\", \"empty\" for one without points), in the\n"
    "page's units, or after each stroke's transform with --transformed; --widths\n"
    "grows each by half its stroke's width attribute.";

// Shared by simplify, resample and smooth, which read and write documents in the same way and
// differ only in what happens to the strokes.
const char* kGeometryWriteHelp =
    "Reads the document with the bulk page reader and writes it back with its\n"
    "strokes changed; containers, draw attributes, transforms, pressure, verbs and\n"
    "per-point channels are carried along (values interpolated where points are\n"
    "made). A document holding rectangles, sources or values is refused (exit\n"
    "status 1, nothing written), since the page form would drop them.";

// These copy a pointer while the program starts, in the order of definition. They must stay below
// kGeometryWriteHelp and above kCommands, which copies them in turn.
const char* kSimplifyHelp = kGeometryWriteHelp;
const char* kResampleHelp = kGeometryWriteHelp;
const char* kSmoothHelp = kGeometryWriteHelp;

const char* kEraseHelp =
    "Moves a round eraser of --radius along --path (x,y of one point or more, in\n"
    "the page's units, or after each stroke's transform with --transformed): every\n"
    "stroke it reaches is cut into its pieces outside it, and a stroke with nothing\n"
    "left goes (the points where a piece leaves or enters the eraser made on its\n"
    "segments). Containers, draw attributes, transforms, pressure, verbs and\n"
    "channels are carried along, and a document holding rectangles, sources or\n"
    "values is refused, as orvel simplify does.";

const char* kHitHelp =
    "Prints the index of every stroke found (from 0, in the document's order), one\n"
    "a line: with --point X,Y the strokes whose path comes within --distance of it\n"
    "(default 0), with --rect X0,Y0,X1,Y1 the strokes whose path crosses or lies in\n"
    "that box (two opposite corners), with --lasso X,Y,X,Y,X,Y... the strokes with\n"
    "some of their path inside that closed polygon (the even-odd rule), or, with\n"
    "--wholly, every point inside. In the page's units, or after each stroke's\n"
    "transform with --transformed. Nothing found prints nothing (exit status 0).";

const char* kPngHelp =
    "Renders the document as orvel svg does and rasterises the SVG with librsvg\n"
    "into a PNG picture --width pixels wide (by default the SVG's own size, 600\n"
    "pixels on its longer side), its height keeping the proportions. Without -o\n"
    "the PNG goes to standard output (not to a terminal).";

// Shown under the general help. The exit statuses listed here have to agree with usageError,
// fileError and the statuses the commands return.
const char* kToolFooter =
    "orvel COMMAND --help tells more about a command.\n"
    "A document's image and text pools are read from --images FILE and --texts FILE,\n"
    "or from DOC.images and DOC.texts when those files exist.\n"
    "The conversions (to-json, from-json, from-inkml, to-inkml, svg, png) take\n"
    "several inputs with an output folder: orvel svg a.orvel b.orvel -o out/ writes\n"
    "out/a.svg and out/b.svg (the exit status is the worst of them).\n"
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
// Only the first part of the import help: importOptions adds the list of formats to it.
const char* kImportHelp =
    "Converts the files of a public handwriting data set (docs/datasets.md): each\n"
    "drawing, text line or sample becomes a container holding its coordinate map,\n"
    "its labels as annotations and its strokes, with the time of each point as the\n"
    "channel T. One document per input (and its text pool, DOC.texts), or with\n"
    "--shard N documents of N drawings; a document is cut before 2 GiB. Bad input\n"
    "(a damaged line, an empty stroke, a truncated record, a label that does not\n"
    "decode, a missing include) is skipped with a warning naming its line or byte;\n"
    "with --strict that input fails (status 1, its documents removed). A summary\n"
    "line tells the drawings, strokes and points written and what was skipped.";

const char* kExportHelp =
    "Writes the drawings of a document made by orvel import as a data set's format:\n"
    "sketch-ndjson, one JSON object a line, the labels as its fields in their order\n"
    "and the strokes' x, y (and t when they have time) in source units.";

// Prints the message and hands back status 2, so that callers can end with return usageError(...).
int usageError(const std::string& msg) {
    std::fputs(usageLine(msg).c_str(), stderr);
    return 2;
}

// The counterpart of usageError for input and file failures, with status 1.
int fileError(const std::string& msg) {
    std::fprintf(stderr, "orvel: %s\n", msg.c_str());
    return 1;
}

// The command line's values: the input file (DOC or IN), the output files and
// the flags.
struct Args {
    // The one input a command function works on. For a conversion the parser fills ins instead,
    // and eachInput copies each entry here before the command runs.
    std::string in;
    // Also holds the inputs of merge, which joins them in one run and so does not go through
    // eachInput.
    std::vector<std::string> docs;  // check
    std::vector<std::string> ins;   // the conversions: their inputs
    // 0 means that --width was not given; the option itself accepts nothing below 1.
    int width = 0;                  // png
    // An empty string means that the option was not given.
    std::string out, images, texts, imagesOut, textsOut;
    bool verbose = false, strict = false, noCheck = false;
    // 0 means that --count was not given, since the parser takes positive numbers only.
    size_t count = 0;          // split
    bool stream = false;       // split
    // export uses the format field too. The output path and strictness are parsed into out and
    // strict above, and cmdImport copies them in.
    ImportCommand import;      // import
    // The name, output and operation in here are filled by cmdGeometry, not by the parser.
    GeometryOptions geometry;  // bbox, simplify, resample, smooth, erase, hit
};

// What a command's library form is given: the program's standard output (kept
// apart from the library's lines), its messages on standard error, the
// progress line and the captured library lines.
struct ProgramIo {
    // io points at progress and lines in the same object. A copied or moved ProgramIo would still
    // point into the old one, so each command makes its own on the stack and passes io by
    // reference.
    TerminalProgress progress;
    CapturedLines lines;
    CommandIo io;

    ProgramIo() {
        io.standardOutput = toolOut();
        // The library form gets the answer as a flag, so it need not ask about the terminal
        // itself.
        io.standardOutputIsTerminal = isatty(fileno(toolOut())) == 1;
        // Usage messages take the same form as those of usageError above, and other kinds get the
        // program's name in front, so a message looks the same whether the command line or a
        // command raised it.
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
    // Warnings are printed whether or not the load succeeded, and ahead of the error they may
    // explain.
    for (const std::string& w : warnings) std::fprintf(stderr, "orvel: %s\n", w.c_str());
    if (!loaded) fileError(err);
    return loaded;
}

// The commands that read one document run `command` on it.
template <typename Command>
int onDocument(const Args& a, Command command) {
    // d is declared first and lives until the command has returned, because the DocumentBytes
    // handed over refers to its buffers and does not own them.
    Doc d;
    // loadDoc has already printed the reason, so only the status is left to give.
    if (!loadDoc(a, d)) return 1;
    ProgramIo p;
    return command(bytesOf(d), p.io).status;
}

int cmdDump(const Args& a) {
    // The name goes along only for messages and output; the content comes from the bytes already
    // loaded. Capturing a by reference is fine because onDocument calls the lambda before it
    // returns.
    return onDocument(a, [&a](const DocumentBytes& b, CommandIo& io) { return dump(a.in, b, io); });
}

int cmdToJson(const Args& a) {
    return onDocument(a, [&a](const DocumentBytes& b, CommandIo& io) {
        return toJson({a.in, a.out, a.strict, a.noCheck}, b, io);
    });
}

// The input is JSON and not a document, so this does not go through onDocument; fromJson is given
// the paths and does the reading.
int cmdFromJson(const Args& a) {
    ProgramIo p;
    return fromJson({a.in, a.out, a.imagesOut, a.textsOut}, p.io).status;
}

int cmdSvg(const Args& a) {
    return onDocument(a, [&a](const DocumentBytes& b, CommandIo& io) {
        // The 0 stands where cmdPng passes the picture's width; svg has no such option.
        return svg({a.in, a.out, 0}, b, io);
    });
}

int cmdPng(const Args& a) {
    // Tested before the document is loaded, so a call that would be refused costs no reading and
    // ends with status 2 even when the input is damaged.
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
    // check takes the paths, not loaded bytes, so that one unreadable document becomes a line of
    // its report and the others are still looked at. onDocument would stop at the first failure.
    return check({a.docs, a.images, a.texts}, p.io).result.status;
}

int cmdFromInkml(const Args& a) {
    ProgramIo p;
    // One command structure serves both InkML directions. The two empty strings are the places of
    // the input pools, which only to-inkml has.
    return fromInkml({a.in, a.out, "", "", a.textsOut, a.strict}, p.io).status;
}

int cmdToInkml(const Args& a) {
    ProgramIo p;
    // Here the empty string is the place of the text pool's output, which only from-inkml has.
    return toInkml({a.in, a.out, a.images, a.texts, "", a.strict}, p.io).status;
}

int cmdMerge(const Args& a) {
    ProgramIo p;
    // An absent -o is turned into \"-\", the name for standard output, before the library form
    // sees it.
    return merge({a.docs, a.images, a.texts, a.out.empty() ? "-" : a.out, a.imagesOut, a.textsOut}, p.io)
        .status;
}

int cmdSplit(const Args& a) {
    // Tested here and not with required() in the options, so that the message can name both forms
    // of -o: a directory, or a file with --stream.
    if (a.out.empty()) return usageError("split: give -o DIR (or --stream -o FILE)");
    ProgramIo p;
    return split({a.in, a.images, a.texts, a.out, a.count, a.stream}, p.io).status;
}
int cmdImport(const Args& a) {
    ProgramIo p;
    // Args is const here, so the import options are copied before the two shared values are put
    // in.
    ImportCommand c = a.import;
    c.out = a.out;
    c.strict = a.strict;
    return importDataset(c, p.io).status;
}

int cmdExport(const Args& a) {
    ProgramIo p;
    // The format is a free word to the parser; this test rejects an unknown one before the
    // document is read, and returns 2 as other usage errors do.
    if (a.import.format != "sketch-ndjson") {
        p.io.usageError("export: unknown format '" + a.import.format + "' (formats: sketch-ndjson)");
        return 2;
    }
    return sketch::exportNdjson({a.in, a.texts, a.out}, p.io).status;
}
// Runs the six geometry commands: the operation string chooses the work, and the options parsed
// for the command go along in a copy with the names filled in.
int cmdGeometry(const Args& a, const char* operation) {
    return onDocument(a, [&a, operation](const DocumentBytes& b, CommandIo& io) {
        GeometryOptions g = a.geometry;
        g.name = a.in;
        g.out = a.out;
        g.operation = operation;
        return geometry(g, b, io);
    });
}
int cmdBbox(const Args& a) { return cmdGeometry(a, "bbox"); }
int cmdSimplify(const Args& a) { return cmdGeometry(a, "simplify"); }
int cmdResample(const Args& a) {
    // True when both or neither are given, so exactly one passes: --spacing 2 alone compares true
    // with false and goes on, while both together compare true with true and stop. The parser
    // refuses zero for either option, so a value above zero means it was given.
    if ((a.geometry.spacing > 0) == (a.geometry.count > 0))
        return usageError("resample: give one of --spacing and --count");
    return cmdGeometry(a, "resample");
}
int cmdSmooth(const Args& a) { return cmdGeometry(a, "smooth"); }
int cmdErase(const Args& a) { return cmdGeometry(a, "erase"); }
int cmdHit(const Args& a) { return cmdGeometry(a, "hit"); }

// The command line. Every command's options land in the one Args (only one
// command runs), and the command chosen sets `command`.
struct Cli {
    // The options and callbacks registered on app keep references to args and command, so a Cli
    // has to stay at one address from the first addCommand until parsing is over.
    CLI::App app{"Reads and writes Orvel ink documents.", "orvel"};
    Args args;
    // Stays null when the command line names no command, which run() tests after parsing.
    int (*command)(const Args&) = nullptr;
};

// Registers a command with what they all share and returns it, so that its own options can be
// added. Those are added afterwards, which lets importOptions replace the footer set here.
CLI::App* addCommand(Cli& cli, const char* name, const char* summary, const char* details,
                     int (*command)(const Args&)) {
    CLI::App* c = cli.app.add_subcommand(name, summary);
    c->group("commands");
    c->get_help_ptr()->group("options");
    c->footer(details);
    // Bound to the same variable as the flag on the app itself, so -v works before and after the
    // command's name.
    c->add_flag("-v,--verbose", cli.args.verbose, "show the library's own output lines on standard error");
    // The callback only notes the function. The command runs after the whole line has been parsed
    // and checked, so a later mistake on the line still stops it. command is captured by value
    // because the parameter is gone by then.
    c->callback([&cli, command] { cli.command = command; });
    return c;
}

// DOC and its pools, for the commands that read a document.
void addDocInput(CLI::App* c, Args& a) {
    // Goes to a.in, so a command using this takes one document, and a second one on the line is an
    // error.
    c->add_option("DOC", a.in, "the document (- for standard input)")->required();
    c->add_option("--images", a.images, "the image pool (default: DOC.images when it exists)")
        ->type_name("FILE");
    c->add_option("--texts", a.texts, "the text pool (default: DOC.texts when it exists)")->type_name("FILE");
}

// The documents of a conversion, one or several, and their pools.
void addDocInputs(CLI::App* c, Args& a) {
    // Goes to a.ins, which eachInput reads. A command with these options therefore needs
    // severalInputs set in kCommands; without it a.in would stay empty.
    c->add_option("DOC", a.ins, "the documents (- for standard input)")->required();
    c->add_option("--images", a.images, "the image pool of a single DOC (default: DOC.images when it exists)")
        ->type_name("FILE");
    c->add_option("--texts", a.texts, "the text pool of a single DOC (default: DOC.texts when it exists)")
        ->type_name("FILE");
}

// -o of a conversion: a file for one input, a folder for several.
void addOutputs(CLI::App* c, Args& a, const char* what) {
    // Whether the value names a file or a folder depends on the number of inputs and is settled in
    // eachInput.
    c->add_option("-o,--output", a.out, std::string(what) + "; with several inputs, the folder FOLDER/")
        ->type_name("OUT");
}

// -o of a command that reads one document.
void addOutput(CLI::App* c, Args& a, const char* what) {
    c->add_option("-o,--output", a.out, what)->type_name("OUT");
}

void addStrict(CLI::App* c, Args& args) {
    // For the commands where --strict means status 1 when something is lost or skipped; to-json
    // declares a flag of its own because its status is 3.
    c->add_flag("--strict", args.strict,
                "exit with status 1, writing nothing, when something is not converted");
}

// Each command's options besides --verbose.
void dumpOptions(CLI::App* c, Args& a) { addDocInput(c, a); }

void toJsonOptions(CLI::App* c, Args& a) {
    addDocInputs(c, a);
    addOutputs(c, a, "write the JSON to OUT (default: standard output)");
    // Not addStrict: this flag sets the same variable but promises status 3.
    c->add_flag("--strict", a.strict, "exit with status 3 when the JSON would not give the document back");
    c->add_flag("--no-check", a.noCheck, "skip the comparison of the replayed JSON with the input");
}

void fromJsonOptions(CLI::App* c, Args& a) {
    // The input goes to ins, as for the other conversions, though the files are JSON and have no
    // pools to name. The pools come out instead, through the two options below.
    c->add_option("IN", a.ins, "the JSON files (- for standard input)")->required();
    addOutputs(c, a, "write the document to OUT (default: standard output)");
    c->add_option("--images-out", a.imagesOut, "write the image pool of a single IN to FILE")
        ->type_name("FILE");
    c->add_option("--texts-out", a.textsOut, "write the text pool of a single IN to FILE")->type_name("FILE");
}

void fromInkmlOptions(CLI::App* c, Args& a) {
    c->add_option("IN", a.ins, "the InkML files (- for standard input)")->required();
    addOutputs(c, a, "write the document to OUT (default: standard output)");
    // InkML input gives a text pool but no image pool here, so there is no --images-out.
    c->add_option("--texts-out", a.textsOut, "write the text pool of a single IN to FILE")->type_name("FILE");
    addStrict(c, a);
}

void toInkmlOptions(CLI::App* c, Args& a) {
    addDocInputs(c, a);
    addOutputs(c, a, "write the InkML to OUT (default: standard output)");
    addStrict(c, a);
}

void svgOptions(CLI::App* c, Args& a) {
    addDocInputs(c, a);
    addOutputs(c, a, "write the SVG to OUT (default: standard output)");
}

void pngOptions(CLI::App* c, Args& a) {
    addDocInputs(c, a);
    addOutputs(c, a, "write the PNG to OUT (default: standard output)");
    // The limit in the text and the one in the check both come from kMaxPngSide, so they cannot
    // drift apart. The empty description keeps the validator from adding its own range text to the
    // help, as in the other checked options below.
    c->add_option("--width", a.width, strprintf("the picture's width in pixels (1 to %d)", kMaxPngSide))
        ->type_name("PIXELS")
        ->check(CLI::Range(1, kMaxPngSide).description(""));
}

void statOptions(CLI::App* c, Args& a) { addDocInput(c, a); }

void bboxOptions(CLI::App* c, Args& a) {
    addDocInput(c, a);
    addOutput(c, a, "write the boxes to OUT (default: standard output)");
    c->add_flag("--transformed", a.geometry.transformed, "the points after each stroke's transform");
    c->add_flag("--widths", a.geometry.widths, "grow each box by half its stroke's width");
}

void simplifyOptions(CLI::App* c, Args& a) {
    addDocInput(c, a);
    addOutput(c, a, "write the document to OUT (default: standard output)");
    // 0 is accepted as a tolerance, unlike the spacing of resample, which must be above zero.
    c->add_option("--epsilon", a.geometry.epsilon, "the tolerance in the page's units (default 1)")
        ->type_name("UNITS")
        ->check(CLI::NonNegativeNumber.description(""));
}

void resampleOptions(CLI::App* c, Args& a) {
    addDocInput(c, a);
    addOutput(c, a, "write the document to OUT (default: standard output)");
    // Neither --spacing nor --count is marked required, since either one will do; cmdResample
    // checks that exactly one was given.
    c->add_option("--spacing", a.geometry.spacing, "the distance between points in the page's units")
        ->type_name("UNITS")
        ->check(CLI::PositiveNumber.description(""));
    // 1 << 24 is the 16777216 of the text. Both bounds are int64_t so that Range is made for one
    // type.
    c->add_option("--count", a.geometry.count, "the points of every stroke (1 to 16777216)")
        ->type_name("N")
        ->check(CLI::Range(int64_t(1), int64_t(1) << 24).description(""));
}

void smoothOptions(CLI::App* c, Args& a) {
    addDocInput(c, a);
    addOutput(c, a, "write the document to OUT (default: standard output)");
    // The bounds are written as 0.0 and 1.0 to get a check on doubles; with 0 and 1 it would be
    // one on integers and refuse 0.5.
    c->add_option("--amount", a.geometry.amount, "how far each pass moves a point, 0 to 1 (default 0.5)")
        ->type_name("A")
        ->check(CLI::Range(0.0, 1.0).description(""));
    // Zero passes are allowed, so the lower bound is 0 here and not 1.
    c->add_option("--passes", a.geometry.passes, "the passes, 0 to 64 (default 1)")
        ->type_name("N")
        ->check(CLI::Range(0, 64).description(""));
}

// A list of numbers given as x,y,x,y...
CLI::Option* addNumbers(CLI::App* c, const char* name, std::vector<double>& v, const char* type,
                        const char* what) {
    // The comma splits one word into numbers, and allow_extra_args(false) stops the option from
    // taking the words after it. In hit --point 3,4 a.orvel the point gets 3 and 4, and a.orvel is
    // left for DOC. The count of numbers is not checked here.
    return c->add_option(name, v, what)->delimiter(',')->type_name(type)->allow_extra_args(false);
}

void eraseOptions(CLI::App* c, Args& a) {
    addDocInput(c, a);
    addOutput(c, a, "write the document to OUT (default: standard output)");
    // addNumbers returns the option, so that a command can tighten it: erase cannot work without a
    // path, while hit leaves its lists optional.
    addNumbers(c, "--path", a.geometry.path, "X,Y,...", "the eraser's path (one point for a dab)")
        ->required();
    c->add_option("--radius", a.geometry.radius, "the eraser's radius in the page's units")
        ->type_name("UNITS")
        ->required()
        ->check(CLI::PositiveNumber.description(""));
    c->add_flag("--transformed", a.geometry.transformed, "the points after each stroke's transform");
}

void hitOptions(CLI::App* c, Args& a) {
    addDocInput(c, a);
    addOutput(c, a, "write the indexes to OUT (default: standard output)");
    addNumbers(c, "--point", a.geometry.point, "X,Y", "the strokes near this point");
    // The default distance of 0 can also be given outright, so the check refuses only negative
    // values.
    c->add_option("--distance", a.geometry.distance, "how near, with --point (default 0)")
        ->type_name("UNITS")
        ->check(CLI::NonNegativeNumber.description(""));
    addNumbers(c, "--rect", a.geometry.rect, "X0,Y0,X1,Y1", "the strokes crossing this box");
    addNumbers(c, "--lasso", a.geometry.lasso, "X,Y,...", "the strokes inside this polygon");
    c->add_flag("--wholly", a.geometry.wholly, "with --lasso: only strokes with every point inside");
    c->add_flag("--transformed", a.geometry.transformed, "the points after each stroke's transform");
}

void checkOptions(CLI::App* c, Args& a) {
    // The paths go to docs and all reach one call of check, which prints the summary line over
    // them together.
    c->add_option("DOC", a.docs, "the documents")->required();
    c->add_option("--images", a.images, "the image pool of a single DOC")->type_name("FILE");
    c->add_option("--texts", a.texts, "the text pool of a single DOC")->type_name("FILE");
}

void mergeOptions(CLI::App* c, Args& a) {
    // Uses docs and not ins: several inputs make one output here, so a run per input would be
    // wrong.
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
    // The check keeps 0 free to mean that the option is absent, the case in which the pieces
    // follow the containers.
    c->add_option("--count", a.count,
                  "top-level records per piece (default: one top-level container a piece)")
        ->type_name("N")
        ->check(CLI::PositiveNumber.description(""));
    c->add_flag("--stream", a.stream, "write the pieces as one stream of documents");
}

void importOptions(CLI::App* c, Args& a) {
    // The words without a dash are taken in the order of these declarations: the first is the
    // format, the rest are inputs.
    c->add_option("FORMAT", a.import.format, "the data set's format (below)")->required();
    c->add_option("INPUT", a.import.inputs, "the input files")->required();
    c->add_option(
         "-o,--output", a.out,
         "the document, or the folder of the documents (several inputs, --shard, or a name ending in /)")
        ->type_name("OUTPUT")
        ->required();
    // The bounds are unsigned 64-bit values, since 1 << 40 does not fit a 32-bit int.
    c->add_option("--shard", a.import.shard, "documents of N drawings each, named INPUT-00000.orvel, ...")
        ->type_name("N")
        ->check(CLI::Range(uint64_t(1), uint64_t(1) << 40).description(""));
    c->add_option("-j,--jobs", a.import.jobs, "read N inputs at a time (the output is the same)")
        ->type_name("N")
        ->check(CLI::Range(1, 256).description(""));
    addStrict(c, a);
    // The list comes from importFormats(), so a format added there appears in the help without a
    // change here. The names and extensions are padded to 14 and 15 characters to line up the
    // summaries.
    std::string formats = "formats:\n";
    for (const ImportFormat& f : importFormats())
        formats += strprintf("  %-14s %-15s %s\n", f.name, f.extensions, f.summary);
    // Replaces the footer that addCommand has already set from the table, so this must run after
    // it.
    c->footer(std::string(kImportHelp) + "\n\n" + formats);
}

void exportOptions(CLI::App* c, Args& a) {
    // Declared before DOC so that the format is the first word, as in import. cmdExport tests its
    // value.
    c->add_option("FORMAT", a.import.format, "the format: sketch-ndjson")->required();
    addDocInput(c, a);
    addOutput(c, a, "write the ndjson to OUT (default: standard output)");
}

// The commands in the order of `orvel --help`: name, summary, long help, the
// files read and written (by their usual extension), the options and the
// function that runs the command. A new command adds its line here.
struct Command {
    const char* name;
    const char* summary;
    const char* help;
    // For a conversion, outputsOf gets these to work out the output names. import lists several,
    // separated by spaces.
    const char* reads;
    // Empty for the commands that print text instead of writing a file of a known kind.
    const char* writes;
    // Adds the command's options to its parser entry, bound to the shared Args.
    void (*options)(CLI::App*, Args&);
    // Also the key by which runCommand finds the entry again, so two commands that differ in
    // severalInputs must not share a function.
    int (*run)(const Args&);
    // A conversion: run once for each of several inputs, -o their folder.
    bool severalInputs = false;
};

// An entry ending in true has its options fill Args::ins, and its run function read Args::in,
// which eachInput sets. The other entries leave the last member at its default of false and are
// called once with the parsed Args.
const Command kCommands[] = {
    {"dump", "print the parser's events as an indented tree", kDumpHelp, ".orvel", "", dumpOptions, cmdDump},
    {"to-json", "write the document as JSON (the form of docs/json.md)", kToJsonHelp, ".orvel", ".json",
     toJsonOptions, cmdToJson, true},
    {"from-json", "write a document from its JSON form", kFromJsonHelp, ".json", ".orvel", fromJsonOptions,
     cmdFromJson, true},
    {"from-inkml", "write a document from an InkML file (docs/inkml.md)", kFromInkmlHelp, ".inkml", ".orvel",
     fromInkmlOptions, cmdFromInkml, true},
    {"to-inkml", "write the document as InkML (docs/inkml.md)", kToInkmlHelp, ".orvel", ".inkml",
     toInkmlOptions, cmdToInkml, true},
    {"svg", "render the ink as SVG", kSvgHelp, ".orvel", ".svg", svgOptions, cmdSvg, true},
    {"png", "render the ink as a PNG picture", kPngHelp, ".orvel", ".png", pngOptions, cmdPng, true},
    {"stat", "print section sizes, record counts, strokes and tables", kStatHelp, ".orvel", "", statOptions,
     cmdStat},
    {"check", "tell whether documents read whole, one line per file", kCheckHelp, ".orvel", "", checkOptions,
     cmdCheck},
    {"merge", "join documents, or a stream of documents, into one document", kMergeHelp, ".orvel", ".orvel",
     mergeOptions, cmdMerge},
    {"split", "cut a document into pieces by containers or by count", kSplitHelp, ".orvel", ".orvel",
     splitOptions, cmdSplit},
    {"import", "convert public handwriting data sets to documents (docs/datasets.md)", kImportHelp,
     ".ndjson .bin .xml .dat .pot .inkml", ".orvel", importOptions, cmdImport},
    {"export", "write a document made by import in a data set's format (sketch-ndjson)", kExportHelp,
     ".orvel", ".ndjson", exportOptions, cmdExport},
    {"bbox", "print the bounding box of the page and of every stroke", kBboxHelp, ".orvel", "", bboxOptions,
     cmdBbox},
    {"simplify", "write the document with its strokes simplified (Ramer-Douglas-Peucker)", kSimplifyHelp,
     ".orvel", ".orvel", simplifyOptions, cmdSimplify},
    {"resample", "write the document with its strokes resampled", kResampleHelp, ".orvel", ".orvel",
     resampleOptions, cmdResample},
    {"smooth", "write the document with its strokes smoothed", kSmoothHelp, ".orvel", ".orvel", smoothOptions,
     cmdSmooth},
    {"erase", "write the document with a round eraser moved along a path", kEraseHelp, ".orvel", ".orvel",
     eraseOptions, cmdErase},
    {"hit", "print the strokes near a point, crossing a box or inside a lasso", kHitHelp, ".orvel", "",
     hitOptions, cmdHit},
};

// A conversion runs once for each input, its output named in the folder of -o
// (convert/base/output_folder.h); the exit status is the worst of them.
int eachInput(const Command& c, const Args& a) {
    std::vector<OutputOf> outputs;
    std::string err, name = c.name;
    // All output names are worked out before the first run, so a bad combination of inputs and -o
    // is refused with nothing converted.
    if (!outputsOf(a.ins, a.out, c.reads, c.writes, outputs, err)) return usageError(name + ": " + err);
    // Each of these options names one file. With several inputs the same pool would be read for
    // every document, or each run would overwrite the pool of the one before.
    if (a.ins.size() > 1 &&
        (!a.images.empty() || !a.texts.empty() || !a.imagesOut.empty() || !a.textsOut.empty()))
        return usageError(name + ": --images, --texts, --images-out and --texts-out take a single input");
    // The folder is made only after the checks above, so a usage error does not leave an empty one
    // behind.
    if (namesFolder(a.out) && !makeFolder(a.out, err)) return fileError(err);
    // A failing input does not stop the ones after it. Statuses of 0, 3 and 1 give 3, and the
    // highest number counts as the worst.
    int worst = 0;
    for (const OutputOf& o : outputs) {
        // A fresh copy for each input keeps the shared options and lets in and out differ, with
        // nothing left over from the run before.
        Args one = a;
        one.in = o.input;
        one.out = o.output;
        worst = std::max(worst, c.run(one));
    }
    return worst;
}

// The parser hands back only a function, so the table is searched for its entry to learn whether
// it is a conversion. A conversion with a single input takes the eachInput path too, since its
// path is in ins.
int runCommand(int (*command)(const Args&), const Args& a) {
    for (const Command& c : kCommands)
        if (c.run == command && c.severalInputs) return eachInput(c, a);
    return command(a);
}

int run(int argc, char** argv) {
    // The library's lines go to the tool's sink from before its first object.
    setupToolIo(false);
    Cli cli;
    // A subcommand takes over the formatter, the option defaults and the help flag of the app when
    // it is created, so these three settings have to come before the loop that adds the commands.
    cli.app.formatter(std::make_shared<HelpFormatter>());
    cli.app.option_defaults()->group("options");
    cli.app.set_help_flag("-h,--help", "show help (orvel COMMAND --help for a command)");
    // No command at all is allowed by the parser so that --version can stand alone; the test after
    // parsing catches a line with neither.
    cli.app.require_subcommand(0, 1);
    bool version = false;
    cli.app.add_flag("--version", version, "show the version");
    cli.app.add_flag("-v,--verbose", cli.args.verbose,
                     "show the library's own output lines on standard error");
    cli.app.footer(kToolFooter);
    // The arguments are evaluated before the call, so each command is fully set up by addCommand
    // when its options function gets it.
    for (const Command& c : kCommands) c.options(addCommand(cli, c.name, c.summary, c.help, c.run), cli.args);
    try {
        // The exceptions for help and for leftover words derive from ParseError, so the general
        // handler has to come last or it would take them as well.
        cli.app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // When a command was named before --help, the app passes the request on, and this prints
        // the help of that command.
        std::fputs(cli.app.help().c_str(), stdout);
        return 0;
    } catch (const CLI::ExtrasError& e) {
        // Before a command only flags come, so the first other word is the command.
        for (int i = 1; i < argc && cli.app.get_subcommands().empty(); ++i)
            if (argv[i][0] != '-') return usageError(std::string("unknown command '") + argv[i] + "'");
        // Reached when a command was recognised and words are left over, as in orvel stat a.orvel
        // b.orvel, or when the leftovers all begin with a dash.
        return usageError(e.what());
    } catch (const CLI::ParseError& e) {
        // Covers the other mistakes the parser finds, such as a missing required option or a
        // number outside its range.
        return usageError(e.what());
    }
    if (!cli.command) {
        if (!version) return usageError("no command given");
        std::printf("orvel %s\n", Orvel::ORVEL_VERSION);
        return 0;
    }
    // Tested before the command runs, so orvel --version stat a.orvel reads nothing.
    if (version) return usageError("--version takes no command");

    // The flag is known only after parsing, so the tool starts out quiet and is switched here,
    // before the command makes its first library call.
    setVerbose(cli.args.verbose);
    int rc = runCommand(cli.command, cli.args);
    dropLibraryLines();
    // Flushed while the program is still in control, after the command has finished writing.
    std::fflush(toolOut());
    return rc;
}

}  // namespace

// The walks over records and items recurse once per nesting level: the
// command runs on a deep stack (convert/base/deep_stack.h).
int main(int argc, char** argv) {
    // The lambda overwrites this through its reference. Until then it holds a failure, so a run
    // that did not take place would not pass for success.
    int rc = 1;
    runOnDeepStack([&] { rc = run(argc, argv); });
    return rc;
}
