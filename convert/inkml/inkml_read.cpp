// InkML to the items of a document (docs/inkml.md).
//
// The traces are read in document order with the context each one has where
// it stands (the current context, its groups' and its own contextRef and
// brushRef), and only measured: their number of points, ranges and decimals,
// and where their text stands. Then the tree of groups is built, with trace
// views taking the traces they name out of their places, and the XML tree is
// let go. inkml_items.cpp makes the items from the tree, reading each trace's
// values again from the file's text as it makes its stroke.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <pugixml.hpp>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "base/base.h"
#include "base/freed_memory.h"
#include "codec/read_limits.h"
#include "inkml/inkml_trace.h"
#include "inkml/inkml_tree.h"
#include "inkml/inkml_xml.h"

namespace ot::inkml {

namespace {

using pugi::xml_node;

// Cuts a qualified name after its last colon, so "inkml:trace" and "trace" both give "trace". The
// prefix is not looked up as a namespace. The result points into n and lives no longer than it
// does.
std::string_view localName(const char* n) {
    const char* c = std::strrchr(n, ':');
    return c ? c + 1 : n;
}
bool isElement(xml_node n, std::string_view name) {
    return n.type() == pugi::node_element && localName(n.name()) == name;
}
// The address of the node inside the parsed document serves as its identity in the maps and sets
// below. It stays meaningful while doc_ stands, so keyed lookups must come before run() resets it.
const void* key(xml_node n) { return n.internal_object(); }

// Holds one read from parse to items. The tree it builds points into this object (traces_,
// traceCtx_, groupCtx_, fileCtx_, formats_), so the reader has to live until treeToItems returns.
// Errors end the whole read through err_ and a false result, whereas things the document cannot
// hold go to report_ and the read continues.
class Reader {
public:
    // The XML is parsed in place: text is changed.
    Reader(char* text, size_t size, Report& r) : text_(text), size_(size), report_(r) {}
    bool run(ItemSink& out, std::string& err) {
        if (!load(err)) return false;
        index(root_);
        // Decoding comes before building because build() finds traces through traceIndex_ and the
        // contexts of groups through groupCtx_, both filled here. The walk starts from an empty
        // context.
        if (!walkDecode(root_, Ctx(), true, 0)) return fail(err);
        Tree tree;
        if (!build(root_, tree.top)) return fail(err);
        // The tree and the traces' places in the text are what the items
        // need: the XML tree and the line feeds go first.
        doc_.reset();
        // The handle would otherwise keep pointing into the tree that has just been freed.
        root_ = xml_node();
        std::vector<uint64_t>().swap(lineFeeds_);
        values_ = TraceValues();
        freeIndexes();
        ot::returnFreedMemory();  // the tree and indexes were many small blocks
        // When no stroke has points, the ranges declared in these formats give the coordinate map.
        // They come from an unordered map, but their order has no effect since ranges are merged
        // by minimum and maximum.
        for (const auto& f : formats_) tree.formats.push_back(f.second.get());
        tree.unknownValues = unknownValues_;
        tree.channels = std::move(channels_);
        tree.traces = tracesRead_;
        tree.withoutXY = withoutXY_;
        tree.withoutPoints = withoutPoints_;
        tree.withoutXYLines = withoutXYLines_;
        tree.withoutPointsLines = withoutPointsLines_;
        return treeToItems(tree, out, report_, err);
    }

private:
    char* text_;
    size_t size_;
    // Where the file's line feeds stand, one bit a byte, taken before the
    // parse changes the text: the lines and columns of the messages.
    std::vector<uint64_t> lineFeeds_;
    Report& report_;
    pugi::xml_document doc_;
    xml_node root_;
    size_t bom_ = 0;
    // The message of the step that failed. An empty value beside a false result from mapping()
    // means a transform that was reported and can be passed over, so its callers clear this first.
    std::string err_;
    // The format of a trace whose context names none: X and Y, both regular, without units or
    // declared ranges. load() fills it.
    Format defaultFormat_;

    // The first element with an id stays here, whatever its kind. It lets notFound() tell a
    // reference to the wrong kind of element from one that names nothing.
    std::unordered_map<std::string, xml_node> ids_;      // any element outside annotations, by id
    std::unordered_map<std::string, xml_node> targets_;  // what references name, by targetKey
    std::unordered_set<std::string> shared_;             // target keys that several elements have
    std::vector<xml_node> views_;
    // Each format is held through a pointer, so the addresses kept in contexts and in the tree
    // stay good when the map grows.
    std::unordered_map<const void*, std::unique_ptr<Format>> formats_;
    std::unordered_map<const void*, DrawValue> brushes_;
    std::unordered_map<const void*, Xf> xforms_;
    std::unordered_set<const void*> unheldXforms_;   // reported once, then taken as no transform
    std::unordered_map<const void*, Ctx> groupCtx_;  // kept with the tree, which points into it
    const Ctx fileCtx_;                              // what the file's top level is drawn with
    // From a trace element to its place in traces_, filled by decodeTrace() and read by
    // traceNode().
    std::unordered_map<const void*, size_t> traceIndex_;
    std::deque<Ctx> traceCtx_;     // the traces' contexts, one for a run of traces that share it
    std::deque<TraceRec> traces_;  // in document order; they do not move
    std::vector<std::unique_ptr<std::string>> joinedTexts_;  // the texts of traces given in pieces
    TraceValues values_;                                     // the values of the trace being measured
    std::unordered_set<const void*> moved_;                  // taken by a trace view
    std::unordered_set<const void*> placed_;                 // already in the tree
    std::unordered_set<const void*> active_;                 // being resolved (reference cycles)
    size_t unknownValues_ = 0;
    std::map<std::string, ChannelStat> channels_;
    std::unordered_set<const void*> propertiesRead_;  // ink sources whose channelProperties are read
    size_t tracesRead_ = 0, withoutXY_ = 0, withoutPoints_ = 0;
    std::string withoutXYLines_, withoutPointsLines_;
    static const size_t kMaxChannelName = 63;  // the longest name a channel record holds
    static const size_t kLinesNamed = 5;       // lines named in a warning; the count says the rest
    int depth_ = 0;                            // groups open while the tree is built

    // Documents are read back only up to this nesting (the library's limit,
    // less the file's container, a trace's container and the stroke).
    static const int kMaxGroupDepth = int(orvel::kMaxNesting) - 4;
    // Used both in the decoding walk and while the tree is built, because a view can put a group
    // deeper in the tree than it stands in the file. A depth equal to the limit still passes.
    bool tooDeep(xml_node n, int depth) {
        if (depth <= kMaxGroupDepth) return false;
        failAt(n, strprintf("trace groups nested deeper than %d levels: a document holds no deeper ones",
                            kMaxGroupDepth));
        return true;
    }

    // What only reading the XML needs (the tree keeps the formats and traces).
    void freeIndexes() {
        // Swapping with an empty container gives the storage back, which clear() need not do. The
        // formats, contexts, traces and joined texts are left out of the list below because the
        // tree still points to them.
        auto drop = [](auto& c) { std::remove_reference_t<decltype(c)>().swap(c); };
        drop(ids_);
        drop(targets_);
        drop(shared_);
        drop(views_);
        drop(brushes_);
        drop(xforms_);
        drop(unheldXforms_);
        drop(traceIndex_);
        drop(moved_);
        drop(placed_);
        drop(active_);
    }

