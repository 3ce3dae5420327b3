/*
 * Gathers channel groups into one column per distinct channel, then lays each column out by
 * stroke. The caller asks fits before add, which appends a group's values and notes their stroke,
 * start and origin. Once the number of strokes is known, resolve turns those notes into offsets
 * and origins and builds the entries describe hands out. The entries point into the columns, so
 * they hold only until channels are added again.
 */
#include "page/page_channels.h"

#include <bit>
#include <cstring>

#include "codec/byte_stream.h"
#include "codec/tags.h"

namespace orvel {

// Kept behind a unique_ptr so that its address is fixed: head views the strings inside it, and
// moving a column could leave those views dangling when columns_ grows.
struct PageChannels::Column {
    std::string name;
    std::string units;
    ChannelHead head;                // name and units viewing the strings above
    FlatArray<uint32_t> values;      // the raw bits of int32 or float values
    FlatArray<int64_t> groupStroke;  // per group: its stroke
    FlatArray<int64_t> groupStart;   // per group: where its values start
    FlatArray<int64_t> groupOrigin;
    FlatArray<int64_t> offsets;  // per stroke, after resolve
    FlatArray<int64_t> origins;

    Column() {
        name.reserve(kMaxChannelName);
        units.reserve(kMaxChannelUnits);
    }
    void take(const ChannelHead& h) {
        name.assign(h.name);
        units.assign(h.units);
        // The copied head still views the record's bytes, so both views are then pointed at the
        // column's own strings. Origin and count belong to a single group and are zeroed.
        head = h;
        head.name = name;
        head.units = units;
        head.origin = 0;
        head.count = 0;
        values.clear();
        groupStroke.clear();
        groupStart.clear();
        groupOrigin.clear();
    }
};

PageChannels::PageChannels() = default;
PageChannels::~PageChannels() = default;

void PageChannels::clear() {
    // Columns stay allocated; take empties one when it is used again.
    used_ = 0;
    described_.clear();
}

int32_t PageChannels::find(const ChannelHead& head) const {
    for (size_t c = 0; c < used_; ++c) {
        if (sameChannel(columns_[c]->head, head)) return static_cast<int32_t>(c);
    }
    return -1;
}

// Counts the channels that have no column yet and changes nothing, so a refused group leaves the
// page as it was. With a limit of 32 and 30 columns in use, a group of 4 with 1 known needs 33 and
// does not fit.
bool PageChannels::fits(const Orvel::ChannelGroup& group) const {
    size_t fresh = 0;
    for (int i = 0; i < group.channelCount(); ++i) {
        if (find(headOf(group.channelAt(i))) < 0) ++fresh;
    }
    return used_ + fresh <= kMaxChannels;
}

void PageChannels::add(size_t s, const Orvel::ChannelGroup& group) {
    for (int i = 0; i < group.channelCount(); ++i) {
        const ChannelRecord& r = group.channelAt(i);
        ChannelHead head = headOf(r);
        int32_t c = find(head);
        if (c < 0) {
            // A column left from an earlier document is reused before a new one is allocated.
            if (used_ == columns_.size()) columns_.push_back(std::make_unique<Column>());
            c = static_cast<int32_t>(used_++);
            columns_[static_cast<size_t>(c)]->take(head);
        }
        Column& col = *columns_[static_cast<size_t>(c)];
        col.groupStroke.push(static_cast<int64_t>(s));
        // Noted before the values are appended, so it is the index of the group's first value.
        col.groupStart.push(static_cast<int64_t>(col.values.size()));
        col.groupOrigin.push(r.origin);
        size_t n = static_cast<size_t>(r.count);
        uint32_t* v = col.values.extend(n);
        if constexpr (std::endian::native == std::endian::little) {
            // An empty group may come with no storage behind v, and memcpy must not be given a
            // null pointer.
            if (n != 0) std::memcpy(v, r.values, 4 * n);
        } else {
            for (size_t k = 0; k < n; ++k) v[k] = loadU32(r.values + 4 * k);
        }
    }
}

void PageChannels::resolve(size_t strokes) {
    for (size_t c = 0; c < used_; ++c) {
        Column& col = *columns_[c];
        col.offsets.clear();
        col.origins.clear();
        int64_t* offsets = col.offsets.extend(strokes + 1);
        int64_t* origins = col.origins.extend(strokes);
        size_t groups = col.groupStroke.size();
        size_t g = 0;
        // Groups lie in stroke order, so one cursor g serves them all. With 3 strokes and one
        // group of 4 values on stroke 1, the offsets become 0, 0, 4, 4.
        for (size_t s = 0; s < strokes; ++s) {
            bool mine = g < groups && col.groupStroke[g] == static_cast<int64_t>(s);
            // A stroke without a group gets the start of the next group, or the total after the
            // last one, which makes its range empty.
            offsets[s] = mine ? col.groupStart[g]
                              : (g < groups ? col.groupStart[g] : static_cast<int64_t>(col.values.size()));
            origins[s] = mine ? col.groupOrigin[g] : 0;
            if (mine) ++g;
        }
        offsets[strokes] = static_cast<int64_t>(col.values.size());
    }
    // Rebuilt each time, since the arrays may have moved as they grew.
    described_.clear();
    OrvelPageChannel* p = described_.extend(used_);
    for (size_t c = 0; c < used_; ++c) {
        const Column& col = *columns_[c];
        p[c].name = col.name.c_str();
        p[c].units = col.units.c_str();
        p[c].kind = col.head.kind;
        p[c].reserved = 0;
        p[c].scale = col.head.scale;
        p[c].values = col.values.data();
        p[c].offsets = col.offsets.data();
        p[c].origins = col.origins.data();
    }
}

void PageChannels::describe(OrvelPageChannels& out) const {
    out.channelCount = static_cast<int64_t>(used_);
    // described_ can keep storage from an earlier page, so having no channels is given as null
    // explicitly.
    out.channels = used_ != 0 ? described_.data() : nullptr;
}

}  // namespace orvel
