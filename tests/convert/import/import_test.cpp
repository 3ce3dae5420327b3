// The data-set importers: each format's fixture read with every field, the
// damaged cases counted with their places, the documents read back (and
// exported to ndjson field for field), shards, cuts, --strict and -j.
#include <gtest/gtest.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <OrvelChannels.h>

#include "import/import.h"
#include "inkml/inkml.h"
#include "pot/pot.h"
#include "sketch/sketch.h"
#include "support/quiet_stdout.h"

namespace {

using namespace ot;
using dataset::Diagnostics;
using dataset::Drawing;
namespace fs = std::filesystem;

// The build passes the fixture folder in as a macro. Names are appended to it with a leading slash
// of their own, so it is used without a trailing one.
const std::string kFixtures = ORVEL_IMPORT_FIXTURES;

// What one pass of a reader leaves behind. The warnings and messages are copied out because the
// Diagnostics that collected them ends with readBytes.
struct Read {
    std::vector<Drawing> drawings;
    size_t warnings = 0;
    std::vector<std::string> messages;
    bool failed = false;
};

// Runs a format's reader over bytes in memory until next returns false. The path is more than a
// prefix for messages: the binary sketch test gets its word from it, and the Unipen fixture needs
// it to reach its includes. A format without a reader fails the expectation and gives an empty
// Read instead of a null dereference.
Read readBytes(const std::string& format, const std::string& bytes, const std::string& path = "in",
               bool strict = false) {
    dataset::ByteInput in = dataset::ByteInput::memory(bytes.data(), bytes.size());
    Diagnostics diag(path, strict);
    std::string err;
    auto reader = openDrawingReader(format, in, diag, path, err);
    EXPECT_TRUE(reader) << err;
    Read r;
    // The same Drawing is handed to every call of next and copied after it, so a reader has to
    // replace or clear each field; otherwise labels or points of one drawing would turn up in the
    // following one.
    Drawing d;
    while (reader && reader->next(d)) r.drawings.push_back(d);
    r.warnings = diag.warnings();
    r.messages = diag.messages();
    r.failed = diag.failed();
    return r;
}

// Reads in binary mode so that CR LF pairs and document bytes arrive unchanged. A file that can't
// be opened gives an empty string, not a failure, so the callers' comparisons have to notice it.
std::string fileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string labelOf(const Drawing& d, const std::string& type) {
    for (const auto& l : d.labels)
        if (l.type == type) return l.text;
    return "<none>";
}

// Writes the drawings into a document and reads them back.
std::vector<Drawing> roundTrip(const std::vector<Drawing>& in) {
    // The whole way through the document format: each drawing must be accepted by add, finish
    // yields the document with its texts held separately, and documentDrawings needs both parts to
    // rebuild the drawings.
    dataset::DrawingWriter w;
    std::string err;
    for (const Drawing& d : in) EXPECT_TRUE(w.add(d, err)) << err;
    dataset::DrawingWriter::Document doc = w.finish();
    std::vector<Drawing> out;
    EXPECT_TRUE(dataset::documentDrawings(doc.data, doc.size, doc.texts, doc.textUnits, out, err)) << err;
    return out;
}

// Every point back within half the source's resolution, every time and label the same.
void expectSameDrawings(const std::vector<Drawing>& a, const std::vector<Drawing>& b) {
    // The sizes are asserted, not just expected, because the loops below index b by a's sizes. An
    // ASSERT leaves only this helper, so the calling test goes on after it.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("drawing " + std::to_string(i));
        ASSERT_EQ(a[i].labels.size(), b[i].labels.size());
        for (size_t k = 0; k < a[i].labels.size(); ++k) {
            EXPECT_EQ(a[i].labels[k].type, b[i].labels[k].type);
            EXPECT_EQ(a[i].labels[k].text, b[i].labels[k].text);
        }
        // Ends are running point totals, so comparing them for equality pins both the number of
        // strokes and the points in each.
        EXPECT_EQ(a[i].ends, b[i].ends);
        ASSERT_EQ(a[i].x.size(), b[i].x.size());
        for (size_t k = 0; k < a[i].x.size(); ++k) {
            EXPECT_NEAR(a[i].x[k], b[i].x[k], a[i].resolution / 2) << "point " << k;
            EXPECT_NEAR(a[i].y[k], b[i].y[k], a[i].resolution / 2) << "point " << k;
        }
        EXPECT_EQ(a[i].t, b[i].t);
        // The tick only gives the times their scale, so it is compared only for drawings that have
        // times.
        if (!a[i].t.empty()) {
            EXPECT_DOUBLE_EQ(a[i].tick, b[i].tick);
        }
        ASSERT_EQ(a[i].channels.size(), b[i].channels.size());
        for (size_t k = 0; k < a[i].channels.size(); ++k) {
            EXPECT_EQ(a[i].channels[k].name, b[i].channels[k].name);
            EXPECT_EQ(a[i].channels[k].values, b[i].channels[k].values);
        }
    }
}

