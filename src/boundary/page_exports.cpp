// The C interface of OrvelPage.h: handles around the page reader and writer,
// the argument checks, and no exception across the boundary.
#include <cmath>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "OrvelPage.h"
#include "fit/coord_fit.h"
#include "page/page_reader.h"
#include "page/page_writer.h"

// While failure is set, the message and offset functions answer from it and leave the reader
// unasked, since the reader's own state may belong to an earlier read. It points to string
// literals, so the handle neither copies nor frees it.
struct OrvelPageReader {
    orvel::PageReader reader;
    const char* failure = nullptr;  // a message of the boundary's own, or null
};

struct OrvelPageWriter {
    orvel::PageWriter writer;
    const char* failure = nullptr;
};

namespace {

// Lengths arrive as int64_t but are handed to the page reader as int32_t; a length within this
// limit survives the cast.
constexpr int64_t kMaxLength = 0x7FFFFFFF;

const char* const kNoMemory = "out of memory";
const char* const kTooLarge = "the document would be larger than 2 GiB - 1 bytes";

// A null pointer with length 0 passes as an empty buffer. For texts the length counts 16-bit
// units, not bytes.
bool badBuffer(const void* data, int64_t length) {
    return length < 0 || length > kMaxLength || (data == nullptr && length != 0);
}

// The three offset arrays get one readable entry, 0, even with nothing in the page, so that a host
// reading the first offset meets no null. The array is static and outlives the call.
void emptyPage(OrvelPage* page) {
    static const int64_t kNoOffsets[1] = {0};
    *page = OrvelPage{};
    page->pointOffsets = page->pressureOffsets = page->verbOffsets = kNoOffsets;
}

// A write's checks of its handle and arguments, and its guard: no exception
// leaves it.
template <typename Write>
int writeGuarded(OrvelPageWriter* writer, const OrvelPage* page, OrvelPageDocument* out, Write write) {
    if (writer == nullptr) return ORVEL_PAGE_BAD_ARGUMENT;
    writer->failure = nullptr;
    if (page == nullptr || out == nullptr) {
        writer->failure = "page or out is null";
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    *out = OrvelPageDocument{};
    int result;
    try {
        // write runs only after the null checks above, so the callers' lambdas may dereference
        // writer and page.
        result = write();
    } catch (const std::bad_alloc&) {
        writer->failure = kNoMemory;
        return ORVEL_PAGE_NO_MEMORY;
    } catch (const std::length_error&) {
        writer->failure = kTooLarge;
        return ORVEL_PAGE_TOO_LARGE;
    }
    // Only a successful write fills out; after a failure it stays zeroed and holds no pointer to
    // an earlier document.
    if (result == ORVEL_PAGE_OK) writer->writer.describe(*out);
    return result;
}

// structSize stays as the caller set it. exponent, tx and ty are what orvel_page_write_mapped
// reads back, so a reported fit can serve as its map.
void reportFit(const orvel::CoordFit& m, OrvelPageFit& fit) {
    fit.exponent = m.exponent;
    fit.reserved = 0;
    fit.scale = m.scale();
    fit.tx = m.tx;
    fit.ty = m.ty;
    fit.step = m.step();
}

}  // namespace

extern "C" {

// A failed allocation of the handle gives null instead of an exception, and the functions that
// take a reader accept null.
OrvelPageReader* orvel_page_reader_new(void) { return new (std::nothrow) OrvelPageReader; }

void orvel_page_reader_free(OrvelPageReader* reader) { delete reader; }

int orvel_page_read(OrvelPageReader* reader, const uint8_t* document, int64_t size, const uint8_t* images,
                    int64_t imageSize, const uint16_t* texts, int64_t textUnits, OrvelPage* page) {
    if (reader == nullptr) return ORVEL_PAGE_BAD_ARGUMENT;
    reader->failure = nullptr;
    if (page == nullptr) {
        reader->failure = "page is null";
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    // Emptied before the buffers are checked, so that a refused or failed read leaves no pointers
    // of an earlier page in the host's struct.
    emptyPage(page);
    if (badBuffer(document, size) || badBuffer(images, imageSize) || badBuffer(texts, textUnits)) {
        reader->failure =
            "a buffer is null with a length, or its length is negative or beyond 2 GiB - 1 (units)";
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    int result;
    try {
        result = reader->reader.read(document, static_cast<int32_t>(size), images,
                                     static_cast<int32_t>(imageSize), texts, static_cast<int32_t>(textUnits));
    } catch (const std::bad_alloc&) {
        reader->failure = kNoMemory;
        return ORVEL_PAGE_NO_MEMORY;
    } catch (const std::length_error&) {
        // A write reports the same exception as too large; a read reports it as lack of memory.
        reader->failure = kNoMemory;
        return ORVEL_PAGE_NO_MEMORY;
    }
    if (result == ORVEL_PAGE_OK) reader->reader.describe(*page);
    return result;
}

const char* orvel_page_reader_message(const OrvelPageReader* reader) {
    if (reader == nullptr) return "";
    return reader->failure != nullptr ? reader->failure : reader->reader.message().c_str();
}

// The result is -1 for a null handle and for a failure of the boundary's own, such as a null
// buffer with a length, where no position in the document applies.
int64_t orvel_page_reader_offset(const OrvelPageReader* reader) {
    return reader == nullptr || reader->failure != nullptr ? -1 : reader->reader.offset();
}

int orvel_page_reader_offset_in_images(const OrvelPageReader* reader) {
    return reader != nullptr && reader->failure == nullptr && reader->reader.offsetInImages() ? 1 : 0;
}

OrvelPageWriter* orvel_page_writer_new(void) { return new (std::nothrow) OrvelPageWriter; }

void orvel_page_writer_free(OrvelPageWriter* writer) { delete writer; }

int orvel_page_write(OrvelPageWriter* writer, const OrvelPage* page, OrvelPageDocument* out) {
    return writeGuarded(writer, page, out, [&] { return writer->writer.write(*page); });
}

int orvel_page_reader_channels(const OrvelPageReader* reader, OrvelPageChannels* channels) {
    // The size test comes before any field is written, so a host whose struct is shorter than this
    // one is refused with its memory untouched.
    if (reader == nullptr || channels == nullptr ||
        channels->structSize < static_cast<int64_t>(sizeof(OrvelPageChannels)))
        return ORVEL_PAGE_BAD_ARGUMENT;
    channels->channelCount = 0;
    channels->channels = nullptr;
    // A read refused at the boundary left the arrays of the one before.
    if (reader->failure == nullptr) reader->reader.describeChannels(*channels);
    // This result says that channels was filled in, not that the last read succeeded: after a read
    // that ran out of memory it is still OK, with a count of 0.
    return ORVEL_PAGE_OK;
}

int orvel_page_write_channels(OrvelPageWriter* writer, const OrvelPage* page,
                              const OrvelPageChannels* channels, OrvelPageDocument* out) {
    return writeGuarded(writer, page, out, [&] { return writer->writer.write(*page, channels); });
}

int orvel_page_fit(const double* xy, int64_t pointCount, double resolution, OrvelPageFit* fit) {
    // The negated comparison refuses NaN along with negative values, and isfinite adds infinity; a
    // resolution of 0 is accepted.
    if (fit == nullptr || fit->structSize < static_cast<int64_t>(sizeof(OrvelPageFit)) || pointCount < 0 ||
        (xy == nullptr && pointCount != 0) || !(resolution >= 0) || !std::isfinite(resolution))
        return ORVEL_PAGE_BAD_ARGUMENT;
    orvel::CoordFit m;
    // With no handle to hold a message, the code alone tells what went wrong, and fit is left
    // unwritten unless the points could be fitted.
    switch (orvel::fitPoints(xy, static_cast<size_t>(pointCount), resolution, m, nullptr)) {
        case orvel::FitResult::kOk:
            break;
        case orvel::FitResult::kNotFinite:
            return ORVEL_PAGE_BAD_ARGUMENT;
        case orvel::FitResult::kTooLarge:
            return ORVEL_PAGE_TOO_LARGE;
    }
    reportFit(m, *fit);
    return ORVEL_PAGE_OK;
}

int orvel_page_write_fitted(OrvelPageWriter* writer, const OrvelPage* page, const double* realXY,
                            const OrvelPageChannels* channels, OrvelPageFit* fit, OrvelPageDocument* out) {
    // A null writer skips this check and is refused by writeGuarded below. writeGuarded knows
    // nothing of fit, so this branch sets its own message and zeroes out just as writeGuarded
    // would.
    if (writer != nullptr &&
        (fit == nullptr || fit->structSize < static_cast<int64_t>(sizeof(OrvelPageFit)))) {
        writer->failure = "fit is null or its structSize is below sizeof(OrvelPageFit)";
        if (out != nullptr) *out = OrvelPageDocument{};
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    orvel::CoordFit m;
    int result = writeGuarded(writer, page, out,
                              [&] { return writer->writer.writeFitted(*page, realXY, channels, m); });
    // writeFitted receives m through the lambda's reference, and it is copied out only on success;
    // after a failure fit keeps its old contents.
    if (result == ORVEL_PAGE_OK) reportFit(m, *fit);
    return result;
}

int orvel_page_write_mapped(OrvelPageWriter* writer, const OrvelPage* page, const double* realXY,
                            const OrvelPageChannels* channels, const OrvelPageFit* map,
                            OrvelPageDocument* out) {
    if (writer != nullptr &&
        (map == nullptr || map->structSize < static_cast<int64_t>(sizeof(OrvelPageFit)))) {
        writer->failure = "map is null or its structSize is below sizeof(OrvelPageFit)";
        if (out != nullptr) *out = OrvelPageDocument{};
        return ORVEL_PAGE_BAD_ARGUMENT;
    }
    orvel::CoordFit m;
    // Here map is null only when writer is too, and writeGuarded then refuses the call before m is
    // used. Of the map just these three fields count; its scale and step are not read.
    if (map != nullptr) {
        m.exponent = map->exponent;
        m.tx = map->tx;
        m.ty = map->ty;
    }
    return writeGuarded(writer, page, out,
                        [&] { return writer->writer.writeMapped(*page, realXY, channels, m); });
}

const char* orvel_page_writer_message(const OrvelPageWriter* writer) {
    if (writer == nullptr) return "";
    return writer->failure != nullptr ? writer->failure : writer->writer.message().c_str();
}

}  // extern "C"