    bool fail(std::string& err) {
        err = err_;
        return false;
    }

    std::string where(ptrdiff_t off) const {
        if (off < 0) return "";
        // The parser was given the text after the byte order mark, while lineFeeds_ counts from
        // the start of the file, so the mark's length is added back. The cap keeps the loop below
        // inside the bitmap.
        size_t o = std::min(size_t(off) + bom_, size_);
        size_t line = 1, last = SIZE_MAX;  // the last line feed before o
        for (size_t w = 0; w * 64 < o; ++w) {
            uint64_t bits = lineFeeds_[w];
            // In the word that holds o, the bits at o and after it are masked out, so a line feed
            // at o itself does not count. The test also avoids a shift by 64, which is undefined.
            if (o - w * 64 < 64) bits &= (uint64_t(1) << (o - w * 64)) - 1;
            if (!bits) continue;
            line += size_t(std::popcount(bits));
            // The highest set bit is the latest line feed of this word. Later words overwrite it,
            // which leaves the nearest one before o.
            last = w * 64 + 63 - size_t(std::countl_zero(bits));
        }
        size_t col = last == SIZE_MAX ? o + 1 : o - last;
        return strprintf("line %zu, column %zu: ", line, col);
    }
    // The result is false in every case, so that a caller can set the message and leave in one
    // return statement.
    bool failAt(xml_node n, const std::string& msg) {
        err_ = where(n.offset_debug()) + msg;
        return false;
    }

    bool load(std::string& err) {
        if (size_ >= 3 && std::memcmp(text_, "\xEF\xBB\xBF", 3) == 0) bom_ = 3;
        // One bit a byte, rounded up to whole words: 65 bytes take two words. This has to run
        // before the parse, which rewrites the buffer as it ends strings and normalises line ends.
        lineFeeds_.assign((size_ + 63) / 64, 0);
        for (size_t i = 0; i < size_; ++i)
            if (text_[i] == '\n') lineFeeds_[i / 64] |= uint64_t(1) << (i % 64);
        pugi::xml_parse_result r =
            doc_.load_buffer_inplace(text_ + bom_, size_ - bom_, kXmlParseOptions, pugi::encoding_auto);
        if (!r) {
            err = where(r.offset) + "bad XML: " + r.description();
            return false;
        }
        root_ = doc_.document_element();
        if (!isElement(root_, "ink")) {
            // An empty root handle is possible here, so the position falls back to offset 0 and
            // the name to an empty string.
            err = where(root_ ? root_.offset_debug() : 0) +
                  strprintf("not an InkML file: the root element is <%s>, not <ink>",
                            root_ ? root_.name() : "");
            return false;
        }
        Channel x, y;
        x.name = "X";
        y.name = "Y";
        defaultFormat_.ch = {x, y};
        defaultFormat_.regular = 2;
        defaultFormat_.x = 0;
        defaultFormat_.y = 1;
        layoutOf(defaultFormat_);
        return true;
    }

    // Gives parseTrace() what it needs of a format: how many channels are regular, how many
    // intermittent, and a default for each in channel order. Call it once the channel list and the
    // regular count are final, since it copies them. X, Y and T followed by one intermittent
    // channel give 3 and 1.
    static void layoutOf(Format& f) {
        f.layout.regular = f.regular;
        f.layout.intermittent = f.ch.size() - f.regular;
        f.layout.defaults.clear();
        for (const Channel& ch : f.ch) f.layout.defaults.push_back(ch.def);
    }

    // An xml:id wins over a plain id. An element with neither gives an empty string, never null,
    // so callers test the first character.
    static const char* idOf(xml_node n) {
        const char* id = n.attribute("xml:id").value();
        return *id ? id : n.attribute("id").value();
    }

    // What a reference to an element of this name may name: a traceDataRef a
    // trace, a group or a view; every other reference elements of one name.
    // Empty for elements no reference names.
    static std::string_view targetClass(std::string_view name) {
        if (name == "trace" || name == "traceGroup" || name == "traceView") return "traceData";
        static const std::string_view named[] = {"context",         "brush",  "traceFormat", "inkSource",
                                                 "canvasTransform", "canvas", "mapping",     "timestamp"};
        for (std::string_view n : named)
            if (n == name) return n;
        return {};
    }
    // The zero byte keeps class and id apart: no class name contains one, so two different pairs
    // cannot run together into the same key.
    static std::string targetKey(std::string_view cls, std::string_view id) {
        std::string k(cls);
        k += '\0';
        k += id;
        return k;
    }

    // Every element with an id, in one walk without recursion. Annotations are
    // not entered: what they hold (MathML with ids of its own) is no target.
    void index(xml_node root) {
        // Goes down to the first child where there is one, otherwise on to the next sibling,
        // climbing through parents as far as needed. Being a loop, it uses no stack however deeply
        // the file is nested.
        for (xml_node n = root; n;) {
            bool enter = true;
            if (n.type() == pugi::node_element) {
                std::string_view name = localName(n.name());
                enter = name != "annotationXML" && name != "annotation";
                const char* id = idOf(n);
                std::string_view cls = targetClass(name);
                // emplace leaves an existing entry alone, so the first element in document order
                // keeps the id. The test that follows does the same for each class and notes keys
                // met twice in shared_.
                if (*id) ids_.emplace(id, n);
                if (*id && !cls.empty() && !targets_.emplace(targetKey(cls, id), n).second)
                    shared_.insert(targetKey(cls, id));
                if (name == "traceView") views_.push_back(n);
            }
            if (enter && n.first_child()) {
                n = n.first_child();
                continue;
            }
            while (n && n != root && !n.next_sibling()) n = n.parent();
            // After the climb, n is either a node with a next sibling or the root, and reaching
            // the root means that everything has been visited.
            if (!n || n == root) break;
            n = n.next_sibling();
        }
        // Views are marked after the walk because one may name an element that stands later in the
        // file and was not yet in targets_.
        for (xml_node v : views_) markView(v);
    }

    // Notes what a view takes out of its place, so that children() skips it there and it appears
    // where the view stands. A view with from or to copies part of a trace and leaves the original
    // where it is.
    void markView(xml_node v) {
        const char* ref = v.attribute("traceDataRef").value();
        if (!*ref || v.attribute("from") || v.attribute("to")) return;
        for (xml_node p = v.parent(); p; p = p.parent())
            if (isElement(p, "definitions")) return;  // a view there is never placed
        // Counting is off here: view() looks the same reference up again when it places it, and a
        // shared id would otherwise be reported twice.
        xml_node t = lookup("traceView", ref, false);
        if (t) moved_.insert(key(t));
    }

