/* OrvelPage: a whole page of ink as flat arrays, in one call each way.
 *
 * Beside the pull parser and the serializer of Orvel.h, for hosts that want
 * every stroke of a document at once (numeric code, Python, WebAssembly,
 * other languages' FFI): the reader takes a document and its two side pools
 * and fills flat arrays of all points, pressure values and verbs, with the
 * offsets of each stroke into them, its tag, its container, the draw
 * attributes and the transform it is under; the writer takes the same
 * arrays and gives back the document and its pools.
 *
 * A plain C interface: the same for every compiler (MinGW and Microsoft
 * hosts of Orvel.dll alike, liborvel.so, the WebAssembly build), with no
 * C++ type, exception or virtual call crossing it. It compiles as C89 and as
 * C++; Orvel.h and its ABI are unchanged by it.
 *
 * What a read gives. The strokes are the records the pull parser reports as
 * strokes, in document order: a track (tag 84, points and pressure), an
 * outline (tag 83, points and verbs) or a bare points record (tag 50 or 67).
 * Containers are numbered in the order they open; the document body is
 * container 0 (tag 85, parent -1). A container's own transform is the first
 * transform record among its records (those inside a shape count as its
 * own); the transform a stroke is under is its container's own, applied
 * first, then the one of the container around it, and so on up to the body
 * (as nested SVG groups apply theirs). A container with no transform around
 * it gets its record's six values as they are; in a composition a zero
 * coefficient drops its term, so that an inf or NaN in a record makes NaN
 * only in the entries that depend on it. A
 * container's own draw attributes are those of its attribute records, a
 * later value replacing an earlier one; a value a container does not give
 * is kept from the container around it. (The reading of `orvel svg` and of
 * Python's Document.strokes().)
 *
 * Buffers. Everything a reader or writer hands out belongs to it: valid
 * until the next call of orvel_page_read / orvel_page_write on the same
 * handle, or until the handle is freed. Handles keep their buffers grown
 * from one call to the next, so a warm handle allocates nothing per
 * document. Memory the host gives is only read, during the call. One thread
 * at a time per handle; handles are independent of each other.
 *
 * Failure. Every function returns ORVEL_PAGE_OK or an error code, never
 * throws and never prints. After an error, orvel_page_*_message gives the
 * reason (for a damaged document, the library's own line, as the pull
 * parser would print it) and orvel_page_reader_offset where the read
 * stopped.
 */
#ifndef ORVEL_PAGE_H
#define ORVEL_PAGE_H

#include <stddef.h>

#if defined(_MSC_VER) && _MSC_VER < 1600
typedef signed __int32 int32_t;
typedef signed __int64 int64_t;
typedef unsigned __int8 uint8_t;
typedef unsigned __int16 uint16_t;
#else
#include <stdint.h>
#endif

#if defined(_WIN32)
#if defined(ORVEL_BUILDING)
#define ORVEL_PAGE_API __declspec(dllexport)
#elif defined(ORVEL_STATIC)
#define ORVEL_PAGE_API
#else
#define ORVEL_PAGE_API __declspec(dllimport)
#endif
#else
#define ORVEL_PAGE_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results. */
#define ORVEL_PAGE_OK 0
/* The document or a pool is damaged: message and offset say where. */
#define ORVEL_PAGE_DAMAGED 1
/* An argument is wrong (a null handle or array, a negative size, offsets
 * that are not a run from 0 to the count, a tag or container the writer
 * cannot write as given): the message names it. */
#define ORVEL_PAGE_BAD_ARGUMENT 2
/* Memory ran out; the handle stays usable. */
#define ORVEL_PAGE_NO_MEMORY 3
/* The document would be larger than 2 GiB - 1 bytes, the most the format's
 * readers take. */
#define ORVEL_PAGE_TOO_LARGE 4

/* Bits of the draw-attribute flags. */
#define ORVEL_PAGE_HAS_INT 1      /* the integer attribute (colour 0xRRGGBB, transparency in bits 24 to 31) */
#define ORVEL_PAGE_HAS_FRACTION 2 /* the fractional attribute (a width, 0 to 255.99609375) */

