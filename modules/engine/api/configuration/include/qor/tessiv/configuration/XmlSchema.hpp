#pragma once

#include <string>

// libxml2's schema and document types, declared here so that users need not
// see libxml2.
struct _xmlSchema;
struct _xmlDoc;

namespace qor::tessiv::utility {

// Sets libxml2 up for this process (xmlInitParser) exactly once, however many
// threads call it at the same time; every user of libxml2 in this library
// calls it before its first libxml2 call.
void initializeLibXml();

// An XML Schema compiled from text held in the library, and the validation of
// documents against it. Validation works on a fresh context per call and
// leaves the compiled schema unchanged, so one object may validate on any
// number of threads. Not copyable.
class XmlSchema {
 public:
  // Compiles `schemaText`. Throws std::runtime_error(`contextFailure`) when
  // libxml2 cannot make a parser context, and std::invalid_argument "Schema:\n"
  // + the schema text + "\nis not valid" when the text does not compile.
  XmlSchema(std::string const& schemaText, std::string const& contextFailure);
  ~XmlSchema();
  XmlSchema(XmlSchema const&) = delete;
  XmlSchema& operator=(XmlSchema const&) = delete;

  enum class Outcome {
    VALID,
    // libxml2 cannot read `document` as XML.
    NOT_PARSED,
    // libxml2 cannot make a validation context.
    NO_CONTEXT,
    // The document breaks a rule of the schema.
    NOT_VALID,
  };

  // Parses `document` in memory (no base URL, no encoding override, blank
  // text nodes dropped, CDATA merged into text, no network access) and
  // validates it. libxml2 reports the details of a failure on its default
  // error output.
  Outcome validate(std::string const& document) const;

  // Validates a document that the caller parsed and still owns; never
  // NOT_PARSED. The document is not changed.
  Outcome validate(_xmlDoc* document) const;

 private:
  _xmlSchema* schema_ = nullptr;
};

}  // namespace qor::tessiv::utility
