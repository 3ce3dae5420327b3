// The bulk page writer: flat arrays and offsets in, a document out, with the
// bytes a new serializer gives for the calls OrvelPage.h names. Everything
// is encoded in place into one buffer: each container's record opens with
// room for a two-byte size, moved only when its size takes another length;
// the local section starts far enough in for the header and the global
// section, which go right in front of it at the end. The global tables are
// the library's own (so entries are found, added and written as a
// serializer's are).
#ifndef ORVEL_PAGE_PAGE_WRITER_H
#define ORVEL_PAGE_PAGE_WRITER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OrvelPage.h"
#include "codec/byte_array.h"
#include "fit/coord_fit.h"
#include "page/channel_records_out.h"
#include "page/flat_array.h"
#include "strokes/stroke_codec.h"
#include "tables/global_tables.h"

namespace orvel {

class PageWriter {
public:
    PageWriter();
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Writes the page, each stroke with channels inside its channel group;
    // an ORVEL_PAGE_ result. After an error the document is empty.
    int write(const OrvelPage& page, const OrvelPageChannels* channels = nullptr);
    // The same with real coordinates (pointCount pairs, in place of
    // page.points): fitted, quantised to the nearest code, the map recorded
    // as the body's transform (after the body's own). `fit` gets the map.
    int writeFitted(const OrvelPage& page, const double* realXY, const OrvelPageChannels* channels,
                    CoordFit& fit);
    // The same with a map given (orvel_page_fit with a resolution, say);
    // refused when a point lies outside it.
    int writeMapped(const OrvelPage& page, const double* realXY, const OrvelPageChannels* channels,
                    const CoordFit& map);
    void describe(OrvelPageDocument& out) const;
    const std::string& message() const { return message_; }

private:
    // Refuses what the document would not give back; false with the message.
    bool check(const OrvelPage& page);
    bool refuse(const std::string& why);
    int writeReal(const OrvelPage& page, const double* realXY, const OrvelPageChannels* channels,
                  const CoordFit* given, CoordFit& fit);
    // Whether the map can be recorded and holds every point; false with the message.
    bool checkMap(const CoordFit& map, const double* realXY, size_t n);
    bool writeStrokes(const OrvelPage& page);
    // Opens the next container (numbers go up), closing what it is not inside.
    bool openNext(const OrvelPage& page);
    void closeTop(const OrvelPage& page);
    // Puts the size of the record opened at `start` (its tag and two bytes of
    // room) in front of its payload; drops the record when it is empty.
    void finishRecord(size_t start);
    // Room for n more bytes (and the encoders' slack) at the end of out_.
    void room(size_t n);
    void writeTransform(const float* six);
    void writeStroke(uint8_t tag, const float* xy, uint32_t n, const float* z, uint32_t m,
                     const uint8_t* verbs, uint32_t v);
    // The global section and the header in front of the local one; false when too large.
    bool assemble();

    struct Open {
        int32_t container;
        size_t start;  // where its record starts in out_
    };

    std::unique_ptr<GlobalTables> tables_;
    // The attribute values the serializer's attribute record keeps from one
    // container to the next (a value not given keeps the earlier one).
    DrawAttribEntry own_{0, 0, 0, 0};
    ByteArray out_;     // room for the header and the global section, then the local section
    size_t front_ = 0;  // where the local section starts in out_
    size_t start_ = 0;  // where the document starts in out_ (after a write)
    ByteArray global_;
    FlatArray<Open> stack_;     // open containers, the body first
    FlatArray<uint8_t> state_;  // per container: 0 not yet opened, 1 open, 2 closed
    int32_t nextToOpen_ = 0;
    uint32_t strokeRecords_ = 0;  // tracks and outlines
    const StrokeCodec* codec_ = nullptr;
    ChannelRecordsOut channels_;
    // A fitted write's points and transforms.
    FlatArray<float> fittedPoints_;
    FlatArray<float> fittedTransforms_;
    FlatArray<int32_t> fittedContainerTransform_;
    std::string message_;
};

}  // namespace orvel

#endif