/* A page as flat arrays. The reader fills every field; the writer reads the
 * fields marked "in". Counts come first, then the arrays (so that the layout
 * is the same for every compiler of a platform).
 *
 * Stroke i's points are points[2k], points[2k+1] for k from pointOffsets[i]
 * to pointOffsets[i+1] - 1 (x, y interleaved, 1/16 units from 0 to
 * 4095.9375); its pressure values pressure[pressureOffsets[i] ...
 * pressureOffsets[i+1] - 1] (tracks only, 1/256 units from 0 to
 * 0.99609375); its verbs verbs[verbOffsets[i] ... verbOffsets[i+1] - 1]
 * (outlines only). Each offsets array has strokeCount + 1 entries, starts at
 * 0 and ends at its count. */
typedef struct OrvelPage {
    int64_t strokeCount;    /* in */
    int64_t pointCount;     /* in: points (points holds twice as many floats) */
    int64_t pressureCount;  /* in */
    int64_t verbCount;      /* in */
    int64_t containerCount; /* in: at least 1 (the body) */
    int64_t transformCount; /* in: entries of transformOwn */

    const float* points;            /* in */
    const float* pressure;          /* in */
    const uint8_t* verbs;           /* in */
    const int64_t* pointOffsets;    /* in */
    const int64_t* pressureOffsets; /* in */
    const int64_t* verbOffsets;     /* in */
    const uint8_t* tags;            /* in: per stroke 84, 83, 50 or 67 */
    const int32_t* strokeContainer; /* in: per stroke, its container */

    /* Per stroke, the draw attributes it is under (0 where the flag is clear)
     * and the transform (an entry of transformMatrix, -1 for none). */
    const uint8_t* attributeFlags;
    const int32_t* attributeInt;
    const float* attributeFraction;
    const int32_t* strokeTransform;

    /* Per container: its tag (in), the container around it (in; -1 for the
     * body), the entry of its own transform (in; -1 for none) and its own
     * draw attributes (in; the body has none). */
    const int32_t* containerTag;
    const int32_t* containerParent;
    const int32_t* containerTransform;
    const uint8_t* containerAttributeFlags;
    const int32_t* containerAttributeInt;
    const float* containerAttributeFraction;

    /* Per transform entry: the six values of its record, a b c d e f with
     * x' = a x + b y + c, y' = d x + e y + f (in), and the transform the
     * strokes under it get: the record's applied first, then those of the
     * containers around it, innermost first (6 doubles each). */
    const float* transformOwn;
    const double* transformMatrix;
} OrvelPage;

/* ---- Reading ---- */

typedef struct OrvelPageReader OrvelPageReader;

/* A reader, or null when memory runs out. */
ORVEL_PAGE_API OrvelPageReader* orvel_page_reader_new(void);
/* Frees the reader and everything it handed out. Null is ignored. */
ORVEL_PAGE_API void orvel_page_reader_free(OrvelPageReader* reader);

/* Reads the document (`size` bytes) and its image pool (bytes) and text
 * pool (16-bit units); a pool may be null with size 0. On ORVEL_PAGE_OK,
 * *page points into the reader's buffers (see Buffers); on an error *page
 * is an empty page. */
ORVEL_PAGE_API int orvel_page_read(OrvelPageReader* reader, const uint8_t* document, int64_t size,
                                   const uint8_t* images, int64_t imageSize, const uint16_t* texts,
                                   int64_t textUnits, OrvelPage* page);

/* After an error: the reason, a terminated line without its line end ("" after
 * success), valid until the reader's next call. */
ORVEL_PAGE_API const char* orvel_page_reader_message(const OrvelPageReader* reader);
/* After ORVEL_PAGE_DAMAGED: the byte offset where the read stopped, at or
 * after the tag byte of the damaged record (the byte itself for a tag
 * without a record kind, and for a record read whole but refused for the
 * table entry or pool range it names, as `orvel check` places it), in the
 * document or, when
 * orvel_page_reader_offset_in_images gives 1, in the image pool (records
 * reached through proxies lie there); -1 when not known or after success. */
ORVEL_PAGE_API int64_t orvel_page_reader_offset(const OrvelPageReader* reader);
ORVEL_PAGE_API int orvel_page_reader_offset_in_images(const OrvelPageReader* reader);

/* ---- Writing ---- */

typedef struct OrvelPageWriter OrvelPageWriter;

