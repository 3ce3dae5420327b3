// stat: the sizes of the sections and pools, the records of each tag, the
// strokes and the tables, counted in one walk.
#include <cstdio>
#include <cstring>
#include <map>

#include "base/base.h"
#include "report/report.h"

namespace ot {

namespace {

// Class names compare by their text.
struct ByName {
    // Orders by tag first and by the text of the name only where the tags are equal. The plain
    // order of the pair would compare the addresses of the names, so one class name held at two
    // addresses would give two rows in the report.
    bool operator()(const std::pair<int, const char*>& a, const std::pair<int, const char*>& b) const {
        return a.first != b.first ? a.first < b.first : std::strcmp(a.second, b.second) < 0;
    }
};

// One set of sums. Counter keeps two of them, one for the whole document and one for the records
// behind the proxy being read, and joins them with add.
struct Counts {
    // Records by (tag, class): the class as read at that place; in the document and in the image pool.
    std::map<std::pair<int, const char*>, std::pair<size_t, size_t>, ByName> records;
    size_t tracks = 0, outlines = 0, barePoints = 0, points = 0, pressure = 0, verbs = 0, images = 0,
           imageBytes = 0, texts = 0, textBytes = 0, candidates = 0;
    // Channel records in channel groups, by name, in the order first met: strokes and values.
    std::vector<std::pair<std::string, std::pair<size_t, size_t>>> channels;
    // The parameters come as values, then strokes, but the stored pair is strokes, then values.
    // Two records of one name with 10 and 5 values leave {2, 15}. The search is linear and new
    // names go to the end, which keeps the order in which they were met.
    void channel(std::string_view name, size_t values, size_t strokes = 1) {
        for (auto& c : channels)
            if (c.first == name) {
                c.second.first += strokes;
                c.second.second += values;
                return;
            }
        channels.push_back({std::string(name), {strokes, values}});
    }

    // Adds every sum of o to this one. A field added to Counts needs its line here too, or what
    // was counted behind proxies is missing from the report.
    void add(const Counts& o) {
        for (const auto& kv : o.records) {
            records[kv.first].first += kv.second.first;
            records[kv.first].second += kv.second.second;
        }
        tracks += o.tracks;
        outlines += o.outlines;
        barePoints += o.barePoints;
        points += o.points;
        pressure += o.pressure;
        verbs += o.verbs;
        images += o.images;
        imageBytes += o.imageBytes;
        texts += o.texts;
        textBytes += o.textBytes;
        candidates += o.candidates;
        // Goes through channel() so that a name known on both sides stays one entry; names new to
        // this side follow in the order o met them. The stroke count is passed along because one
        // entry of o may stand for several records.
        for (const auto& c : o.channels) channel(c.first, c.second.second, c.second.first);
    }
};

// Sums up the records as the framer walks over them. count() does the adding, to whichever Counts
// at_ points at: total, or behindProxy_ between the open and the close of a top-level proxy. The
// two stacks remember what kind of record encloses the current one.
class Counter : public RecordVisitor {
public:
    Counts total;

