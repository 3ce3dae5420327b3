// The module's JavaScript interface (embind). Two calls, both taking and
// giving typed arrays: walk (a document into the flat arrays of page_walk.h)
// and write (serializer calls into a document, page_write.h). The package's
// JavaScript (js/) builds the tree, the event list and the write calls.
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <vector>

#include "line_sink.h"
#include "page_walk.h"
#include "page_write.h"

namespace orvel_wasm {

namespace {

using emscripten::val;

// A JavaScript copy of the vector: what the module hands out never points
// into its memory, which the next call may move or reuse.
template <class T>
val copyOut(const std::vector<T>& v) {
    return val(emscripten::typed_memory_view(v.size(), v.data())).call<val>("slice");
}

template <class T>
std::vector<T> copyIn(const val& array) {
    if (array.isUndefined() || array.isNull()) return {};
    return emscripten::convertJSArrayToNumberVector<T>(array);
}

val walk(const val& document, const val& images, const val& texts) {
    std::vector<uint8_t> doc = copyIn<uint8_t>(document);
    std::vector<uint8_t> img = copyIn<uint8_t>(images);
    std::vector<uint16_t> txt = copyIn<uint16_t>(texts);
    PageInput in;
    in.document = doc.data();
    in.documentSize = doc.size();
    in.images = img.data();
    in.imagesSize = img.size();
    in.texts = txt.data();
    in.textUnits = txt.size();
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

// Lines the library printed outside walk and write (none today).
std::string lines() { return takeLines(); }

}  // namespace

EMSCRIPTEN_BINDINGS(orvel) {
    emscripten::function("walk", &walk);
    emscripten::function("write", &write);
    emscripten::function("lines", &lines);
}

}  // namespace orvel_wasm