/* A writer, or null when memory runs out. */
ORVEL_PAGE_API OrvelPageWriter* orvel_page_writer_new(void);
ORVEL_PAGE_API void orvel_page_writer_free(OrvelPageWriter* writer);

/* What a write gives: the document, its image pool and its text pool (in
 * 16-bit units), in the writer's buffers (see Buffers). */
typedef struct OrvelPageDocument {
    int64_t size;
    int64_t imageSize;
    int64_t textUnits;
    const uint8_t* data;
    const uint8_t* images;
    const uint16_t* texts;
} OrvelPageDocument;

/* Writes the page's "in" fields as one document: the same bytes as a new
 * serializer gives for these calls. startDocument; the body's transform, if
 * it has one (writeBytes(49, its six values and 0, 0, 1)); then the strokes
 * in order, each inside its container: a container opens (startTag of its
 * tag, then its transform) before the first stroke of a higher-numbered
 * container, after the containers numbered before it; it closes (its draw
 * attributes with writeInt(82) and writeFloat(81), then endTag) when a
 * stroke outside it comes, or at the end. A track is writePathData(84), an
 * outline writePathData(83), bare points writeBytes(50 or 67); endDocument.
 *
 * Refused (ORVEL_PAGE_BAD_ARGUMENT), since the document would not give
 * them back: a track without points or pressure, an outline without points
 * or verbs or at the top level, bare points without points, verbs given to a
 * track or pressure to an outline or bare points, a container tag that is
 * not a plain container's (10-47, 57-61, 71, 86-95), draw attributes of the
 * body, a container whose parent is not numbered before it, and strokes that
 * come back to a container already closed. */
ORVEL_PAGE_API int orvel_page_write(OrvelPageWriter* writer, const OrvelPage* page, OrvelPageDocument* out);
/* After an error: the reason, as orvel_page_reader_message. */
ORVEL_PAGE_API const char* orvel_page_writer_message(const OrvelPageWriter* writer);

/* ---- Channels ----
 *
 * Per-point channels beyond x, y and pressure (time T, tilt OTx/OTy,
 * azimuth OA, elevation OE, width W, rotation OR, buttons B1..., any named
 * channel), an Orvel convention on top of the format (docs/format.md,
 * "Channels"; OrvelChannels.h reads them through the pull parser). A stroke
 * with channels is written inside a channel group: a container of tag 92
 * holding the stroke's records and then one channel record (a byte array of
 * tag 224) per channel. A group is not a container of the page: its
 * stroke's container is the group's parent, so that a read followed by a
 * write gives back the same bytes. A container 92 of any other shape, and a
 * channel record that does not decode, are read as the format reads them
 * (an ordinary container; a byte array, which the page does not hold). */

#define ORVEL_CHANNEL_INT32 1
#define ORVEL_CHANNEL_FLOAT32 2

/* The most channels of one page (distinct name, kind, units and scale), and
 * the most channel records of one group: a group beyond either is read as
 * an ordinary container. */
#define ORVEL_PAGE_MAX_CHANNELS 32

/* One channel of a page: a value means (origin + raw) x scale in `units`
 * (for float32, origin 0: raw x scale). Time is channel "T", int32, units
 * "s", scale the tick in seconds, origin the stroke's start in ticks. */
typedef struct OrvelPageChannel {
    const char* name;       /* UTF-8, NUL-terminated, 1 to 63 bytes */
    const char* units;      /* UTF-8, NUL-terminated, "" for none, at most 31 bytes */
    int32_t kind;           /* ORVEL_CHANNEL_INT32 or ORVEL_CHANNEL_FLOAT32 */
    int32_t reserved;       /* 0 */
    double scale;           /* finite and > 0 */
    const void* values;     /* int32_t or float, per point, strokes in order */
    const int64_t* offsets; /* strokeCount + 1: stroke i's values are values[offsets[i] ..
                               offsets[i+1] - 1], empty for a stroke without the channel,
                               else its point count */
    const int64_t* origins; /* per stroke (0 where it has none; the writer takes null for all 0) */
} OrvelPageChannel;

typedef struct OrvelPageChannels {
    int64_t structSize; /* sizeof(OrvelPageChannels), set by the caller */
    int64_t channelCount;
    const OrvelPageChannel* channels;
} OrvelPageChannels;