    void open(const Record& r, const Place& p) override {
        // Counted before the pushes, so that the top of each stack still describes the enclosing
        // record and not r itself. It also comes before at_ moves, so a top-level proxy is counted
        // in total even when the records behind it are dropped.
        count(r, p);
        inShape_.push_back(r.kind == RecordKind::Shape);
        inGroup_.push_back(r.kind == RecordKind::Container && r.tag == Orvel::CHANNEL_GROUP_TAG);
        if (p.top && r.kind == RecordKind::Proxy) {
            // Starts from zero for each top-level proxy; otherwise the records behind the previous
            // one would be added a second time at the next close.
            behindProxy_ = Counts();
            at_ = &behindProxy_;
        }
    }
    void close(const Record& r, const Place& p) override {
        inShape_.pop_back();
        inGroup_.pop_back();
        if (p.top && r.kind == RecordKind::Proxy) {
            // The records behind the proxy reach total only here, all of them or none. The flag is
            // then cleared, so one failed proxy does not cost the next one its counts.
            if (!proxyFailed_) total.add(behindProxy_);
            proxyFailed_ = false;
            at_ = &total;
        }
    }
    void leaf(const Record& r, const Place& p) override { count(r, p); }
    // A broken record still gets its row in the table, and the sizes it carries go into the sums.
    void broken(const Record& r, const Place& p) override { count(r, p); }
    void skippedPartFailed(const Record& r, const std::string&) override {
        inShape_.resize(1);
        inGroup_.resize(1);
        // The records behind a top-level proxy that could not be read are not kept.
        if (r.kind == RecordKind::Proxy) proxyFailed_ = true;
    }

private:
    void count(const Record& r, const Place& p) {
        Counts& c = *at_;
        // Every record gets a row under its own tag, whatever its kind; the switch below only adds
        // to the sums and, for two kinds, to a second row.
        tally(c, r.tag, className(r.tag, p.top), r.inPool);
        switch (r.kind) {
            case RecordKind::Track:
                // A track arrives as one record but fills two rows, its own and that of tag 51, as
                // a record with verbs below also fills the row of tag 52.
                tally(c, 51, "Pressure", r.inPool);
                c.tracks++;
                c.points += r.pointCount;
                c.pressure += r.pressure.size;
                break;
            case RecordKind::PointsVerbs:
                tally(c, 52, "Verbs", r.inPool);
                // Only a record directly inside a shape is an outline stroke; a shape further up
                // does not count. The points and verb bytes are added either way, so the points in
                // the report may include some that belong to no counted stroke.
                if (!inShape_.empty() && inShape_.back()) c.outlines++;
                c.points += r.pointCount;
                c.verbs += r.bytes.size;
                break;
            case RecordKind::Points:
                // A stroke without pressure (what from-inkml makes of a trace
                // without F); one without points is no stroke, as for the
                // Python package, which reads it as a plain value.
                if (r.pointCount) c.barePoints++;
                c.points += r.pointCount;
                break;
            case RecordKind::Image:
                c.images++;
                c.imageBytes += r.sourceLength;
                break;
            case RecordKind::Text:
                c.texts++;
                c.textBytes += r.sourceLength;
                break;
            case RecordKind::Candidate:
                c.candidates++;
                break;
            case RecordKind::ByteArray: {
                ChannelView v;
                // Needs all three: the channel tag, a channel group as the directly enclosing
                // record, and bytes that readChannel can parse. Any other byte array shows up only
                // in the row of its tag.
                if (r.tag == Orvel::CHANNEL_RECORD_TAG && !inGroup_.empty() && inGroup_.back() &&
                    readChannel(r.bytes.data, r.bytes.size, v))
                    c.channel(v.name, v.count);
                break;
            }
            default:
                break;
        }
    }
    // The first number of a row is for the document, the second for the image pool. The map
    // creates a missing row with zeros.
    static void tally(Counts& c, int tag, const char* cls, bool pool) {
        auto& n = c.records[{tag, cls}];
        (pool ? n.second : n.first)++;
    }

