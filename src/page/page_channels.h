// The channels of a page as a reader gives them (OrvelPageChannels): one
// column per distinct name, kind, units and scale, in the order first met,
// filled group by group and kept grown from one document to the next.
#ifndef ORVEL_PAGE_PAGE_CHANNELS_H
#define ORVEL_PAGE_PAGE_CHANNELS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "OrvelPage.h"
#include "channels/channel_record.h"
#include "page/flat_array.h"

namespace orvel {

class PageChannels {
public:
    PageChannels();
    ~PageChannels();
    PageChannels(const PageChannels&) = delete;
    PageChannels& operator=(const PageChannels&) = delete;

    void clear();
    // Whether the group's channels fit in the page (at most kMaxChannels
    // distinct ones in all).
    bool fits(const Orvel::ChannelGroup& group) const;
    // Adds the group's channels as those of stroke s (strokes come in order).
    void add(size_t s, const Orvel::ChannelGroup& group);
    // Offsets and origins for every one of the page's strokes, and the entries
    // describe() hands out.
    void resolve(size_t strokes);
    void describe(OrvelPageChannels& out) const;
    size_t count() const { return used_; }

private:
    struct Column;
    // The column of the head, or -1.
    int32_t find(const ChannelHead& head) const;

    std::vector<std::unique_ptr<Column>> columns_;  // the first used_ are the page's
    size_t used_ = 0;
    FlatArray<OrvelPageChannel> described_;
};

}  // namespace orvel

#endif
