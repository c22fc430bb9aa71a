#pragma once

// Owners of libxml2's objects, so that each is freed on every return of the
// code that made it, and the options with which every XML file of the
// configuration is parsed.

#include <memory>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace qor::tessiv::utility::libxml {

// Blank text nodes dropped, CDATA merged into text, no network access.
inline constexpr int kParseOptions = XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NONET;

struct Free {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
  void operator()(xmlSchemaParserCtxt* context) const { xmlSchemaFreeParserCtxt(context); }
  void operator()(xmlSchema* schema) const { xmlSchemaFree(schema); }
  void operator()(xmlSchemaValidCtxt* context) const { xmlSchemaFreeValidCtxt(context); }
  void operator()(xmlChar* text) const { xmlFree(text); }
};

// Owns one libxml2 object (null owns nothing).
template <class T>
using Owner = std::unique_ptr<T, Free>;

}  // namespace qor::tessiv::utility::libxml
