// The JSON form of a document (docs/json.md): text to items and back.
#ifndef ORVEL_CONVERT_JSON_JSON_FORM_H
#define ORVEL_CONVERT_JSON_JSON_FORM_H

#include <string>

#include "items/items.h"

namespace ot {

std::string itemsToJson(const ItemDoc& doc);

// Parses and checks the JSON text. On failure err names the JSON path
// ("/body/3/points/2: expected a number") or the syntax error's position.
bool jsonToItems(const std::string& text, ItemDoc& doc, std::string& err);

}  // namespace ot

#endif