    // The element of the kind that an element named want belongs to with the
    // id ref ("#id" or "id"); the first when several have it (said once per id).
    xml_node lookup(std::string_view want, const char* ref, bool count = true) {
        // The lookup goes by class and not by exact element name. For "#t1" wanted as a traceView
        // the key is traceData plus t1, which a trace, a group or a view may answer.
        std::string_view r(ref);
        if (!r.empty() && r[0] == '#') r.remove_prefix(1);
        std::string k = targetKey(targetClass(want), r);
        auto it = targets_.find(k);
        if (it == targets_.end()) return xml_node();
        if (count && shared_.count(k))
            report_.lose("reference to an id that several elements have (the first is taken)");
        return it->second;
    }
    // Why a reference found nothing: an element of another kind, or none.
    bool notFound(xml_node n, const char* attr, const char* v, const char* want) {
        std::string_view r(v);
        if (!r.empty() && r[0] == '#') r.remove_prefix(1);
        auto it = ids_.find(std::string(r));
        if (it == ids_.end()) return failAt(n, strprintf("%s \"%s\" names no element of the file", attr, v));
        return failAt(n, strprintf("%s \"%s\" names a <%s>, not a <%s>", attr, v, it->second.name(), want));
    }
    // A missing or empty attribute is a success with an empty out, so callers test out before
    // using it. False means that the attribute names something that cannot be found, and err_ then
    // says what.
    bool ref(xml_node n, const char* attr, const char* want, xml_node& out) {
        out = xml_node();
        const char* v = n.attribute(attr).value();
        if (!*v) return true;
        out = lookup(want, v);
        if (!out) return notFound(n, attr, v, want);
        return true;
    }

    // Accepts text that is one finite number with optional white space around it: " 12 " passes,
    // "12px", "inf" and an empty string do not. v is overwritten even when the result is false, so
    // callers must not count on its earlier value.
    static bool number(const char* s, double& v) {
        char* end = nullptr;
        v = std::strtod(s, &end);
        if (end == s) return false;
        while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r') ++end;
        return *end == '\0' && std::isfinite(v);
    }

    // Definitions ---------------------------------------------------------------

    const Format* format(xml_node n) {
        // Reads a traceFormat element once and returns the same object for each later use. Sharing
        // matters: contexts are compared by this pointer. Null comes back, with err_ set, when a
        // regular channel follows an intermittent one.
        auto it = formats_.find(key(n));
        if (it != formats_.end()) return it->second.get();
        auto f = std::make_unique<Format>();
        bool ok = true;
        auto add = [&f](xml_node c, bool intermittent) {
            Channel ch;
            ch.name = c.attribute("name").value();
            ch.units = c.attribute("units").value();
            ch.unitCm = centimetres(ch.units.c_str());
            double v;
            if (c.attribute("min") && number(c.attribute("min").value(), v)) ch.hasMin = true, ch.min = v;
            if (c.attribute("max") && number(c.attribute("max").value(), v)) ch.hasMax = true, ch.max = v;
            const char* d = c.attribute("default").value();
            // A boolean channel writes its default as T, which becomes 1. Other text that is not a
            // number leaves the default the channel was made with.
            if (std::strcmp(d, "T") == 0) {
                ch.def = 1;
            } else if (*d && number(d, v)) {
                ch.def = v;
            }
            int idx = int(f->ch.size());
            // The first channel of each of these names takes the role. A second one stays in the
            // list, so that values in the trace text still line up with their channels, and
            // keptChannels() reports it.
            if (ch.name == "X" && f->x < 0) f->x = idx;
            if (ch.name == "Y" && f->y < 0) f->y = idx;
            if (ch.name == "F" && f->f < 0) f->f = idx;
            f->ch.push_back(ch);
            // For regular channels the count follows the list. Once an intermittent channel is
            // added the list is longer than the count, which is how the loop below notices a
            // regular channel out of order.
            if (!intermittent) f->regular = f->ch.size();
        };
        for (xml_node c : n.children()) {
            if (isElement(c, "channel")) {
                if (f->ch.size() > f->regular) {
                    ok = failAt(c, "a regular channel after the intermittent channels");
                    break;
                }
                add(c, false);
            } else if (isElement(c, "intermittentChannels")) {
                for (xml_node ic : c.children())
                    if (isElement(ic, "channel")) add(ic, true);
            }
        }
        if (!ok) return nullptr;
        // The resolutions of an ink source hold for the format it holds.
        if (isElement(n.parent(), "inkSource")) channelProperties(n.parent(), f.get());
        // Runs over the finished list, since it stores indexes into f->ch and skips whichever
        // channels took the roles of X, Y and F.
        keptChannels(*f);
        layoutOf(*f);
        Format* p = f.get();
        // The address was taken before the move. Moving the unique_ptr into the map does not move
        // the format itself, so p stays good.
        formats_.emplace(key(n), std::move(f));
        return p;
    }

    // The channels other than X, Y and F that become channel records: a
    // name a record holds (1 to 63 bytes), the first of each name.
    void keptChannels(Format& f) {
        // Names already met in this format. Insertion is tried before the other checks, so a
        // repeated name is reported as declared twice even when the first one could not be kept.
        std::unordered_set<std::string> names;
        for (size_t k = 0; k < f.ch.size(); ++k) {
            const std::string& n = f.ch[k].name;
            if (int(k) == f.x || int(k) == f.y || int(k) == f.f) continue;
            if (n == "X" || n == "Y" || n == "F" || !names.insert(n).second) {
                report_.lose("channel " + n + " declared twice in one format (the second is left out)");
            } else if (n.empty() || n.size() > kMaxChannelName || !holdsAsChannelText(n)) {
                report_.lose("channel without a name, or with one longer than 63 bytes or not UTF-8");
            } else if (f.kept.size() == size_t(Orvel::CHANNEL_MAX_COUNT)) {
                report_.lose("channel beyond the 32 a stroke holds: " + n);
            } else {
                f.kept.push_back(int(k));
            }
        }
    }

    // <channelProperties> of an ink source: the resolution of its format's
    // channels (values per unit, "1/units" or no units).
    void channelProperties(xml_node src, const Format* fmt) {
        // Each source is applied once, however many contexts refer to it. The test for a missing
        // format comes first, so a source met without one is not marked as read and can still be
        // applied later.
        if (!fmt || !propertiesRead_.insert(key(src)).second) return;
        // The formats are the reader's own: made while reading, held in formats_.
        Format& f = const_cast<Format&>(*fmt);
        for (xml_node props : src.children()) {
            if (!isElement(props, "channelProperties")) continue;
            for (xml_node p : props.children()) {
                if (!isElement(p, "channelProperty")) continue;
                std::string name = p.attribute("name").value(), channel = p.attribute("channel").value();
                Channel* c = nullptr;
                for (Channel& ch : f.ch)
                    if (ch.name == channel && !c) c = &ch;
                double v = 0;
                std::string units = p.attribute("units").value();
                if (!c) {
                    report_.lose("<channelProperty> of a channel the format does not have");
                } else if (name != "resolution") {
                    report_.lose("<channelProperty name=\"" + name + "\">");
                } else if (!number(p.attribute("value").value(), v) || !(v > 0) ||
                           !(units.empty() || units == "1/" + c->units)) {
                    // (Office exports give F and T a resolution of 0 "1/dev": no scale to keep.)
                    if (v != 0)
                        report_.lose("<channelProperty name=\"resolution\"> that is not above 0 per unit");
                } else if (c->resolution == 0) {
                    // The first resolution above 0 stays. With channel units "cm", a value of 1000
                    // and units "1/cm" mean 1000 channel values to the centimetre, and the items
                    // then scale by 1/1000.
                    c->resolution = v;
                }
            }
        }
    }

