// How InkML text is parsed: by the reader of a file, and by the writer when
// it parses the XML text an annotation-XML container holds before printing
// it. One rule for whitespace on both sides (a text of whitespace alone is
// kept when it is an element's only child), so that the XML kept as text
// comes back as the same text.
#ifndef ORVEL_CONVERT_INKML_INKML_XML_H
#define ORVEL_CONVERT_INKML_INKML_XML_H

#include <pugixml.hpp>

namespace ot::inkml {

inline constexpr unsigned kXmlParseOptions = pugi::parse_default | pugi::parse_ws_pcdata_single;

}  // namespace ot::inkml

#endif
