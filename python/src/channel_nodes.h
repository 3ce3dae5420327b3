// The per-point channels of a stroke node (orvel.Channel objects in its
// `channels` dict): made from the channel records of a channel group as the
// reader meets them, and encoded into channel records for the writer.
#ifndef ORVEL_PYTHON_CHANNEL_NODES_H
#define ORVEL_PYTHON_CHANNEL_NODES_H

#include <Python.h>

#include <OrvelChannels.h>

#include <cstdint>
#include <string>
#include <vector>

namespace orvel_python {

// A dict of name -> orvel.Channel (values copied) of the group's records, or
// null with a Python error set.
PyObject* channelsOf(const Orvel::ChannelGroup& group);

// The channel records of a stroke's `channels` (None or empty: none), one
// payload each in the dict's order, for a stroke of pointCount points. False
// with ValueError or TypeError set (the message names the channel).
bool channelPayloads(PyObject* channels, int pointCount, std::vector<std::vector<std::uint8_t>>& out);

}  // namespace orvel_python

#endif