    Counts behindProxy_;
    // Points into this same object, so a copied Counter would go on counting into the one it was
    // copied from.
    Counts* at_ = &total;
    bool proxyFailed_ = false;
    std::vector<bool> inShape_;
    std::vector<bool> inGroup_{false};
};

// Reads the header length, section start and tables from the framer, so it has to run after the
// walk.
void report(OutputBuffer& o, const std::string& name, const DocumentBytes& bytes, const RecordFramer& framer,
            const Counts& s) {
    size_t total = bytes.document.size, headerLen = framer.headerLength(), localStart = framer.localStart();
    // Zero when the local section's start lies before the end of the header, where the subtraction
    // would wrap around to a huge number. With a header of 40 bytes, a local start of 100 and 1000
    // bytes in all, the global section has 60 bytes and the local one 900.
    size_t global = localStart >= headerLen ? localStart - headerLen : 0;
    o.put(strprintf("%s: %zu bytes\n", name.c_str(), total));
    o.put(strprintf("  header          %8zu bytes\n", headerLen));
    o.put(strprintf("  global section  %8zu bytes\n", global));
    o.put(strprintf("  local section   %8zu bytes\n", total - headerLen - global));
    o.put(strprintf("image pool        %8zu bytes\n", bytes.images.size));
    o.put(strprintf("text pool         %8zu units (%zu bytes)\n", bytes.textUnits, bytes.textUnits * 2));
    o.put("records by tag             document  image pool\n");
    for (const auto& kv : s.records) {
        std::string label = strprintf("%3d %s", kv.first.first, kv.first.second);
        o.put(strprintf("  %-24s %8zu  %10zu\n", label.c_str(), kv.second.first, kv.second.second));
    }
    o.put(strprintf("strokes           %8zu (tracks %zu, outlines %zu, bare points %zu)\n",
                    s.tracks + s.outlines + s.barePoints, s.tracks, s.outlines, s.barePoints));
    o.put(strprintf("points            %8zu\n", s.points));
    o.put(strprintf("pressure values   %8zu\n", s.pressure));
    o.put(strprintf("verb bytes        %8zu\n", s.verbs));
    o.put(strprintf("images            %8zu (%zu bytes)\n", s.images, s.imageBytes));
    o.put(strprintf("texts             %8zu (%zu bytes)\n", s.texts, s.textBytes));
    o.put(strprintf("candidates        %8zu\n", s.candidates));
    if (!s.channels.empty()) {  // (a line only for documents with channels)
        std::string list;
        for (const auto& c : s.channels)
            list += strprintf("%s%s %zu stroke%s %zu values", list.empty() ? "" : ", ", c.first.c_str(),
                              c.second.first, c.second.first == 1 ? "" : "s", c.second.second);
        o.put(strprintf("channels          %8zu (%s)\n", s.channels.size(), list.c_str()));
    }
    o.put("tables\n");
    const Tables& t = framer.tables();
    o.put(strprintf("  draw attributes %8zu entries (%zu bytes)\n", t.draw.size(), t.draw.size() * 8));
    o.put(strprintf("  transforms      %8zu entries (%zu bytes)\n", t.transforms.size(),
                    t.transforms.size() * 24));
    o.put(strprintf("  offsets         %8zu entries (%zu bytes)\n", t.offsets.size(), t.offsets.size() * 4));
    static const char* names[4] = {"PathDataCount", "VerbsCount", "PointCount", "PressureCount"};
    // The order of printing, as indexes into names and the framer's counters: PathDataCount,
    // PointCount, PressureCount, VerbsCount. names itself must stay in the order of t.counters.
    static const int order[4] = {0, 2, 3, 1};
    o.put("counters\n");
    for (int k : order) {
        // A counter the document does not have prints as "-", which keeps it apart from one that
        // is there with the value 0.
        if (t.haveCounter[k])
            o.put(strprintf("  %-15s %8u\n", names[k], t.counters[k]));
        else
            o.put(strprintf("  %-15s %8s\n", names[k], "-"));
    }
}

}  // namespace

// The report is written even when the walk fails, with what was counted up to then; the error and
// status 1 follow after the output is closed.
CommandResult stat(const std::string& name, const DocumentBytes& bytes, CommandIo& io) {
    Progress progress(bytes.document.size, io.progress);
    RecordFramer framer(bytes);
    Counter counter;
    ProgressVisitor walk(counter, progress, 0);
    bool ok = framer.walk(walk);
    progress.done();
    OutputBuffer o;
    std::string err;
    o.open("-", err, io.standardOutput);
    report(o, name, bytes, framer, counter.total);
    o.close(err);
    if (!ok) {
        const FrameError& e = framer.error();
        io.error(name + ": error at " + posText(e.offset, e.inPool) + ": " + e.message);
        return resultOf(1, io);
    }
    return resultOf(0, io);
}

}  // namespace ot
