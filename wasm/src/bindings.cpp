// The module's JavaScript interface (embind), taking and giving typed arrays.
//   readFlat: a document into flat arrays through the bulk page reader
//         (bulk_read.h); JavaScript puts the input into the module's buffers
//         (readInput), makes its views of the arrays from the read's head
//         and copies them out before its next call.
//   writeFlat: flat arrays into a document through the bulk page writer
//         (bulk_write.h), laid out by JavaScript in the module's arena.
//   walk: the pull parser's events (page_walk.h), for events() and the tree.
//   write: serializer calls into a document (page_write.h), for trees.
//   toJson, fromJson, toSvg, stat, check: the conversions (conversions.h), on
//         the input readInput's views were given (fromJson: a string).
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "bulk_read.h"
#include "bulk_write.h"
#include "conversions.h"
#include "line_sink.h"
#include "page_walk.h"
#include "page_write.h"

namespace orvel_wasm {

namespace {

using emscripten::typed_memory_view;
using emscripten::val;

// A JavaScript copy of the vector: what the module hands out never points
// into its memory, which the next call may move or reuse.
template <class T>
val copyOut(const std::vector<T>& v) {
    return val(typed_memory_view(v.size(), v.data())).call<val>("slice");
}

template <class T>
std::vector<T> copyIn(const val& array) {
    if (array.isUndefined() || array.isNull()) return {};
    return emscripten::convertJSArrayToNumberVector<T>(array);
}

// A view of n values at p (n may be 0 with p null).
template <class T>
val view(const T* p, int64_t n) {
    static const T kNone[1] = {};
    return val(typed_memory_view(static_cast<size_t>(n > 0 ? n : 0), p ? p : kNone));
}

// The module's one reader and one writer, kept grown from call to call (the
// module runs on one thread).
BulkRead& bulkRead() {
    static BulkRead reader;
    return reader;
}

BulkWrite& bulkWrite() {
    static BulkWrite writer;
    return writer;
}

// The page's channels: name, units, kind, scale and views of the values, the
// offsets (32 bits) and the origins (int64 as pairs of int32, which
// JavaScript sees as a BigInt64Array).
val channelsOf(const BulkPage& b, int64_t strokes) {
    val list = val::array();
    for (int64_t k = 0; k < b.channels.channelCount; ++k) {
        const OrvelPageChannel& c = b.channels.channels[k];
        int64_t values = c.offsets[strokes];
        val one = val::object();
        one.set("name", std::string(c.name));
        one.set("units", std::string(c.units));
        one.set("kind", c.kind == ORVEL_CHANNEL_INT32 ? std::string("int32") : std::string("float32"));
        one.set("scale", c.scale);
        if (c.kind == ORVEL_CHANNEL_INT32)
            one.set("values", view(static_cast<const int32_t*>(c.values), values));
        else
            one.set("values", view(static_cast<const float*>(c.values), values));
        one.set("offsets", view(b.channelOffsets[k], strokes + 1));
        one.set("origins", view(reinterpret_cast<const int32_t*>(c.origins), 2 * strokes));
        list.call<void>("push", one);
    }
    return list;
}

// Views of the reader's buffers for a document of `size` bytes and pools of
// `imageSize` bytes and `textUnits` units; valid until the module's next call.
val readInput(double size, double imageSize, double textUnits) {
    BulkRead& r = bulkRead();
    val out = val::object();
    out.set("document", view(r.document(static_cast<size_t>(size)), static_cast<int64_t>(size)));
    out.set("images", view(r.images(static_cast<size_t>(imageSize)), static_cast<int64_t>(imageSize)));
    out.set("texts", view(r.texts(static_cast<size_t>(textUnits)), static_cast<int64_t>(textUnits)));
    return out;
}

// Where each of the page's arrays lies after readFlat: its address and its
// count of values, in this order (js/src/core.js: READ_VIEWS), then the
// status and the count of channels. JavaScript makes its views of the
// module's memory from these, with no object or view made here per array.
enum : size_t { kReadViews = 21, kReadStatus = 2 * kReadViews, kReadChannels, kReadHeadFields };

template <class T>
void place(uint32_t* at, const T* p, int64_t n) {
    at[0] = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(n > 0 ? p : nullptr));
    at[1] = static_cast<uint32_t>(n > 0 ? n : 0);
}

void describeViews(const BulkPage& b, uint32_t* head) {
    const OrvelPage& p = b.page;
    const int64_t n = p.strokeCount, c = p.containerCount;
    uint32_t* at = head;
    auto next = [&at](const auto* values, int64_t count) {
        place(at, values, count);
        at += 2;
    };
    next(p.points, 2 * p.pointCount);
    next(p.pressure, p.pressureCount);
    next(p.verbs, p.verbCount);
    next(b.pointOffsets, n + 1);
    next(b.pressureOffsets, n + 1);
    next(b.verbOffsets, n + 1);
    next(p.tags, n);
    next(p.strokeContainer, n);
    next(p.attributeFlags, n);
    next(p.attributeInt, n);
    next(p.attributeFraction, n);
    next(b.strokeTransform, 6 * n);
    next(p.strokeTransform, n);
    next(p.containerTag, c);
    next(p.containerParent, c);
    next(p.containerTransform, c);
    next(p.containerAttributeFlags, c);
    next(p.containerAttributeInt, c);
    next(p.containerAttributeFraction, c);
    next(p.transformOwn, 6 * p.transformCount);
    next(p.transformMatrix, 6 * p.transformCount);
}

// Reads what readInput's views were given; returns the address of the read's
// head (kReadHeadFields values, above), valid until the module's next call,
// as are the arrays it describes.
double readFlat(double size, double imageSize, double textUnits) {
    static uint32_t head[kReadHeadFields];
    BulkRead& r = bulkRead();
    takeLines();
    int status =
        r.read(static_cast<int64_t>(size), static_cast<int64_t>(imageSize), static_cast<int64_t>(textUnits));
    takeLines();
    std::fill(head, head + kReadHeadFields, 0u);
    head[kReadStatus] = static_cast<uint32_t>(status);
    if (status == ORVEL_PAGE_OK) {
        describeViews(r.page(), head);
        head[kReadChannels] = static_cast<uint32_t>(r.page().channels.channelCount);
    }
    return static_cast<double>(reinterpret_cast<uintptr_t>(head));
}

// What the last readFlat failed on.
val readFailure() {
    const BulkRead& r = bulkRead();
    val out = val::object();
    out.set("message", std::string(r.message()));
    out.set("offset", static_cast<double>(r.offset()));
    out.set("offsetInImages", r.offsetInImages());
    return out;
}

// The channels of the last readFlat's page (channelsOf).
val readChannels() {
    const BulkPage& b = bulkRead().page();
    return channelsOf(b, b.page.strokeCount);
}

// The write arena, `bytes` long (bulk_write.h), valid until the next call.
val writeArena(double bytes) {
    size_t n = static_cast<size_t>(bytes);
    return view(bulkWrite().arena(n), static_cast<int64_t>(n));
}

// Writes the page laid out in the arena; the document's views are valid until
// the module's next call.
val writeFlat(double bytes) {
    BulkWrite& w = bulkWrite();
    takeLines();
    int status = w.write(static_cast<size_t>(bytes));
    takeLines();
    val out = val::object();
    out.set("status", status);
    out.set("message", w.message());
    const OrvelPageDocument& d = w.document();
    out.set("data", view(d.data, d.size));
    out.set("images", view(d.images, d.imageSize));
    out.set("texts", view(d.texts, d.textUnits));
    const OrvelPageFit& f = w.fit();
    val fit = val::object();
    fit.set("exponent", f.exponent);
    fit.set("scale", f.scale);
    fit.set("tx", f.tx);
    fit.set("ty", f.ty);
    fit.set("step", f.step);
    out.set("fit", fit);
    return out;
}

// The pull parser's walk (page_walk.h) of what readInput's views were given.
val walk(double size, double imageSize, double textUnits) {
    BulkRead& r = bulkRead();
    PageInput in;
    in.document = r.document(static_cast<size_t>(size));
    in.documentSize = static_cast<size_t>(size);
    in.images = r.images(static_cast<size_t>(imageSize));
    in.imagesSize = static_cast<size_t>(imageSize);
    in.texts = r.texts(static_cast<size_t>(textUnits));
    in.textUnits = static_cast<size_t>(textUnits);
    PageArrays page;
    walkPage(in, page);
    val out = val::object();
    out.set("ok", page.ok);
    out.set("message", page.message);
    out.set("events", copyOut(page.events));
    out.set("bytes", copyOut(page.bytes));
    out.set("points", copyOut(page.points));
    out.set("pressure", copyOut(page.pressure));
    out.set("verbs", copyOut(page.verbs));
    out.set("offsets", copyOut(page.offsets));
    out.set("pressureOffsets", copyOut(page.pressureOffsets));
    out.set("verbOffsets", copyOut(page.verbOffsets));
    out.set("tag", copyOut(page.tags));
    return out;
}

val write(const val& calls) {
    WriteInput in;
    in.ops = copyIn<int32_t>(calls["ops"]);
    in.bytes = copyIn<uint8_t>(calls["bytes"]);
    in.points = copyIn<float>(calls["points"]);
    in.pressure = copyIn<float>(calls["pressure"]);
    in.verbs = copyIn<uint8_t>(calls["verbs"]);
    in.offsets = copyIn<uint32_t>(calls["offsets"]);
    in.pressureOffsets = copyIn<uint32_t>(calls["pressureOffsets"]);
    in.verbOffsets = copyIn<uint32_t>(calls["verbOffsets"]);
    WriteOutput written;
    writePage(in, written);
    val out = val::object();
    out.set("ok", written.ok);
    out.set("message", written.message);
    out.set("lines", written.lines);
    out.set("data", copyOut(written.document));
    out.set("images", copyOut(written.images));
    out.set("texts", copyOut(written.texts));
    return out;
}

ConversionInput conversionInput(double size, double imageSize, double textUnits) {
    BulkRead& r = bulkRead();
    ConversionInput in;
    in.documentSize = static_cast<size_t>(size);
    in.document = r.document(in.documentSize);
    in.imagesSize = static_cast<size_t>(imageSize);
    in.images = r.images(in.imagesSize);
    in.textUnits = static_cast<size_t>(textUnits);
    in.texts = r.texts(in.textUnits);
    return in;
}

val resultOf(const Converted& c) {
    val out = val::object();
    out.set("ok", c.ok);
    out.set("whole", c.whole);
    out.set("text", c.text);
    out.set("error", c.error);
    return out;
}

using Conversion = void (*)(const ConversionInput&, Converted&);

// missingImages, missingTexts: the names of the pools not given ("" for a pool given).
template <Conversion convert>
val convertInput(double size, double imageSize, double textUnits, const std::string& name,
                 const std::string& missingImages, const std::string& missingTexts) {
    Converted c;
    ConversionInput in = conversionInput(size, imageSize, textUnits);
    in.name = name;
    in.missingImages = missingImages;
    in.missingTexts = missingTexts;
    convert(in, c);
    return resultOf(c);
}

// Whether a document that failed fails at a record outside a missing pool:
// "images", "texts" or "".
std::string missingPoolOf(double size, double imageSize, double textUnits, const std::string& missingImages,
                          const std::string& missingTexts) {
    ConversionInput in = conversionInput(size, imageSize, textUnits);
    in.missingImages = missingImages;
    in.missingTexts = missingTexts;
    return missingPool(in);
}

val fromJsonText(const std::string& text) {
    Converted c;
    fromJson(text, c);
    val out = resultOf(c);
    out.set("data", copyOut(c.document));
    out.set("images", copyOut(c.images));
    out.set("texts", copyOut(c.texts));
    return out;
}

// Lines the library printed outside the calls above (none today).
std::string lines() { return takeLines(); }

}  // namespace

EMSCRIPTEN_BINDINGS(orvel) {
    installLineSink();
    emscripten::function("readInput", &readInput);
    emscripten::function("missingPool", &missingPoolOf);
    emscripten::function("readFlat", &readFlat);
    emscripten::function("readFailure", &readFailure);
    emscripten::function("readChannels", &readChannels);
    emscripten::function("writeArena", &writeArena);
    emscripten::function("writeFlat", &writeFlat);
    emscripten::function("walk", &walk);
    emscripten::function("write", &write);
    emscripten::function("toJson", &convertInput<toJson>);
    emscripten::function("fromJson", &fromJsonText);
    emscripten::function("toSvg", &convertInput<toSvg>);
    emscripten::function("stat", &convertInput<stat>);
    emscripten::function("check", &convertInput<check>);
    emscripten::function("lines", &lines);
}

}  // namespace orvel_wasm
