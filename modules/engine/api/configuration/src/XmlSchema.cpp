/*
 * Compiles an XSD held in memory and checks documents against it, reporting an Outcome instead of
 * throwing. The text overload parses first, then both overloads go through the one taking a parsed
 * document, which makes a new validation context on each call and only reads schema_.
 */
#include "qor/tessiv/configuration/XmlSchema.hpp"

#include <mutex>
#include <stdexcept>

#include "LibXml.hpp"

namespace qor::tessiv::utility {

void initializeLibXml() {
  static std::once_flag initialized;
  std::call_once(initialized, [] { xmlInitParser(); });
}

XmlSchema::XmlSchema(std::string const& schemaText, std::string const& contextFailure) {
  initializeLibXml();
  libxml::Owner<xmlSchemaParserCtxt> const context(
      xmlSchemaNewMemParserCtxt(schemaText.data(), static_cast<int>(schemaText.size())));
  // The caller supplies this message, so each user of XmlSchema reports a failed parser context in
  // its own words.
  if (context == nullptr) throw std::runtime_error(contextFailure);
  schema_ = xmlSchemaParse(context.get());
  if (schema_ == nullptr) {
    throw std::invalid_argument("Schema:\n" + schemaText + "\nis not valid");
  }
}

XmlSchema::~XmlSchema() { xmlSchemaFree(schema_); }

XmlSchema::Outcome XmlSchema::validate(std::string const& document) const {
  libxml::Owner<xmlDoc> const parsed(xmlReadMemory(
      document.data(), static_cast<int>(document.size()), nullptr, nullptr, libxml::kParseOptions));
  if (parsed == nullptr) return Outcome::NOT_PARSED;
  return validate(parsed.get());
}

XmlSchema::Outcome XmlSchema::validate(xmlDoc* document) const {
  libxml::Owner<xmlSchemaValidCtxt> const context(xmlSchemaNewValidCtxt(schema_));
  if (context == nullptr) return Outcome::NO_CONTEXT;
  // xmlSchemaValidateDoc returns 0 for a valid document, a positive count when there are errors,
  // and -1 on an internal error. The last two both give NOT_VALID.
  return xmlSchemaValidateDoc(context.get(), document) == 0 ? Outcome::VALID : Outcome::NOT_VALID;
}

}  // namespace qor::tessiv::utility