    // Milliseconds since 1970-01-01 UTC of a timestamp: its time, or its
    // timeString (YYYY-MM-DDThh:mm:ss[.fff][Z]); NaN when neither reads.
    static double timestampMs(xml_node t) {
        // A numeric time attribute wins and is taken as milliseconds as it stands. The timeString
        // is read only without one.
        double v;
        if (t.attribute("time") && number(t.attribute("time").value(), v)) return v;
        int y, mo, d, h = 0, mi = 0;
        double sec = 0;
        const char* s = t.attribute("timeString").value();
        // Three fields are enough, so a bare date counts as midnight: the hour, minute and second
        // keep the zeros they were given above.
        if (std::sscanf(s, "%d-%d-%dT%d:%d:%lf", &y, &mo, &d, &h, &mi, &sec) < 3) return NAN;
        if (mo < 1 || mo > 12 || d < 1 || d > 31) return NAN;
        // Days from the civil date (proleptic Gregorian).
        int yy = y - (mo <= 2);
        // The year starts in March here, which puts a leap day at its very end. An era is 400 such
        // years, 146097 days, and the adjustment by 399 makes the division round down for negative
        // years.
        int era = (yy >= 0 ? yy : yy - 399) / 400;
        int yoe = yy - era * 400;
        // Day of the March-based year, from 0. For 2000-03-01 the era is 5 and yoe, doy and doe
        // are all 0, which gives 5 * 146097 - 719468 = 11017 days after 1970-01-01.
        int doy = (153 * (mo + (mo > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        double days = double(era) * 146097 + doe - 719468;
        return std::round(((days * 24 + h) * 60 + mi) * 60000 + sec * 1000);
    }

    // Reads a colour name, in lower case as listed, or a hexadecimal form into 0xRRGGBB. On false
    // rgb is left as it was and brush() reports the property as lost.
    bool colour(const char* s, uint32_t& rgb) {
        static const struct {
            const char* name;
            uint32_t rgb;
        } names[] = {{"black", 0x000000}, {"white", 0xffffff},   {"red", 0xff0000},    {"green", 0x008000},
                     {"blue", 0x0000ff},  {"yellow", 0xffff00},  {"gray", 0x808080},   {"grey", 0x808080},
                     {"cyan", 0x00ffff},  {"magenta", 0xff00ff}, {"orange", 0xffa500}, {"purple", 0x800080}};
        std::string v(s);
        while (!v.empty() && (v.back() == ' ' || v.back() == '\n')) v.pop_back();
        if (!v.empty() && v[0] == '#') {
            std::vector<uint8_t> b;
            std::string why, hex = v.substr(1);
            // Doubles each digit of the short form: "f80" becomes "ff8800".
            if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
            if (hex.size() == 8) hex = hex.substr(2);  // #AARRGGBB: the alpha is not kept here
            if (hex.size() != 6 || !fromHex(hex, b, why) || b.size() != 3) return false;
            rgb = uint32_t(b[0]) << 16 | uint32_t(b[1]) << 8 | b[2];
            return true;
        }
        for (auto& n : names)
            if (v == n.name) {
                rgb = n.rgb;
                return true;
            }
        return false;
    }

    // Resolves a brush on top of the one its brushRef names, then keeps the result by element, so
    // its losses are reported once and not for each trace that uses it.
    bool brush(xml_node n, DrawValue& out) {
        auto it = brushes_.find(key(n));
        if (it != brushes_.end()) {
            out = it->second;
            return true;
        }
        // The element stays in active_ while its base is resolved, so a chain of references that
        // returns here stops with an error instead of recursing without end.
        if (!active_.insert(key(n)).second) return failAt(n, "brushRef refers back to itself");
        DrawValue d;
        xml_node base;
        if (!ref(n, "brushRef", "brush", base)) return false;
        // The base fills d first and the properties below overwrite what they name, so whatever
        // this brush does not mention is inherited.
        if (base && !brush(base, d)) return false;
        double height = 0;
        std::string heightText, widthText;
        for (xml_node p : n.children()) {
            if (!isElement(p, "brushProperty")) {
                if (p.type() == pugi::node_element)
                    report_.lose("<" + std::string(localName(p.name())) + ">");
                continue;
            }
            std::string name = p.attribute("name").value();
            const char* value = p.attribute("value").value();
            double v = 0;
            uint32_t rgb = 0;
            if (name == "color" && colour(value, rgb)) {
                // Colour takes the low 24 bits and transparency the top byte, each set without
                // disturbing the other, so the properties may come in either order. Red with a
                // transparency of 128 gives 0x80ff0000. Both set flag 1.
                d.i = int32_t((uint32_t(d.i) & 0xff000000u) | rgb);
                d.flags |= 1;
            } else if (name == "transparency" && number(value, v) && v >= 0 && v <= 255) {
                d.i = int32_t((uint32_t(d.i) & 0xffffffu) | uint32_t(std::lround(v)) << 24);
                d.flags |= 1;
            } else if (name == "width" && number(value, v) && v >= 0) {
                // The width is held in 256ths of a unit: 2.5 becomes 640. The largest 16-bit
                // value, 65535, stands for just under 256, hence the limit.
                double fx = std::round(v * 256.0);
                if (fx > 65535) {
                    report_.lose("<brushProperty name=\"width\"> beyond 255.99 (made 255.99)");
                    fx = 65535;
                }
                d.fixed = uint16_t(fx);
                d.flags |= 2;
                // Zero when the units are absent or not a known length. The items then use the
                // fixed width as written; a positive value lets them convert it to the units of
                // the ink.
                d.widthCm = v * centimetres(p.attribute("units").value());
                widthText = value;
            } else if (name == "height" && number(value, v) && v >= 0) {
                height = v * centimetres(p.attribute("units").value());
                heightText = value;
            } else {
                report_.lose("<brushProperty name=\"" + name + "\">");
            }
        }
        // One width holds a round pen: a height that differs is what is lost.
        if (!heightText.empty() && !((d.flags & 2) && (height == d.widthCm || heightText == widthText)))
            report_.lose("<brushProperty name=\"height\"> other than the width");
        active_.erase(key(n));
        brushes_.emplace(key(n), d);
        out = d;
        return true;
    }

    // An affine mapping's matrix: "a b c, d e f" with an optional "0 0 1" row.
    bool affine(xml_node a, Xf& out) {
        // Reads the matrix row by row after turning commas into spaces, so strtod can step from
        // number to number. The count is checked after the loop, which ends at the first text that
        // is not a number.
        std::string s = a.child_value();
        for (char& c : s)
            if (c == ',') c = ' ';
        std::vector<double> v;
        const char* p = s.c_str();
        for (;;) {
            char* end = nullptr;
            double x = std::strtod(p, &end);
            if (end == p) break;
            v.push_back(x);
            p = end;
        }
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
        if (*p || (v.size() != 6 && v.size() != 9) ||
            (v.size() == 9 && (v[6] != 0 || v[7] != 0 || v[8] != 1)))
            return false;
        for (int k = 0; k < 6; ++k) {
            // The document holds 32-bit floats, so a finite double such as 1e300 becomes infinite
            // here and the matrix is refused.
            out.m[k] = float(v[k]);
            if (!std::isfinite(out.m[k])) return false;
        }
        return true;
    }

    // Multiplies two 2 by 3 matrices as if each had a last row 0 0 1. With a moving x by 5 and b
    // doubling it, r takes x to 2x + 5: b acts on the point first.
    static Xf times(const Xf& a, const Xf& b) {  // a after b
        Xf r;
        const auto &x = a.m, &y = b.m;
        r.m = {x[0] * y[0] + x[1] * y[3], x[0] * y[1] + x[1] * y[4], x[0] * y[2] + x[1] * y[5] + x[2],
               x[3] * y[0] + x[4] * y[3], x[3] * y[1] + x[4] * y[4], x[3] * y[2] + x[4] * y[5] + x[5]};
        return r;
    }

    // A mapping: identity, affine, or a product of those. False when the
    // document cannot hold it (reported), with err_ empty.
    bool mapping(xml_node m, Xf& out, int depth = 0) {
        xml_node base;
        if (!ref(m, "mappingRef", "mapping", base)) return false;
        // A reference replaces the element's own content. The depth counts steps through
        // references and through products together, which ends a chain that leads back to itself.
        if (base && depth < 64) return mapping(base, out, depth + 1);
        std::string type = m.attribute("type").value();
        if (type.empty() || type == "identity") {
            out = Xf();
            return true;
        }
        if (type == "affine") {
            xml_node a;
            for (xml_node c : m.children())
                if (isElement(c, "affine")) a = c;
            if (a && affine(a, out)) return true;
            report_.lose("<mapping type=\"affine\"> that is not a 2D affine matrix");
            return false;
        }
        if (type == "product" && depth < 64) {
            Xf acc;
            for (xml_node c : m.children()) {
                if (!isElement(c, "mapping")) continue;
                Xf one;
                if (!mapping(c, one, depth + 1)) return false;
                // The product is built from the left, starting at identity, so the mapping listed
                // last acts on a point first. Swapping the arguments would change the result
                // whenever the parts do not commute, as with a move and a scaling.
                acc = times(acc, one);
            }
            out = acc;
            return true;
        }
        report_.lose("<mapping type=\"" + type + "\">");
        return false;
    }

    // Takes the first mapping child and ignores those after it. A true result with have still
    // false means a transform the document cannot hold: out is untouched and the caller goes on
    // with the transform it already had.
    bool canvasTransform(xml_node n, Xf& out, bool& have) {
        auto it = xforms_.find(key(n));
        if (it != xforms_.end()) {
            out = it->second;
            have = true;
            return true;
        }
        if (unheldXforms_.count(key(n))) return true;
        for (xml_node c : n.children()) {
            if (!isElement(c, "mapping")) continue;
            Xf x;
            err_.clear();
            if (mapping(c, x)) {
                xforms_.emplace(key(n), x);
                out = x;
                have = true;
                return true;
            }
            // Remembered so that later uses pass quietly instead of reporting the same loss again.
            // The return then separates the two failures: an empty err_ is a loss already
            // reported, a message is a broken reference that ends the read.
            unheldXforms_.insert(key(n));
            return err_.empty();  // not holdable: reported, no transform
        }
        // A canvasTransform without a mapping is the identity, and it replaces an inherited
        // transform instead of keeping it.
        out = Xf();
        have = true;
        return true;
    }

    // The format a source, canvas or context element gives through a child or a reference.
    bool formatOf(xml_node n, const Format*& f) {
        // A child traceFormat is read after the reference and so wins over it. With neither, f
        // keeps the format the caller passed in, which is how an enclosing format is inherited.
        xml_node r;
        if (!ref(n, "traceFormatRef", "traceFormat", r)) return false;
        if (r && !(f = format(r))) return false;
        for (xml_node c : n.children())
            if (isElement(c, "traceFormat") && !(f = format(c))) return false;
        return true;
    }

    // Lays a context element over the values already in c, which come from the enclosing context,
    // so what the element does not give stays. The base named by contextRef goes first, then the
    // element's own references, then its children, each later one winning. The depth limit bounds
    // the recursion through long chains of contexts.
    bool context(xml_node n, Ctx& c, int depth = 0) {
        if (depth > 1000 || !active_.insert(key(n)).second)
            return failAt(n, "contextRef refers back to its own context");
        xml_node r;
        if (!ref(n, "contextRef", "context", r)) return false;
        if (r && !context(r, c, depth + 1)) return false;
        if (!formatOf(n, c.fmt)) return false;
        xml_node src;
        if (!ref(n, "inkSourceRef", "inkSource", src)) return false;
        if (src && !formatOf(src, c.fmt)) return false;
        // Comes after formatOf(), which decides the format that the resolutions are applied to.
        if (src) channelProperties(src, c.fmt);
        if (!ref(n, "timestampRef", "timestamp", r)) return false;
        if (r) c.timeMs = timestampMs(r);
        if (!ref(n, "brushRef", "brush", r)) return false;
        if (r && !brush(r, c.brush)) return false;
        if (!ref(n, "canvasTransformRef", "canvasTransform", r)) return false;
        bool have = false;
        if (r && !canvasTransform(r, c.xf, have)) return false;
        // The canvas itself gives nothing to c. The lookup is there so that a reference to a
        // missing canvas is still an error.
        if (!ref(n, "canvasRef", "canvas", r)) return false;
        for (xml_node k : n.children()) {
            std::string_view name = k.type() == pugi::node_element ? localName(k.name()) : "";
            if (name == "inkSource") {
                if (!formatOf(k, c.fmt)) return false;
                channelProperties(k, c.fmt);
            } else if (name == "timestamp") {
                c.timeMs = timestampMs(k);
            } else if (name == "brush") {
                if (!brush(k, c.brush)) return false;
            } else if (name == "canvasTransform") {
                if (!canvasTransform(k, c.xf, have)) return false;
            }
        }
        // Removed on success only. A failure ends the whole read, so entries left behind by an
        // early return are not met again.
        active_.erase(key(n));
        return true;
    }

    // What the document has no place for inside a definitions or context element.
    void reportDefinition(xml_node n) {
        // Reports and reads nothing: the usable parts were taken by context() or are taken when
        // something refers to them. For a context it goes on into the children, where an ink
        // source or a canvas may stand.
        std::string_view name = localName(n.name());
        if (name == "inkSource") {
            for (xml_node c : n.children())
                if (c.type() == pugi::node_element && !isElement(c, "traceFormat") &&
                    !isElement(c, "channelProperties"))
                    report_.lose("<inkSource> <" + std::string(localName(c.name())) + ">");
        } else if (name == "canvas") {
            report_.lose("<" + std::string(name) + ">");
        } else if (name == "context") {
            for (xml_node c : n.children()) {
                if (c.type() == pugi::node_element) reportDefinition(c);
            }
        }
    }

    // Decoding --------------------------------------------------------------------

    // The context of a group or trace: the enclosing one, then its own references.
    bool ownContext(xml_node n, Ctx& c) {
        // The context reference is applied before the brush reference, so a brushRef on the
        // element wins over the brush of the context it names.
        xml_node r;
        if (!ref(n, "contextRef", "context", r)) return false;
        if (r && !context(r, c)) return false;
        if (!ref(n, "brushRef", "brush", r)) return false;
        if (r && !brush(r, c.brush)) return false;
        return true;
    }

    // The trace context c held once for the traces in a row that have it
    // (the traces of a group, as a rule).
    const Ctx& sharedCtx(const Ctx& c) {
        // A missing time is NaN, which is unequal to itself, so two missing times are matched
        // explicitly. Without that, traces with no timestamp would never share a context.
        auto same = [](const Ctx& a, const Ctx& b) {
            const DrawValue &p = a.brush, &q = b.brush;
            return a.fmt == b.fmt && p.flags == q.flags && p.i == q.i && p.fixed == q.fixed &&
                   p.widthCm == q.widthCm && a.xf == b.xf &&
                   (a.timeMs == b.timeMs || (std::isnan(a.timeMs) && std::isnan(b.timeMs)));
        };
        // Compares with the last context alone, which catches runs of traces in one group at
        // little cost. Growing a deque at its end leaves references to its elements good, so
        // earlier traces keep valid pointers.
        if (traceCtx_.empty() || !same(traceCtx_.back(), c)) traceCtx_.push_back(c);
        return traceCtx_.back();
    }

    // The text of a trace: where it stands in the file's buffer, or a copy
    // when it comes in several pieces.
    void traceText(xml_node t, TraceRec& rec, ptrdiff_t& off) {
        // Text is split into pieces by comments, CDATA sections or elements inside the trace. The
        // offset is that of the first piece and stays -1 for a trace without text, which makes
        // decodeTrace() place its errors at the element instead.
        off = -1;
        size_t pieces = 0;
        std::string joined;
        for (xml_node c : t.children()) {
            if (c.type() != pugi::node_pcdata && c.type() != pugi::node_cdata) continue;
            if (off < 0) off = c.offset_debug();
            if (++pieces == 1) {
                rec.text = c.value();
            } else {
                if (pieces == 2) joined = rec.text;
                joined += c.value();
            }
        }
        if (pieces > 1) {
            // Each string sits in its own allocation, so its address does not change as the vector
            // grows.
            joinedTexts_.push_back(std::make_unique<std::string>(std::move(joined)));
            rec.text = *joinedTexts_.back();
        }
    }

    // Parses one trace to measure it and files it under its element. Bad trace text ends the read
    // with a position; attributes that the document cannot hold are reported and the trace is
    // kept.
    bool decodeTrace(xml_node t, const Ctx& outer) {
        Ctx c = outer;
        if (!ownContext(t, c)) return false;
        const Format* f = c.fmt ? c.fmt : &defaultFormat_;
        TraceRec& rec = traces_.emplace_back();
        ptrdiff_t off;
        traceText(t, rec, off);
        TraceError te;
        if (!parseTrace(rec.text, f->layout, values_, te)) {
            err_ =
                where(off >= 0 ? off + ptrdiff_t(te.offset) : t.offset_debug()) + "bad trace: " + te.message;
            return false;
        }
        const TraceValues& tv = values_;
        unknownValues_ += tv.unknown;
        std::string type = t.attribute("type").value();
        if (!type.empty() && type != "penDown") report_.lose("<trace type=\"" + type + "\">");
        if (t.attribute("continuation")) report_.lose("<trace continuation>");
        if (t.attribute("duration")) report_.lose("<trace> duration");
        if (t.attribute("timeOffset")) {
            double v;
            // A time offset in exponent form gives -1 and is refused, because its number of
            // decimals feeds the scale at which the T channel is stored.
            int d = decimalsOfText(t.attribute("timeOffset").value());
            if (number(t.attribute("timeOffset").value(), v) && d >= 0) {
                rec.timeOffset = v;
                rec.timeOffsetDecimals = uint8_t(d);
            } else {
                report_.lose("<trace> timeOffset that is not a decimal number");
            }
        }
        // Puts the default format in the context when there was none, so whoever uses the record
        // finds a format there. This has to come before the context is shared.
        c.fmt = f;
        rec.ctx = &sharedCtx(c);
        ++tracesRead_;
        if (f->x < 0 || f->y < 0) {
            skipped(t, withoutXY_, withoutXYLines_);
        } else {
            // Only measured: the values are read again from the text when the items are made.
            size_t nch = f->ch.size();
            rec.points = uint32_t(std::min(tv.points, size_t(UINT32_MAX)));
            bool fGiven = false;
            for (size_t i = 0; i < tv.points; ++i) {
                // Values lie point after point, one for each channel, so channel c of point i is
                // at i * nch + c: with three channels, the third value of point 2 is at 2 * 3 + 2
                // = 8. The decimals and given flags use the same index.
                double x = tv.v[i * nch + size_t(f->x)], y = tv.v[i * nch + size_t(f->y)];
                rec.loX = std::min(rec.loX, x);
                rec.hiX = std::max(rec.hiX, x);
                rec.loY = std::min(rec.loY, y);
                rec.hiY = std::max(rec.hiY, y);
                rec.decimals = int16_t(std::max({int(rec.decimals), int(tv.decimals[i * nch + size_t(f->x)]),
                                                 int(tv.decimals[i * nch + size_t(f->y)])}));
                if (f->f >= 0) fGiven = fGiven || tv.given[i * nch + size_t(f->f)];
            }
            // A regular F counts as present by its declaration. An intermittent F counts when at
            // least one point gives it; otherwise the stroke would get pressure made purely of
            // defaults.
            if (f->f >= 0 && (size_t(f->f) < f->regular || fGiven)) {
                rec.hasF = true;
                for (size_t i = 0; i < tv.points; ++i)
                    rec.hiF = std::max(rec.hiF, tv.v[i * nch + size_t(f->f)]);
            }
            measureChannels(*f, tv, rec);
            if (tv.points == 0) skipped(t, withoutPoints_, withoutPointsLines_);
        }
        // Skipped traces are filed too, so a view that names one finds it in the index.
        traceIndex_.emplace(key(t), traces_.size() - 1);
        return true;
    }

    // The kept channels' decimals and ranges over the file (one scale each).
    void measureChannels(const Format& f, const TraceValues& tv, const TraceRec& rec) {
        // Gathers figures by channel name over the whole file, across formats that use the same
        // name. The items later use them to decide whether a channel fits 32-bit integers. With 2
        // decimals, for example, 12.34 is stored as the integer 1234.
        size_t nch = f.ch.size();
        for (int k : f.kept) {
            bool present = size_t(k) < f.regular;
            for (size_t i = 0; i < tv.points && !present; ++i) present = tv.given[i * nch + size_t(k)];
            if (!present || !tv.points) continue;
            ChannelStat& st = channels_[f.ch[size_t(k)].name];
            double lo = INFINITY, hi = -INFINITY;
            for (size_t i = 0; i < tv.points; ++i) {
                double v = tv.v[i * nch + size_t(k)];
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                st.decimals = std::max(st.decimals, int(tv.decimals[i * nch + size_t(k)]));
            }
            st.maxAbs = std::max({st.maxAbs, std::fabs(lo), std::fabs(hi)});
            // The span is the widest within a single trace and not over the file, because T is
            // stored counted from its trace's first value, and that difference is what must fit an
            // integer.
            st.maxSpan = std::max(st.maxSpan, hi - lo);
            // The offset is added to T at the same scale, so its decimals count as well: T in
            // whole numbers with an offset of 0.25 needs two.
            if (f.ch[size_t(k)].name == "T" && !std::isnan(rec.timeOffset))
                st.decimals = std::max(st.decimals, int(rec.timeOffsetDecimals));
        }
    }

    // The decimals a number is written with, -1 for text that is not one.
    static int decimalsOfText(const char* s) {
        // "12.50" gives 2, "12" gives 0 and "1e3" gives -1. The text is not checked to be a number
        // here; the caller does that with number().
        const char* p = std::strchr(s, '.');
        if (std::strpbrk(s, "eE")) return -1;
        if (!p) return 0;
        int d = 0;
        while (p[1 + d] >= '0' && p[1 + d] <= '9') ++d;
        return d;
    }

    // A trace left out: counted, and the line of the first few kept for the warning.
    void skipped(xml_node t, size_t& count, std::string& lines) {
        // The first five lines are named, the sixth trace adds ", ..." and those after it only
        // raise the count.
        if (count < kLinesNamed) {
            std::string w = where(t.offset_debug());  // "line L, column C: "
            std::string line = w.substr(5, w.find(',') - 5);
            lines += (count ? ", " : "") + line;
        } else if (count == kLinesNamed) {
            lines += ", ...";
        }
        ++count;
    }

    // Decodes the traces below parent in document order. The context is passed by value: a context
    // element at the top level changes it for the siblings that follow, while changes made inside
    // a group stay in the group.
    bool walkDecode(xml_node parent, Ctx ctx, bool inkLevel, int depth) {
        if (tooDeep(parent, depth)) return false;
        for (xml_node n : parent.children()) {
            if (n.type() != pugi::node_element) continue;
            std::string_view name = localName(n.name());
            if (name == "trace") {
                if (!decodeTrace(n, ctx)) return false;
            } else if (name == "traceGroup") {
                Ctx g = ctx;
                if (!ownContext(n, g)) return false;
                // Kept for group(), which runs in the second pass and no longer has the walk's
                // running context. The tree points at these entries, and an unordered_map does not
                // move its elements when it grows.
                groupCtx_.emplace(key(n), g);
                if (!walkDecode(n, g, false, depth + 1)) return false;
            } else if (name == "definitions") {
                for (xml_node d : n.children()) {
                    if (d.type() != pugi::node_element) continue;
                    std::string_view dn = localName(d.name());
                    if (dn == "trace") {
                        // A trace among definitions starts from an empty context, not from the one
                        // current at that point of the file.
                        if (!decodeTrace(d, Ctx())) return false;
                    } else if (dn == "traceGroup") {
                        Ctx g;
                        if (!ownContext(d, g)) return false;
                        groupCtx_.emplace(key(d), g);
                        if (!walkDecode(d, g, false, depth + 1)) return false;
                    } else if (dn == "context") {
                        // The result is thrown away. Resolving the context here makes a broken
                        // reference inside it an error even when nothing uses the context.
                        Ctx probe;
                        if (!context(d, probe)) return false;
                        reportDefinition(d);
                    } else if (dn == "brush") {
                        DrawValue b;
                        if (!brush(d, b)) return false;
                    } else if (dn == "traceFormat") {
                        if (!format(d)) return false;
                    } else if (dn == "canvasTransform") {
                        Xf x;
                        bool have = false;
                        if (!canvasTransform(d, x, have)) return false;
                    } else if (dn == "mapping") {
                        Xf x;
                        // Cleared so that the test below can tell a mapping that was merely
                        // reported, which lets the read go on, from a broken reference, which ends
                        // it.
                        err_.clear();
                        if (!mapping(d, x) && !err_.empty()) return false;
                    } else if (dn == "timestamp") {
                        // Taken where a context refers to it; one without a time has nothing to give.
                        if (std::isnan(timestampMs(d))) report_.lose("<timestamp>");
                    } else if (dn == "inkSource" || dn == "canvas") {
                        reportDefinition(d);
                    } else if (dn == "annotation" || dn == "annotationXML") {
                        report_.lose("<" + std::string(dn) + "> inside <definitions>");
                    } else if (dn != "traceView") {
                        report_.lose("<" + std::string(dn) + ">");
                    }
                }
            } else if (name == "context" && inkLevel) {
                // Works on the walk's own ctx, so the element becomes the current context for the
                // traces and groups after it, and inherits what it does not give from the one
                // before.
                if (!context(n, ctx)) return false;
                reportDefinition(n);
            } else if (name == "traceFormat" && inkLevel) {
                // Not in the recommendation's grammar, but the published
                // mathematical-expression sets declare their format this way.
                if (!(ctx.fmt = format(n))) return false;
            } else if (name != "traceView" && name != "annotation" && name != "annotationXML") {
                report_.lose("<" + std::string(name) + ">");
            }
        }
        return true;
    }

    // The tree ----------------------------------------------------------------------

    static std::string textOf(xml_node n) {
        // Joins the element's direct text and CDATA pieces. Text inside child elements is not
        // taken, which is why annotation() reports such children.
        std::string s;
        for (xml_node c : n.children())
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) s += c.value();
        return s;
    }

    bool annotation(xml_node n, Node& out) {
        Node a;
        a.k = Node::K::Annotation;
        a.hasType = bool(n.attribute("type"));
        a.note = std::make_unique<NodeText>();
        a.note->type = n.attribute("type").value();
        a.note->text = textOf(n);
        for (xml_node c : n.children())
            if (c.type() == pugi::node_element) report_.lose("<annotation> with elements inside");
        out.children.push_back(std::move(a));
        return true;
    }

    void annotationXml(xml_node n, Node& out) {
        // A scratch document lets the element be written with a plain name, whatever prefix it had
        // in the file. Attributes and children are copied as they are and the source tree is not
        // changed.
        pugi::xml_document tmp;
        xml_node e = tmp.append_child("annotationXML");
        for (pugi::xml_attribute a : n.attributes()) e.append_attribute(a.name()) = a.value();
        for (xml_node c : n.children()) e.append_copy(c);
        // The writer may be called several times for one element, so it appends instead of
        // assigning.
        struct W : pugi::xml_writer {
            std::string s;
            void write(const void* d, size_t n) override { s.append(static_cast<const char*>(d), n); }
        } w;
        e.print(w, "", pugi::format_raw);
        Node a;
        a.k = Node::K::AnnotationXml;
        a.note = std::make_unique<NodeText>();
        a.note->text = std::move(w.s);
        out.children.push_back(std::move(a));
    }

    // Adds a node for the points [from, to) of a trace, counted from 0. The end may lie beyond the
    // trace, as SIZE_MAX does for "to the end", because the item maker cuts both to the number of
    // points.
    bool traceNode(xml_node t, Node& out, size_t from, size_t to) {
        auto it = traceIndex_.find(key(t));
        if (it == traceIndex_.end()) return true;  // not decoded: reported
        Node tn;
        tn.k = Node::K::Trace;
        tn.trace = &traces_[it->second];
        tn.ctx = tn.trace->ctx;
        tn.from = from;
        tn.to = to;
        out.children.push_back(std::move(tn));
        return true;
    }

    // A trace view: the trace or group it names, or a group of its own views.
    bool view(xml_node v, Node& out, const Ctx& ctx) {
        // Three shapes are handled: a view without a reference becomes a group of its child views,
        // a reference to a trace gives all or part of it, and a reference to a group or another
        // view places that here. Unusable ranges and second placements are reported and left out
        // without failing.
        const char* refText = v.attribute("traceDataRef").value();
        if (!*refText) {
            if (tooDeep(v, depth_ + 1)) return false;
            ++depth_;
            Node g;
            g.k = Node::K::Group;
            g.ctx = &ctx;
            for (xml_node c : v.children())
                if (isElement(c, "traceView") && !view(c, g, ctx)) return false;
            --depth_;
            g.children.shrink_to_fit();
            out.children.push_back(std::move(g));
            return true;
        }
        xml_node t = lookup("traceView", refText);
        // The odd text completes the message of notFound(), which puts it between angle brackets:
        // "not a <trace>, <traceGroup> or <traceView>".
        if (!t) return notFound(v, "traceDataRef", refText, "trace>, <traceGroup> or <traceView");
        bool ranged = v.attribute("from") || v.attribute("to");
        if (isElement(t, "trace")) {
            size_t from = 0, to = SIZE_MAX;
            if (ranged) {
                double a = 1, b = 0;
                bool okFrom = !v.attribute("from") || (number(v.attribute("from").value(), a) && a >= 1);
                bool okTo = !v.attribute("to") || (number(v.attribute("to").value(), b) && b >= 1);
                if (!okFrom || !okTo || a != std::floor(a) || b != std::floor(b)) {
                    report_.lose("<traceView> with a from/to that is not a point number");
                    return true;
                }
                // The file counts points from 1 and includes both ends, so from 3 to 5 becomes the
                // half-open [2, 5), three points. Without a to, the end stays SIZE_MAX.
                from = size_t(a) - 1;
                if (v.attribute("to")) to = size_t(b);
                return traceNode(t, out, from, to);
            }
            // A whole trace is placed once. Ranged views returned above without touching placed_,
            // so several views can show parts of one trace.
            if (!placed_.insert(key(t)).second) {
                report_.lose("<traceView> of a trace already placed");
                return true;
            }
            return traceNode(t, out, 0, SIZE_MAX);
        }
        if (isElement(t, "traceGroup") || isElement(t, "traceView")) {
            if (ranged) {
                report_.lose("<traceView> with from/to on a group");
                return true;
            }
            // placed_ stops a second copy of the group, and with it views that lead back to
            // themselves, since the key goes in before the descent.
            if (!placed_.insert(key(t)).second || !active_.insert(key(t)).second) {
                report_.lose("<traceView> of a group already placed");
                return true;
            }
            // The context passed on is that of the place where the view stands. A traceGroup that
            // was decoded still uses its own from groupCtx_.
            bool ok = isElement(t, "traceView") ? view(t, out, ctx) : group(t, out, ctx);
            active_.erase(key(t));
            return ok;
        }
        return failAt(v, strprintf("traceDataRef \"%s\" names a <%s>", refText, t.name()));  // not reached
    }

    // Counts depth again in the tree, as a view may have brought this group here from a shallower
    // place. The early returns leave depth_ raised, which has no effect because they end the read.
    bool group(xml_node g, Node& out, const Ctx& outer) {
        if (tooDeep(g, depth_ + 1)) return false;
        ++depth_;
        Node gn;
        gn.k = Node::K::Group;
        auto it = groupCtx_.find(key(g));
        gn.ctx = it != groupCtx_.end() ? &it->second : &outer;
        if (!children(g, gn)) return false;
        --depth_;
        gn.children.shrink_to_fit();  // the tree stands while the items are made
        out.children.push_back(std::move(gn));
        return true;
    }

    // Fills out with nodes for the elements of parent in file order. out.ctx must be set before
    // the call, as groups and views take it as their enclosing context. Other elements are passed
    // over, having been handled or reported by walkDecode().
    bool children(xml_node parent, Node& out) {
        for (xml_node n : parent.children()) {
            if (n.type() != pugi::node_element) continue;
            std::string_view name = localName(n.name());
            bool moved = moved_.count(key(n)) != 0;
            if (name == "trace") {
                if (!moved && !traceNode(n, out, 0, SIZE_MAX)) return false;
            } else if (name == "traceGroup") {
                if (!moved && !group(n, out, *out.ctx)) return false;
            } else if (name == "traceView") {
                if (!moved && !view(n, out, *out.ctx)) return false;
            } else if (name == "annotation") {
                if (!annotation(n, out)) return false;
            } else if (name == "annotationXML") {
                annotationXml(n, out);
            }
        }
        return true;
    }

    // The top node has the empty file context and not a current context set by the file. Traces
    // drawn with a brush or transform therefore differ from their parent, which is what makes the
    // item maker write those out.
    bool build(xml_node root, Node& top) {
        top.k = Node::K::Group;
        top.ctx = &fileCtx_;
        return children(root, top);
    }
};

}  // namespace

// Gives the centimetres in one unit, matched by exact spelling: "in" gives 2.54. Zero stands for
// an absent or unknown unit, and callers that multiply by it get 0, read later as "no length
// known".
double centimetres(const char* units) {
    static const struct {
        const char* name;
        double cm;
    } lengths[] = {{"cm", 1},         {"mm", 0.1},      {"m", 100},          {"in", 2.54},
                   {"pt", 2.54 / 72}, {"pc", 2.54 / 6}, {"himetric", 0.001}, {"um", 1e-4}};
    for (const auto& l : lengths)
        if (std::strcmp(units, l.name) == 0) return l.cm;
    return 0;
}

// Parses the trace's text a second time, so that the values of one trace at a time are in memory
// and not those of the whole file. out is meant to be reused: its vectors are resized and keep
// their storage. The X and Y indexes are used only for traces that have points.
void values(const TraceRec& t, TracePoints& out) {
    TraceError te;
    parseTrace(t.text, t.fmt().layout, out.values, te);  // it was read once without an error
    const TraceValues& tv = out.values;
    const Format& f = t.fmt();
    size_t nch = f.ch.size(), n = t.points;
    out.x.resize(n);
    out.y.resize(n);
    out.xd.resize(n);
    out.yd.resize(n);
    out.f.resize(t.hasF ? n : 0);
    for (size_t i = 0; i < n; ++i) {
        out.x[i] = tv.v[i * nch + size_t(f.x)];
        out.y[i] = tv.v[i * nch + size_t(f.y)];
        out.xd[i] = tv.decimals[i * nch + size_t(f.x)];
        out.yd[i] = tv.decimals[i * nch + size_t(f.y)];
        if (t.hasF) out.f[i] = tv.v[i * nch + size_t(f.f)];
    }
}

// Changes text while parsing, and its contents are of no use to the caller afterwards. Items go to
// the sink as they are made; when the result is false, none has been sent, because the checks that
// can fail come before the first one.
bool inkmlToItemsInPlace(std::vector<uint8_t>& text, ItemSink& out, Report& report, std::string& err) {
    Reader r(reinterpret_cast<char*>(text.data()), text.size(), report);
    return r.run(out, err);
}

bool inkmlToItems(const std::string& text, ItemDoc& out, Report& report, std::string& err) {
    std::vector<uint8_t> copy(text.begin(), text.end());
    std::vector<Item> body;
    ItemCollector collect(body);
    if (!inkmlToItemsInPlace(copy, collect, report, err)) return false;
    out.body = std::move(body);
    return true;
}

}  // namespace ot::inkml