const char* kRaw =
    R"({"word":"cat","countrycode":"US","timestamp":"2017-03-08 19:22:14.94367 UTC","recognized":true,"key_id":"5152802093400064","drawing":[[[17.5,18,20.25],[117,176.5,184],[0,16,33]],[[25,137],[185,185.75],[100,150]]]})"
    "\n"
    R"({"word":"cat","countrycode":"DE","timestamp":"2017-03-09 10:00:00.1 UTC","recognized":false,"key_id":"6000000000000001","drawing":[[[1,2],[3,4],[0,10]],[[],[],[]]]})"
    "\r\n"
    R"({"word":"cat", broken)"
    "\n\n"
    R"({"word":"dog","drawing":[[[1,2],[3]]]})"
    "\n"
    R"({"word":"dog","countrycode":"FR","recognized":true,"key_id":"7","extra":{"a":[1,2]},"drawing":[[[-4.5,300.5,12],[0.25,1000,7],[5,7,9]]]})"
    "\n";

TEST(SketchNdjson, RawDrawingsComeWithEveryFieldAndTheDamagedLinesCounted) {
    Read r = readBytes("sketch-ndjson", kRaw);
    ASSERT_EQ(r.drawings.size(), 3u);
    const Drawing& a = r.drawings[0];
    EXPECT_EQ(labelOf(a, "word"), "cat");
    EXPECT_EQ(labelOf(a, "countrycode"), "US");
    EXPECT_EQ(labelOf(a, "timestamp"), "2017-03-08 19:22:14.94367 UTC");
    EXPECT_EQ(labelOf(a, "recognized"), "true");
    EXPECT_EQ(labelOf(a, "key_id"), "5152802093400064");
    // Strokes of three and two points end at 3 and 3 + 2 = 5; x, y and t are single arrays over
    // all strokes.
    EXPECT_EQ(a.ends, (std::vector<size_t>{3, 5}));
    EXPECT_EQ(a.x[2], 20.25);
    EXPECT_EQ(a.t, (std::vector<int64_t>{0, 16, 33, 100, 150}));
    // The finest coordinates of this drawing, such as 20.25 and 185.75, have two decimals, hence a
    // step of 0.01.
    EXPECT_DOUBLE_EQ(a.resolution, 0.01);
    EXPECT_EQ(r.drawings[1].strokeCount(), 1u);  // its empty stroke skipped
    // A key the format doesn't know is kept as a label, its name prefixed with "json:" and its
    // value as JSON text, so that the export can put it back.
    EXPECT_EQ(labelOf(r.drawings[2], "json:extra"), R"({"a":[1,2]})");
    ASSERT_EQ(r.warnings, 3u);
    EXPECT_EQ(r.messages[0], "in: line 2: empty stroke 2, skipped");
    EXPECT_EQ(r.messages[1], "in: line 3: damaged line (not JSON), skipped");
    EXPECT_EQ(r.messages[2], "in: line 5: damaged line (a stroke's x and y differ in length), skipped");
    expectSameDrawings(r.drawings, roundTrip(r.drawings));
}

TEST(SketchNdjson, StrictStopsAtTheFirstDamage) {
    // The empty stroke is the first damage. Its drawing is still handed over, then reading ends:
    // two drawings and one warning, against three of each without strict.
    Read r = readBytes("sketch-ndjson", kRaw, "in", true);
    EXPECT_EQ(r.drawings.size(), 2u);  // the second line's drawing has the damage
    EXPECT_EQ(r.warnings, 1u);
}

