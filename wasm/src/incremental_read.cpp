// The incremental reader for JavaScript (embind): a document, or a stream of
// documents, fed in pieces as a fetch's ReadableStream hands them over, its
// strokes as flat arrays per batch (src/incremental/stroke_batches.h).
//   incrementalNew(): a reader handle; incrementalFree(handle)
//   incrementalInput(handle, n): a view of n bytes for JavaScript to fill,
//         valid until the module's next call; incrementalFeed(handle, n) takes them
//   incrementalPoolsInput(handle, imageSize, textUnits), incrementalSetPools(...):
//         the same for the pools of the documents to come
//   incrementalFinish(handle); incrementalNextDocument(handle)
//   incrementalRead(handle): the status and the batch's arrays (copies)
#include <emscripten/bind.h>
#include <emscripten/val.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "incremental/stroke_batches.h"
#include "line_sink.h"
#include "scratch_buffer.h"

namespace orvel_wasm {

namespace {

using emscripten::typed_memory_view;
using emscripten::val;

struct Handle {
    orvel::StrokeBatchReader reader;
    ScratchBuffer<uint8_t> input;
    ScratchBuffer<uint8_t> images;
    ScratchBuffer<uint16_t> texts;
};

// The module's readers by handle (the module runs on one thread).
std::map<int, std::unique_ptr<Handle>>& handles() {
    static std::map<int, std::unique_ptr<Handle>> all;
    return all;
}

Handle* handleOf(int h) {
    auto it = handles().find(h);
    return it == handles().end() ? nullptr : it->second.get();
}

template <class T>
val copyOf(const T* p, int64_t n) {
    static const T kNone[1] = {};
    return val(typed_memory_view(static_cast<size_t>(n > 0 ? n : 0), p != nullptr ? p : kNone))
        .call<val>("slice");
}

// Offsets as a Float64Array (typed memory views of 64-bit integers are not
// taken by embind; every offset of a batch is exact in a double).
val offsetsOf(const int64_t* p, int64_t n) {
    std::vector<double> d(static_cast<size_t>(n > 0 ? n : 0));
    for (size_t k = 0; k < d.size(); ++k) d[k] = static_cast<double>(p[k]);
    return copyOf(d.data(), static_cast<int64_t>(d.size()));
}

int incrementalNew() {
    static int next = 0;
    takeLines();
    handles()[++next] = std::make_unique<Handle>();
    takeLines();
    return next;
}

void incrementalFree(int h) { handles().erase(h); }

val incrementalInput(int h, double n) {
    Handle* x = handleOf(h);
    if (x == nullptr) return val::null();
    size_t size = static_cast<size_t>(n);
    return val(typed_memory_view(size, x->input.reserve(size)));
}

// Views for the pools of the documents to come, filled by JavaScript and
// taken by incrementalSetPools.
val incrementalPoolsInput(int h, double imageSize, double textUnits) {
    Handle* x = handleOf(h);
    if (x == nullptr) return val::null();
    val out = val::object();
    size_t ni = static_cast<size_t>(imageSize), nt = static_cast<size_t>(textUnits);
    out.set("images", val(typed_memory_view(ni, x->images.reserve(ni))));
    out.set("texts", val(typed_memory_view(nt, x->texts.reserve(nt))));
    return out;
}

void incrementalSetPools(int h, double imageSize, double textUnits) {
    if (Handle* x = handleOf(h))
        x->reader.setPools(x->images.data(), static_cast<int32_t>(imageSize), x->texts.data(),
                           static_cast<int32_t>(textUnits));
}

bool incrementalFeed(int h, double n) {
    Handle* x = handleOf(h);
    if (x == nullptr) return false;
    x->reader.feed(x->input.data(), static_cast<size_t>(n));
    return true;
}

void incrementalFinish(int h) {
    if (Handle* x = handleOf(h)) x->reader.finish();
}

int incrementalNextDocument(int h) {
    Handle* x = handleOf(h);
    if (x == nullptr) return ORVEL_PAGE_BAD_ARGUMENT;
    int r = x->reader.nextDocument();
    takeLines();
    return r;
}

val incrementalRead(int h) {
    val out = val::object();
    Handle* x = handleOf(h);
    if (x == nullptr) {
        out.set("status", ORVEL_PAGE_BAD_ARGUMENT);
        return out;
    }
    int status = x->reader.read();
    takeLines();
    OrvelStrokeBatch b;
    x->reader.describe(b);
    out.set("status", status);
    out.set("needed", static_cast<double>(x->reader.needed()));
    out.set("message", x->reader.message());
    out.set("offset", static_cast<double>(x->reader.offset()));
    out.set("offsetInImages", x->reader.offsetInImages());
    out.set("firstStroke", static_cast<double>(b.firstStroke));
    out.set("points", copyOf(b.points, 2 * b.pointCount));
    out.set("pressure", copyOf(b.pressure, b.pressureCount));
    out.set("verbs", copyOf(b.verbs, b.verbCount));
    out.set("offsets", offsetsOf(b.pointOffsets, b.strokeCount + 1));
    out.set("pressureOffsets", offsetsOf(b.pressureOffsets, b.strokeCount + 1));
    out.set("verbOffsets", offsetsOf(b.verbOffsets, b.strokeCount + 1));
    out.set("tag", copyOf(b.tags, b.strokeCount));
    out.set("container", copyOf(b.strokeContainer, b.strokeCount));
    out.set("containerTag", copyOf(b.containerTag, b.containerCount));
    out.set("containerParent", copyOf(b.containerParent, b.containerCount));
    return out;
}

}  // namespace

EMSCRIPTEN_BINDINGS(orvel_incremental) {
    emscripten::function("incrementalNew", &incrementalNew);
    emscripten::function("incrementalFree", &incrementalFree);
    emscripten::function("incrementalInput", &incrementalInput);
    emscripten::function("incrementalFeed", &incrementalFeed);
    emscripten::function("incrementalPoolsInput", &incrementalPoolsInput);
    emscripten::function("incrementalSetPools", &incrementalSetPools);
    emscripten::function("incrementalFinish", &incrementalFinish);
    emscripten::function("incrementalNextDocument", &incrementalNextDocument);
    emscripten::function("incrementalRead", &incrementalRead);
}

}  // namespace orvel_wasm
