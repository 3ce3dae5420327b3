// The bulk page writer: flat arrays and offsets in, a document out, with the
// bytes a new serializer gives for the calls OrvelPage.h names. The records
// are encoded straight into one buffer per open container; the global
// tables are the library's own (so entries are found, added and written as
// a serializer's are).
#ifndef ORVEL_PAGE_PAGE_WRITER_H
#define ORVEL_PAGE_PAGE_WRITER_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OrvelPage.h"
#include "codec/byte_array.h"
#include "page/flat_array.h"
#include "tables/global_tables.h"

namespace orvel {

class PageWriter {
public:
    PageWriter();
    ~PageWriter();
    PageWriter(const PageWriter&) = delete;
    PageWriter& operator=(const PageWriter&) = delete;

    // Writes the page; an ORVEL_PAGE_ result. After an error the document is empty.
    int write(const OrvelPage& page);
    void describe(OrvelPageDocument& out) const;
    const std::string& message() const { return message_; }

private:
    // Refuses what the document would not give back; false with the message.
    bool check(const OrvelPage& page);
    bool refuse(const std::string& why);
    bool writeStrokes(const OrvelPage& page);
    // Opens the next container (numbers go up), closing what it is not inside.
    bool openNext(const OrvelPage& page);
    void closeTop(const OrvelPage& page);
    ByteArray& level(size_t depth);
    void writeTransform(ByteArray& out, const float* six);
    void writeStroke(const OrvelPage& page, size_t s, ByteArray& out);
    // The global section and the header in front of the local one; false when too large.
    bool assemble();

    std::unique_ptr<GlobalTables> tables_;
    // The attribute values the serializer's attribute record keeps from one
    // container to the next (a value not given keeps the earlier one).
    DrawAttribEntry own_{0, 0, 0, 0};
    std::vector<std::unique_ptr<ByteArray>>
        levels_;       // levels_[d]: the payload open at depth d (0: the local section)
    ByteArray shape_;  // an outline's shape payload
    ByteArray global_;
    ByteArray document_;
    FlatArray<int32_t> stack_;  // open containers, the body first
    FlatArray<uint8_t> state_;  // per container: 0 not yet opened, 1 open, 2 closed
    int32_t nextToOpen_ = 0;
    std::string message_;
};

}  // namespace orvel

#endif