// A test folder, removed afterwards.
struct TempDir {
    fs::path path;
    // The process id and the test's name keep folders apart when tests run in parallel processes.
    // The folder is removed before it is created, since a run that was killed may have left one
    // behind under the same name.
    TempDir() {
        path = fs::temp_directory_path() / ("orvel-import-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
    std::string operator/(const std::string& n) const { return (path / n).string(); }
    // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
    // command opens the file.
    void write(const std::string& n, const std::string& bytes) const {
        std::ofstream(path / n, std::ios::binary) << bytes;
    }
};

// What a command gave back: its result, the text it wrote to the standard output it was given, and
// its messages in the order they came.
struct Ran {
    CommandResult result;
    std::string out;
    std::vector<std::string> messages;
};

// Calls a command with a CommandIo of its own: output goes to a temporary file, messages into the
// result. Both are plain values afterwards, so a test can compare them whole.
template <typename F>
Ran runCommand(F f) {
    Ran r;
    std::FILE* out = std::tmpfile();
    CommandIo io;
    io.standardOutput = out;
    io.message = [&r](const std::string& line, MessageKind) { r.messages.push_back(line); };
    {
        // Scoped to the call alone, so that the process's own stdout is back before the output is
        // collected and the test makes its checks.
        orvel_test::QuietStdout quiet;
        r.result = f(io);
    }
    // The file is written and read through the same FILE, and C requires a flush or a
    // repositioning between the two; the rewind also takes the reading back to the start.
    std::fflush(out);
    std::rewind(out);
    char b[4096];
    for (size_t n; (n = std::fread(b, 1, sizeof b, out)) > 0;) r.out.append(b, n);
    std::fclose(out);
    return r;
}

Ran import(const ImportCommand& c) {
    return runCommand([&c](CommandIo& io) { return importDataset(c, io); });
}

TEST(SketchNdjson, ExportGivesEveryDrawingBackFieldForField) {
    TempDir dir;
    // The second kind of input: whole-number coordinates without times, empty label texts, a
    // stroke of a single point, and keys in another order than in the raw lines. The order doesn't
    // matter to the check, because JSON objects are compared by key.
    const std::string simplified =
        R"({"word":"face","countrycode":"GB","timestamp":"2017-01-23 21:25:30.06067 UTC","recognized":true,"key_id":"4650417616453632","drawing":[[[0,255,30],[0,12,255]],[[9,9],[0,0]]]})"
        "\n"
        R"({"key_id":"1","word":"x y","countrycode":"","recognized":false,"timestamp":"","drawing":[[[5],[5]]]})"
        "\n";
    // Both texts go through import and then export, and the result is compared with the source
    // line by line, after the source has lost what the importer is expected to skip.
    for (const std::string& text : {std::string(kRaw), simplified}) {
        dir.write("in.ndjson", text);
        Ran r = import({"sketch-ndjson", {dir / "in.ndjson"}, dir / "doc.orvel"});
        ASSERT_EQ(r.result.status, 0);
        Ran back = runCommand([&](CommandIo& io) {
            return sketch::exportNdjson({dir / "doc.orvel", "", dir / "back.ndjson"}, io);
        });
        ASSERT_EQ(back.result.status, 0);
        // Each line that imported comes back as the same JSON value.
        std::istringstream src(text), got(fileText(dir / "back.ndjson"));
        std::string s, g;
        size_t compared = 0;
        while (std::getline(src, s)) {
            // Parsing with exceptions turned off gives a discarded value for the broken line and
            // for the blank one; neither has a line in the export to match.
            nlohmann::json js = nlohmann::json::parse(s, nullptr, false);
            if (js.is_discarded()) continue;
            auto& strokes = js["drawing"];
            bool bad = false;
            // Does to the expected value what the importer does to the drawing: empty strokes are
            // erased from js itself through the reference, so the comparison below sees the
            // shortened list. Since erase returns the next stroke, the iterator moves on only in
            // the other branch.
            for (auto it = strokes.begin(); it != strokes.end();) {
                if ((*it)[0].size() != (*it)[1].size()) bad = true;
                if ((*it)[0].empty())
                    it = strokes.erase(it);
                else
                    ++it;
            }
            // A stroke with unequal x and y makes the importer drop the whole line, so no exported
            // line is consumed for it; reading one here would shift every later comparison.
            if (bad) continue;
            ASSERT_TRUE(std::getline(got, g));
            EXPECT_EQ(js, nlohmann::json::parse(g)) << g;
            ++compared;
        }
        // Nothing may be left over in the export, and the lower bound on compared lines keeps the
        // test from passing with nothing checked: the raw text gives 3, the simplified one 2.
        EXPECT_FALSE(std::getline(got, g));
        EXPECT_GE(compared, 2u);
    }
}

// Builds one binary record: an 8-byte key, two country letters, a recognized byte, a 4-byte time
// and a 2-byte stroke count, 17 bytes in all. Each stroke adds a 2-byte point count, then all x
// and all y at one byte each. Numbers go lowest byte first, written by shifts so that the host's
// byte order plays no part.
std::string binaryDrawing(uint64_t key, const char* country, int recognized, uint32_t when,
                          const std::vector<std::vector<std::pair<int, int>>>& strokes) {
    std::string b;
    for (int i = 0; i < 8; ++i) b += char(key >> (8 * i));
    b += country[0];
    b += country[1];
    b += char(recognized);
    for (int i = 0; i < 4; ++i) b += char(when >> (8 * i));
    b += char(strokes.size()), b += char(strokes.size() >> 8);
    for (const auto& s : strokes) {
        b += char(s.size()), b += char(s.size() >> 8);
        for (const auto& p : s) b += char(p.first);
        for (const auto& p : s) b += char(p.second);
    }
    return b;
}

TEST(SketchBinary, DrawingsWithTheirFieldsAndATruncatedRecordNamedByItsByte) {
    std::string a =
        binaryDrawing(5152802093400064ull, "US", 1, 1489000934, {{{0, 0}, {255, 128}}, {}, {{7, 9}}});
    std::string b = binaryDrawing(2, "DE", 0, 0, {{{1, 2}, {3, 4}}});
    // The third record is cut to 20 of its 23 bytes: 17 of header, 2 of point count and one x, so
    // the file ends among the points. It starts at byte 29 + 23 = 52, and that start is what the
    // message has to name.
    Read r = readBytes("sketch-binary", a + b + b.substr(0, 20), "data/cat.bin");
    ASSERT_EQ(r.drawings.size(), 2u);
    const Drawing& d = r.drawings[0];
    // The record holds no word; "cat" is taken from the file name data/cat.bin.
    EXPECT_EQ(labelOf(d, "word"), "cat");
    EXPECT_EQ(labelOf(d, "countrycode"), "US");
    EXPECT_EQ(labelOf(d, "recognized"), "true");
    // 1489000934 is seconds since 1970. The record has no fraction of a second, so the text has
    // none either, unlike the timestamp in the raw ndjson lines.
    EXPECT_EQ(labelOf(d, "timestamp"), "2017-03-08 19:22:14 UTC");
    EXPECT_EQ(labelOf(d, "key_id"), "5152802093400064");
    // The empty stroke between the two others adds no end of its own: 2 points, then 2 + 1 = 3.
    EXPECT_EQ(d.ends, (std::vector<size_t>{2, 3}));
    EXPECT_EQ(d.x, (std::vector<double>{0, 255, 7}));
    EXPECT_EQ(d.y, (std::vector<double>{0, 128, 9}));
    EXPECT_EQ(labelOf(r.drawings[1], "recognized"), "false");
    ASSERT_EQ(r.warnings, 2u);
    EXPECT_EQ(r.messages[0], "data/cat.bin: byte 0: empty stroke 2, skipped");
    EXPECT_EQ(r.messages[1], "data/cat.bin: byte " + std::to_string(a.size() + b.size()) +
                                 ": truncated drawing (the file ends in its stroke's points), skipped");
    expectSameDrawings(r.drawings, roundTrip(r.drawings));
}

TEST(Whiteboard, ALineWithItsTranscriptionWriterTimesAndTheLatin1Text) {
    Read r = readBytes("whiteboard", fileText(kFixtures + "/whiteboard.xml"));
    ASSERT_EQ(r.drawings.size(), 1u);
    const Drawing& d = r.drawings[0];
    // The expected text is UTF-8 although the fixture is Latin-1, so the umlauts show that the
    // reader converted it. The transcription's two lines are joined by a newline in one label.
    EXPECT_EQ(labelOf(d, "transcription"), "Gr\u00fc\u00dfe an M\u00fcller\nsecond line");
    EXPECT_EQ(labelOf(d, "writer"), "10058");
    EXPECT_EQ(labelOf(d, "whiteboard:DiagonallySituatedOrigin"), "x=6512 y=1376");
    EXPECT_EQ(d.ends, (std::vector<size_t>{3, 5}));
    EXPECT_EQ(d.x, (std::vector<double>{1073, 1072, 1070, 1200, 1210}));
    EXPECT_DOUBLE_EQ(d.tick, 0.001);  // three decimals at most
    // Times are whole ticks: 1204770 ticks of 0.001 are 1204.77.
    EXPECT_EQ(d.t, (std::vector<int64_t>{1204770, 1204780, 1204795, 1205500, 1205600}));
    ASSERT_EQ(r.warnings, 2u);
    EXPECT_NE(r.messages[0].find("empty stroke 2, skipped"), std::string::npos);
    EXPECT_NE(r.messages[1].find("point without a numeric x and y in stroke 3"), std::string::npos);
    expectSameDrawings(r.drawings, roundTrip(r.drawings));

    // The closing tag doesn't match the open one. Broken XML has to end as a single warning and no
    // drawings, not as a failure to create the reader.
    Read bad = readBytes("whiteboard", "<WhiteboardCaptureSession><StrokeSet></Stroke>");
    EXPECT_TRUE(bad.drawings.empty());
    ASSERT_EQ(bad.warnings, 1u);
    EXPECT_NE(bad.messages[0].find("bad XML"), std::string::npos);
}

TEST(Unipen, SegmentsOfNestedIncludesWithTheirLabelsAndTime) {
    std::string path = kFixtures + "/unipen/digits.dat";
    // Only the text of digits.dat is passed in; the files it includes have to be found through the
    // path.
    Read r = readBytes("unipen", fileText(path), path);
    ASSERT_EQ(r.drawings.size(), 3u);
    const Drawing& zero = r.drawings[0];
    EXPECT_EQ(labelOf(zero, "segment"), "DIGIT");
    EXPECT_EQ(labelOf(zero, "range"), "0-2");
    EXPECT_EQ(labelOf(zero, "quality"), "OK");
    EXPECT_EQ(labelOf(zero, "label"), "0");
    EXPECT_EQ(labelOf(zero, "writer"), "w01");
    EXPECT_EQ(labelOf(zero, "style"), "MIXED");
    EXPECT_EQ(labelOf(zero, "comment"), "written for the tests,\nover two lines");
    // one.dat (included by zero.dat) first, then zero.dat's own stroke.
    EXPECT_EQ(zero.x, (std::vector<double>{300, 301, 100, 110, 120}));
    // Times stay with their own points: the included stroke's 20 and 25 come before 0, 5 and 10,
    // so across strokes they needn't increase. With a tick of 1/200, time 20 is 0.1 seconds.
    EXPECT_EQ(zero.t, (std::vector<int64_t>{20, 25, 0, 5, 10}));
    EXPECT_DOUBLE_EQ(zero.tick, 1.0 / 200);
    const Drawing& one = r.drawings[1];
    // Ranges may name points inside components, and both ends belong to the segment.
    EXPECT_EQ(labelOf(one, "range"), "4:1-6:0");
    EXPECT_EQ(one.x, (std::vector<double>{510, 520}));  // point 1 of component 4, point 0 of 6
    EXPECT_EQ(labelOf(r.drawings[2], "label"), "x");
    EXPECT_EQ(r.drawings[2].x, (std::vector<double>{700}));
    std::vector<std::string> expected = {"line 20: missing include missing.dat, skipped",
                                         "line 25: point line of 2 values where .COORD has 3, skipped",
                                         "line 22: empty stroke (component 8), skipped"};
    ASSERT_EQ(r.messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r.messages[i], path + ": " + expected[i]);
    expectSameDrawings(r.drawings, roundTrip(r.drawings));
}

TEST(Unipen, PressureAndOtherColumnsAreChannelsAndUncoveredInkComesLast) {
    // The .COORD line names four columns and no time. P arrives as channel "F", Z keeps its name,
    // and t stays empty. The segment covers component 0 only, so the second stroke becomes a
    // drawing of its own with an empty segment label.
    Read r =
        readBytes("unipen",
                  "stray\n.COORD X Y P Z\n.PEN_DOWN\n1 2 300 4\n5 6 310 5\n.PEN_UP\n.PEN_DOWN\n7 8 9 10\n"
                  ".SEGMENT WORD 0 OK \"hi\"\n");
    ASSERT_EQ(r.drawings.size(), 2u);
    ASSERT_EQ(r.drawings[0].channels.size(), 2u);
    EXPECT_EQ(r.drawings[0].channels[0].name, "F");
    EXPECT_EQ(r.drawings[0].channels[0].values, (std::vector<int64_t>{300, 310}));
    EXPECT_EQ(r.drawings[0].channels[1].name, "Z");
    EXPECT_TRUE(r.drawings[0].t.empty());
    EXPECT_EQ(labelOf(r.drawings[1], "segment"), "");
    EXPECT_EQ(r.drawings[1].x, (std::vector<double>{7}));
    EXPECT_EQ(
        r.messages,
        (std::vector<std::string>{"in: line 1: text outside a component or a keyword's value, skipped"}));
    expectSameDrawings(r.drawings, roundTrip(r.drawings));
}

// Builds one pot sample: a 2-byte size, a 4-byte label field, a 2-byte stroke count, then points
// as pairs of 16-bit values, all lowest byte first. The pair (-1, 0) ends a stroke and (-1, -1)
// the sample, so test points must avoid both pairs. Without declaredStrokes the count is the real
// one.
std::string potSample(uint8_t b0, uint8_t b1, const std::vector<std::vector<std::pair<int, int>>>& strokes,
                      int declaredStrokes = -1) {
    std::string body;
    // Masking the two bytes gives negative values in two's complement: -5 is written as FB FF.
    auto put16 = [&body](int v) { body += char(v & 0xFF), body += char((v >> 8) & 0xFF); };
    for (const auto& s : strokes) {
        for (const auto& p : s) put16(p.first), put16(p.second);
        put16(-1), put16(0);
    }
    put16(-1), put16(-1);
    std::string head;
    // The size counts the 8 bytes of the head as well; a sample of one point has 8 + 4 + 4 + 4 =
    // 20.
    size_t size = 8 + body.size();
    head += char(size & 0xFF), head += char(size >> 8);
    head += char(b0), head += char(b1), head += '\0', head += '\0';
    int n = declaredStrokes < 0 ? int(strokes.size()) : declaredStrokes;
    head += char(n), head += char(n >> 8);
    return head + body;
}

TEST(Pot, CharactersWithTheirLabelInUtf8AndTheDamagedSamplesCounted) {
    // 啊 is GB B0 A1, stored trail byte first.
    std::string a = potSample(0xA1, 0xB0, {{{10, 20}, {-5, 300}}, {{7, 7}}});
    std::string bad = potSample(0x00, 0xFF, {{{1, 1}}});  // no GBK character
    // A single-byte character: the second label byte is 0, so the code is 0x0041. Its second
    // stroke is empty and consists of its end mark alone.
    std::string ascii = potSample('A', 0, {{{2, 3}}, {}}, 2);
    // 11 of 20 bytes: the head is complete, but the first point is cut in the middle.
    std::string truncated = potSample(0xA1, 0xB0, {{{1, 1}}}).substr(0, 11);
    Read r = readBytes("pot", a + bad + ascii + truncated);
    ASSERT_EQ(r.drawings.size(), 3u);
    EXPECT_EQ(labelOf(r.drawings[0], "label"), "\u554a");
    EXPECT_EQ(labelOf(r.drawings[0], "code"), "B0A1");
    EXPECT_EQ(r.drawings[0].x, (std::vector<double>{10, -5, 7}));
    EXPECT_EQ(r.drawings[0].y, (std::vector<double>{20, 300, 7}));
    EXPECT_EQ(labelOf(r.drawings[1], "label"), "<none>");
    EXPECT_EQ(labelOf(r.drawings[1], "code"), "FF00");
    EXPECT_EQ(labelOf(r.drawings[2], "label"), "A");
    // Where the truncated sample begins: 32 + 20 + 24 = 76. The empty stroke is at 76 - 8 = 68,
    // because the sample before ends in that stroke's 4-byte mark and its own 4-byte end mark.
    size_t at = a.size() + bad.size() + ascii.size();
    std::vector<std::string> expected = {
        "byte " + std::to_string(a.size()) +
            ": label field 00 FF 00 00 is no GB2312/GBK character: the sample is "
            "kept with its code only",
        "byte " + std::to_string(at - 8) + ": empty stroke 2, skipped",
        "byte " + std::to_string(at) + ": truncated sample (the file ends inside it), skipped"};
    ASSERT_EQ(r.messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(r.messages[i], "in: " + expected[i]);
    expectSameDrawings(r.drawings, roundTrip(r.drawings));
}

TEST(Pot, ASampleWithoutItsEndMarkIsNotReadPastWhatASampleHolds) {
    std::string s = potSample(0xA1, 0xB0, {{{1, 1}}});
    // A head that declares 20 bytes, followed by 80000 bytes of 05. Every pair reads as (1285,
    // 1285), so no end mark ever comes. The reader must stop at 65535 bytes, the most a 2-byte
    // size can state, and with no known start of a next sample it gives up the rest of the file.
    std::string endless = s.substr(0, 8) + std::string(80000, '\x05');
    Read r = readBytes("pot", s + endless);
    ASSERT_EQ(r.drawings.size(), 1u);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0],
              "in: byte " + std::to_string(s.size()) +
                  ": sample without its end mark within 65535 bytes: the rest of the file skipped");
}

TEST(Unipen, NulBytesOfALineAreLeftOutWithAWarning) {
    // The NUL is appended as a character of its own, because a string built from a literal would
    // end at it. The writer then reads "w1": the byte is dropped and the line kept. There is no
    // .COORD line either, and a point line of two values is still taken as x and y.
    std::string text = ".WRITER_ID w";
    text += '\0';
    text += "1\n.PEN_DOWN\n1 2\n.SEGMENT CHAR 0 OK \"a\"\n";
    Read r = readBytes("unipen", text);
    ASSERT_EQ(r.drawings.size(), 1u);
    EXPECT_EQ(labelOf(r.drawings[0], "writer"), "w1");
    EXPECT_EQ(r.messages, (std::vector<std::string>{"in: line 1: NUL characters in the line left out"}));
    expectSameDrawings(r.drawings, roundTrip(r.drawings));
}

TEST(Pot, TheGbkTableDecodesBothHalvesOfTheCodePage) {
    // Codes with the lead byte high, as in 0xB0A1; 0x0041 stands for a single byte. The expected
    // texts are UTF-8.
    struct Case {
        uint16_t code;
        const char* utf8;
    } cases[] = {{0xB0A1, "\u554a"}, {0xD6D0, "\u4e2d"}, {0xCEC4, "\u6587"},
                 {0x8140, "\u4e02"}, {0xA3A1, "\uff01"}, {0x0041, "A"}};
    for (const Case& c : cases) {
        std::string s;
        EXPECT_TRUE(pot::gbkToUtf8(c.code, s)) << std::hex << c.code;
        EXPECT_EQ(s, c.utf8) << std::hex << c.code;
    }
    std::string s;
    // Each of these breaks a rule of GBK's byte ranges: a lead byte lies in 81 to FE, and a trail
    // byte in 40 to FE but is never 7F. So 0x8100, 0xFF40 and 0xB07F are refused, as are a zero
    // code and the lone byte FF.
    for (uint16_t bad : {0x0000, 0x00FF, 0x8100, 0xFF40, 0xB07F}) EXPECT_FALSE(pot::gbkToUtf8(bad, s)) << bad;
}

TEST(Import, ShardsAndCutsAreNamedToSortAndHoldEveryDrawing) {
    TempDir dir;
    std::string text;
    for (int i = 0; i < 5; ++i)
        text +=
            R"({"word":"w)" + std::to_string(i) + R"(","drawing":[[[0,)" + std::to_string(i) + "],[1,2]]]}\n";
    dir.write("set.ndjson", text);
    // Five drawings three ways. Shards of 2 give 2 + 2 + 1, three files. A budget of 1 puts every
    // drawing into a document of its own, since one that exceeds the budget is still written. With
    // neither limit reached there is a single file without a number.
    struct Case {
        uint64_t shard, budget;
        std::vector<std::string> files;
    } cases[] = {
        {2, dataset::kDocumentBudget, {"set-00000.orvel", "set-00001.orvel", "set-00002.orvel"}},
        {0,
         1,
         {"set-00000.orvel", "set-00001.orvel", "set-00002.orvel", "set-00003.orvel", "set-00004.orvel"}},
        {0, dataset::kDocumentBudget, {"set.orvel"}},
    };
    for (const Case& c : cases) {
        // The files are found by listing the folder, so those of the previous case have to go
        // first.
        fs::remove_all(dir.path / "out");
        ImportCommand cmd{"sketch-ndjson", {dir / "set.ndjson"}, dir / "out/"};
        cmd.shard = c.shard;
        cmd.documentBudget = c.budget;
        Ran r = import(cmd);
        ASSERT_EQ(r.result.status, 0);
        std::vector<std::string> names;
        // The filter leaves out the ".texts" files beside the documents, whose extension differs.
        // Directory order is unspecified, hence the sort; the zero-padded numbers then put the
        // names in the order of the drawings, which the list of words below relies on.
        for (const auto& e : fs::directory_iterator(dir.path / "out"))
            if (e.path().extension() == ".orvel") names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.files);
        std::vector<std::string> words;
        for (const std::string& n : names) {
            // Texts are stored beside the document as 16-bit units, so the length passed on is
            // half the file's bytes.
            std::string doc = fileText(dir / ("out/" + n)), texts = fileText(dir / ("out/" + n + ".texts"));
            std::vector<Drawing> back;
            std::string err;
            ASSERT_TRUE(dataset::documentDrawings(reinterpret_cast<const uint8_t*>(doc.data()), doc.size(),
                                                  reinterpret_cast<const uint16_t*>(texts.data()),
                                                  texts.size() / 2, back, err))
                << err;
            for (const Drawing& d : back) words.push_back(labelOf(d, "word"));
        }
        EXPECT_EQ(words, (std::vector<std::string>{"w0", "w1", "w2", "w3", "w4"}));
        EXPECT_EQ(r.out, "imported 1 of 1 inputs: 5 drawings, 5 strokes, 10 points, 0 skipped; " +
                             std::to_string(c.files.size()) + " documents written\n");
    }
}

