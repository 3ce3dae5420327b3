// The whole-tree InkML writer the streaming one replaced, kept for the tests
// to compare with.
#ifndef ORVEL_TESTS_CONVERT_INKML_INKML_TREE_WRITER_H
#define ORVEL_TESTS_CONVERT_INKML_INKML_TREE_WRITER_H

#include <string>

#include "inkml/inkml.h"
#include "items/model.h"

namespace ot::inkml::reference {

std::string treeItemsToInkml(const ItemDoc& items, Report& report);

}  // namespace ot::inkml::reference

#endif
