#pragma once

// The annotation definition file: an XML document whose element `root`
// holds `group` and `leaf` elements (groups nest), each a node of the tag
// tree with the attributes "name" (required), "index", "threshold",
// "global", "entire_image", "softmax-group", "associated", "dismiss",
// "required", "unassignable", "hidden" and "deprecated". The elements belong
// to the namespace ANNOTATIONS_NAMESPACE; attributes are unqualified. The
// schema is compiled in.

#include <memory>
#include <string>

#include "qor/algorithms/tagging/AnnotationTree.hpp"

struct _xmlSchema;

namespace qor::algorithms::utility {

/// The namespace URI of annotation definition files.
inline constexpr char const* ANNOTATIONS_NAMESPACE = "urn:qor:tessiv:annotations:1";

/// Reads annotation definition files into tag trees. A parser holds only its
/// schema and is used by one thread at a time. Every failure is an
/// exception carrying the path (not the XML library's diagnostics); nothing
/// is logged and no partial tree is returned.
class XmlAnnotationsParser {
 public:
  /// With `validate`, parses the compiled-in schema (initializeSchema).
  explicit XmlAnnotationsParser(bool validate);
  ~XmlAnnotationsParser();
  XmlAnnotationsParser(XmlAnnotationsParser const&) = delete;
  XmlAnnotationsParser& operator=(XmlAnnotationsParser const&) = delete;

  /// std::runtime_error "XmlAnnotationsParser::initializeSchema: bad
  /// allocation xmlSchemaNewMemParserCtxt" without a parser context,
  /// std::invalid_argument "Schema:\n<schema>\nis not valid" when the schema
  /// does not parse.
  void initializeSchema();

  /// The tree of the file at `path`, read as it is. std::runtime_error
  /// "XmlAnnotationsParser::parse: file not found: \"<path>\"" when it
  /// cannot be read, "XmlAnnotationsParser::parse: file is empty:
  /// \"<path>\"" when it holds nothing, then as parse(text, path).
  std::unique_ptr<tagging::AnnotationRoot> parse(std::string const& path) const;

  /// The tree of `text`; `path` only names it in errors: "XmlAnnotationsParser::parse:
  /// File could not be read: <path>" for text that is not well-formed XML,
  /// "XmlAnnotationsParser::parse: File does not validate: <path>" when
  /// validating and the schema refuses it, "parseNodeAttributes: name empty"
  /// for a node without a name, std::stoi's exceptions for an index or
  /// softmax group that is no number (only without validation), and
  /// "<name> has no corresponding node in tree!" for a rule naming a node
  /// that does not exist.
  std::unique_ptr<tagging::AnnotationRoot> parse(std::string const& text,
                                                 std::string const& path) const;

 private:
  bool validate_;
  _xmlSchema* schema_ = nullptr;
};

/// The vocabulary of the file at `path`, read by a validating parser. Every
/// tagger loads its file through it. Throws as XmlAnnotationsParser.
tagging::AnnotationMap loadTagsFromXml(std::string const& path);

}  // namespace qor::algorithms::utility