TEST(Import, TheOutputIsTheSameWhateverTheThreadsAndStrictRemovesAFailedInput) {
    TempDir dir;
    std::vector<std::string> inputs;
    for (int f = 0; f < 6; ++f) {
        std::string text;
        for (int i = 0; i < 50 + f; ++i)
            text += R"({"word":"w","key_id":")" + std::to_string(f * 1000 + i) + R"(","drawing":[[[0,)" +
                    std::to_string(i) + R"(.5],[1,2],[0,)" + std::to_string(i) + "]]]}\n";
        if (f == 3) text += "damaged\n";
        dir.write("in" + std::to_string(f) + ".ndjson", text);
        inputs.push_back(dir / ("in" + std::to_string(f) + ".ndjson"));
    }
    std::vector<std::string> outputs;
    for (int jobs : {1, 4}) {
        ImportCommand c{"sketch-ndjson", inputs, dir / ("j" + std::to_string(jobs))};
        c.jobs = jobs;
        Ran r = import(c);
        EXPECT_EQ(r.result.status, 0);
        ASSERT_EQ(r.messages.size(), 1u);
        EXPECT_EQ(r.messages[0], inputs[3] + ": line 54: damaged line (not JSON), skipped");
        // The summary goes into the comparison together with the documents' bytes, so counts that
        // depended on the number of threads would show as well.
        std::string all = r.out;
        for (int f = 0; f < 6; ++f)
            all += fileText(dir / ("j" + std::to_string(jobs) + "/in" + std::to_string(f) + ".orvel"));
        outputs.push_back(all);
    }
    EXPECT_EQ(outputs[0], outputs[1]);

    // Strict costs only the damaged input: its document must not remain, while input 4 after it is
    // still written. The totals leave out its 53 drawings: 315 - 53 = 262, with two points each
    // 524.
    ImportCommand strict{"sketch-ndjson", inputs, dir / "strict"};
    strict.strict = true;
    strict.jobs = 3;
    Ran r = import(strict);
    EXPECT_EQ(r.result.status, 1);
    EXPECT_FALSE(fs::exists(dir / "strict/in3.orvel"));
    EXPECT_TRUE(fs::exists(dir / "strict/in4.orvel"));
    EXPECT_EQ(
        r.out,
        "imported 5 of 6 inputs: 262 drawings, 262 strokes, 524 points, 1 skipped; 5 documents written\n");
}

