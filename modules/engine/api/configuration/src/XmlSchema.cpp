#include "qor/tessiv/configuration/XmlSchema.hpp"

#include <mutex>
#include <stdexcept>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

namespace qor::tessiv::utility {

void initializeLibXml() {
  static std::once_flag initialized;
  std::call_once(initialized, [] { xmlInitParser(); });
}

XmlSchema::XmlSchema(std::string const& schemaText, std::string const& contextFailure) {
  initializeLibXml();
  xmlSchemaParserCtxtPtr const context =
      xmlSchemaNewMemParserCtxt(schemaText.data(), static_cast<int>(schemaText.size()));
  if (context == nullptr) throw std::runtime_error(contextFailure);
  schema_ = xmlSchemaParse(context);
  xmlSchemaFreeParserCtxt(context);
  if (schema_ == nullptr) {
    throw std::invalid_argument("Schema:\n" + schemaText + "\nis not valid");
  }
}

XmlSchema::~XmlSchema() { xmlSchemaFree(schema_); }

XmlSchema::Outcome XmlSchema::validate(std::string const& document) const {
  xmlDocPtr const parsed =
      xmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, nullptr,
                    XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NONET);
  if (parsed == nullptr) return Outcome::NOT_PARSED;
  Outcome outcome = Outcome::NO_CONTEXT;
  if (xmlSchemaValidCtxtPtr const context = xmlSchemaNewValidCtxt(schema_)) {
    outcome = xmlSchemaValidateDoc(context, parsed) == 0 ? Outcome::VALID : Outcome::NOT_VALID;
    xmlSchemaFreeValidCtxt(context);
  }
  xmlFreeDoc(parsed);
  return outcome;
}

}  // namespace qor::tessiv::utility
