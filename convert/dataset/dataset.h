// convert/dataset: what every importer of a public handwriting data set shares
// (docs/datasets.md): the drawing as read from a source (its strokes in source
// coordinates, time per point, labels), where bad input is told, the inputs
// read a piece at a time, and the writer that puts each drawing in a
// container of its own, with its coordinate map, its labels as annotations and
// its time as a channel.
#ifndef ORVEL_CONVERT_DATASET_DATASET_H
#define ORVEL_CONVERT_DATASET_DATASET_H

#include "dataset/channel_record.h"
#include "dataset/diagnostics.h"
#include "dataset/drawing.h"
#include "dataset/drawing_items.h"
#include "dataset/drawing_reader.h"
#include "dataset/drawing_writer.h"
#include "dataset/input.h"

#endif