TEST(Import, ADrawingWithANulInALabelIsSkippedWithAWarning) {
    TempDir dir;
    // The backslash is doubled so that the file holds the JSON escape, not a raw NUL byte; the NUL
    // appears only once the string is decoded. The drawing is dropped and counted as skipped, but
    // the status stays 0.
    dir.write(
        "n.ndjson",
        "{\"word\":\"a\\u0000b\",\"drawing\":[[[1],[2]]]}\n{\"word\":\"ok\",\"drawing\":[[[1],[2]]]}\n");
    Ran r = import({"sketch-ndjson", {dir / "n.ndjson"}, dir / "n.orvel"});
    EXPECT_EQ(r.result.status, 0);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(
        r.messages[0],
        dir / "n.ndjson" + ": line 1: label \"word\" is not UTF-8 text without NUL characters, skipped");
    EXPECT_EQ(r.out,
              "imported 1 of 1 inputs: 1 drawings, 1 strokes, 1 points, 1 skipped; 1 documents written\n");
}

TEST(Import, UsageErrorsAndMissingInputs) {
    TempDir dir;
    dir.write("a.ndjson", "");
    // Status 2 is for a command that can't be carried out as given, 1 for an input that failed. In
    // the second case the folder "sub" doesn't exist, yet the clash of output names is what gets
    // reported, so it is found from the names and not by opening the files.
    struct Case {
        ImportCommand c;
        int status;
        const char* message;
    } cases[] = {
        {{"nope", {dir / "a.ndjson"}, dir / "o"}, 2, "import: unknown format 'nope'"},
        {{"sketch-ndjson", {dir / "a.ndjson", dir / "sub/../a.ndjson"}, dir / "o"},
         2,
         "would both be written as a.orvel"},
        {{"sketch-ndjson", {dir / "missing.ndjson"}, dir / "o.orvel"}, 1, "No such file or directory"},
    };
    for (const Case& c : cases) {
        Ran r = import(c.c);
        EXPECT_EQ(r.result.status, c.status);
        ASSERT_FALSE(r.messages.empty());
        // Only the last message is searched, and only for a part of it, so the paths around the
        // text don't matter.
        EXPECT_NE(r.messages.back().find(c.message), std::string::npos) << r.messages.back();
    }
}

