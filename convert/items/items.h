// convert/items: the content of the JSON form and of every converter, a tree
// of serializer calls (model.h); the items streamed from a walk of the
// records (item_stream.h); to-json's self-check in pieces (piecewise_check.h).
#ifndef ORVEL_CONVERT_ITEMS_ITEMS_H
#define ORVEL_CONVERT_ITEMS_ITEMS_H

#include "items/item_stream.h"
#include "items/model.h"
#include "items/piecewise_check.h"

#endif