/* After a successful orvel_page_read: the page's channels, one entry per
 * distinct (name, kind, units, scale), in the order first met (offsets and
 * origins for every stroke of the page). Valid as the page is. A page
 * without channels gives channelCount 0. ORVEL_PAGE_BAD_ARGUMENT for a null
 * argument or a structSize below sizeof(OrvelPageChannels). */
ORVEL_PAGE_API int orvel_page_reader_channels(const OrvelPageReader* reader, OrvelPageChannels* channels);

/* orvel_page_write, plus the channels (null or channelCount 0: the same
 * bytes as orvel_page_write): each stroke with a value range in some
 * channel is written as a channel group, its channel records in the order
 * of `channels` (so a document whose groups order their records otherwise
 * reads back as the same arrays, and writes back in that one order). Refused (ORVEL_PAGE_BAD_ARGUMENT, the
 * message names the channel): more than ORVEL_PAGE_MAX_CHANNELS channels, a name or units that is not UTF-8
 * of its length, an unknown kind, a scale that is not finite and > 0, a float32 channel with an origin other
 * than 0, offsets that are not a run from 0 going up, a range that is neither empty nor the stroke's point
 * count, two channels of one name on one stroke, values null with a range. */
ORVEL_PAGE_API int orvel_page_write_channels(OrvelPageWriter* writer, const OrvelPage* page,
                                             const OrvelPageChannels* channels, OrvelPageDocument* out);

/* ---- Coordinate fit ----
 *
 * Real coordinates (pixels, device units, 0 to 1, anything finite) into the
 * document's points of 1/16 from 0 to 4095.9375: source = scale * point +
 * (tx, ty), scale a power of two, tx and ty exact floats (the map that
 * `orvel from-inkml` chooses). */
typedef struct OrvelPageFit {
    int64_t structSize; /* sizeof(OrvelPageFit), set by the caller */
    int32_t exponent;   /* k: one code step of a point is 2^(k-4) source units */
    int32_t reserved;
    double scale;  /* 2^k */
    double tx, ty; /* source = scale * point + (tx, ty) */
    double step;   /* 2^(k-4): every point comes back within step / 2 */
} OrvelPageFit;

/* The finest map that holds every (x, y) of `xy` (pointCount pairs of
 * doubles; NaN and infinities refused with ORVEL_PAGE_BAD_ARGUMENT);
 * `resolution` > 0 (the source's own step, where known; 0 for none) lets the
 * map be coarser than needed only up to a step of that resolution. No
 * points: the identity (exponent 0, tx = ty = 0). ORVEL_PAGE_TOO_LARGE when
 * the ink spans more than a transform of 32-bit floats holds. */
ORVEL_PAGE_API int orvel_page_fit(const double* xy, int64_t pointCount, double resolution, OrvelPageFit* fit);

/* orvel_page_write_channels of the page with real coordinates: `realXY`
 * (page->pointCount pairs of doubles, in place of page->points, which is not
 * read) is fitted (orvel_page_fit, no resolution), quantised to the nearest
 * code and written; the map becomes the body's transform, after the body's
 * own transform where the page gives one (that composition rounded to
 * floats). *fit (its structSize set by the caller) reports the map. Refused
 * besides what orvel_page_write_channels refuses: a container other than the
 * body with a transform of its own (the map is the body's, and would come
 * after it); ORVEL_PAGE_TOO_LARGE for ink that no map holds (see
 * orvel_page_fit). Widths and the other channels are written as given. */
ORVEL_PAGE_API int orvel_page_write_fitted(OrvelPageWriter* writer, const OrvelPage* page,
                                           const double* realXY, const OrvelPageChannels* channels,
                                           OrvelPageFit* fit, OrvelPageDocument* out);

/* orvel_page_write_fitted with the map given instead of fitted (from
 * orvel_page_fit with the source's resolution, or one map kept for several
 * pages): its exponent, tx and ty are used (scale and step follow from the
 * exponent). Refused (ORVEL_PAGE_BAD_ARGUMENT): an exponent the fit would
 * not give (below -30 or above 127), tx or ty no exact float, a point
 * outside the map's codes (or not finite). */
ORVEL_PAGE_API int orvel_page_write_mapped(OrvelPageWriter* writer, const OrvelPage* page,
                                           const double* realXY, const OrvelPageChannels* channels,
                                           const OrvelPageFit* map, OrvelPageDocument* out);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_PAGE_H */