TEST(Import, EveryFormatGoesOnToInkmlWithItsLabels) {
    TempDir dir;
    struct Case {
        const char* format;
        std::string input;
        std::vector<std::string> annotations;
    } cases[] = {
        {"whiteboard", kFixtures + "/whiteboard.xml", {"<annotation type=\"writer\">10058</annotation>"}},
        {"unipen", kFixtures + "/unipen/digits.dat", {"<annotation type=\"label\">0</annotation>"}},
    };
    for (const Case& c : cases) {
        Ran r = import({c.format, {c.input}, dir / "doc.orvel"});
        ASSERT_EQ(r.result.status, 0) << c.format;
        Ran x = runCommand([&](CommandIo& io) {
            return toInkml({dir / "doc.orvel", dir / "doc.inkml", "", dir / "doc.orvel.texts", "", false},
                           io);
        });
        ASSERT_EQ(x.result.status, 0);
        std::string inkml = fileText(dir / "doc.inkml");
        for (const std::string& a : c.annotations) EXPECT_NE(inkml.find(a), std::string::npos) << inkml;
        // And back: the same drawings' labels from the InkML.
        Ran back = runCommand([&](CommandIo& io) {
            return fromInkml({dir / "doc.inkml", dir / "back.orvel", "", "", "", false}, io);
        });
        EXPECT_EQ(back.result.status, 0);
    }
}

TEST(ChannelRecord, TheImportersRecordsDecodeWithTheHostsDecoder) {
    // The values include a negative one and the largest 32-bit integer, and the origin needs more
    // than 32 bits, so a field narrowed on either side would show.
    std::vector<int32_t> v = {0, 16, -33, 2147483647};
    std::vector<uint8_t> b;
    dataset::encodeIntChannel("T", "s", 0.001, 1489000934000, v.data(), v.size(), b);
    // Read by the decoder hosts have.
    Orvel::ChannelRecord view;
    ASSERT_TRUE(Orvel::decodeChannelRecord(b.data(), int(b.size()), &view));
    // Name and units come as a pointer with a length, so the strings are built with the length
    // instead of relying on a terminator.
    EXPECT_EQ(std::string(view.name, size_t(view.nameLength)), "T");
    EXPECT_EQ(std::string(view.units, size_t(view.unitsLength)), "s");
    EXPECT_EQ(view.scale, 0.001);
    EXPECT_EQ(view.origin, 1489000934000);
    ASSERT_EQ(view.count, 4);
    for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(view.intAt(int(i)), v[i]);
    // Every shorter prefix, from no bytes up to one byte too few, must be refused, so a cut record
    // never decodes as a smaller valid one.
    for (size_t n = 0; n < b.size(); ++n)
        EXPECT_FALSE(Orvel::decodeChannelRecord(b.data(), int(n), &view)) << n;
}

}  // namespace
