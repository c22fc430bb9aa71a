/*
 * Turns a vocabulary XML file into a tree of annotation groups and leaves. The file is read whole,
 * parsed by libxml2 from memory and, when the parser validates, checked against the embedded
 * schema. Then the group and leaf elements under the root element are read recursively into nodes
 * with their attributes. Each top-level node is finally checked against the finished root. A
 * parser owns its compiled schema and frees it when destroyed. loadTagsFromXml builds one
 * validating parser per call and wraps the result in an AnnotationMap.
 */
#include "qor/algorithms/utility/XmlAnnotationsParser.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <vector>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include "qor/independent/ClassicNumbers.hpp"

namespace qor::algorithms::utility {

namespace {

using tagging::AnnotationGroup;
using tagging::AnnotationLeaf;
using tagging::AnnotationNode;
using tagging::AnnotationRoot;

// clang-format off
constexpr char const* SCHEMA = R"(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
           xmlns:a="urn:qor:tessiv:annotations:1"
           targetNamespace="urn:qor:tessiv:annotations:1"
           elementFormDefault="qualified">
  <xs:simpleType name="NameList">
    <xs:annotation><xs:documentation>Names of other nodes, separated by white space.</xs:documentation></xs:annotation>
    <xs:list itemType="xs:string"/>
  </xs:simpleType>
  <xs:simpleType name="EmptyString">
    <xs:annotation><xs:documentation>A text of no characters.</xs:documentation></xs:annotation>
    <xs:restriction base="xs:string"><xs:length value="0"/></xs:restriction>
  </xs:simpleType>
  <xs:attributeGroup name="NodeAttributes">
    <xs:attribute name="name" type="xs:string" use="required">
      <xs:annotation><xs:documentation>The tag name. Several names may be separated by white space; "%20" stands for a space inside a name.</xs:documentation></xs:annotation>
    </xs:attribute>
    <xs:attribute name="index" type="xs:nonNegativeInteger">
      <xs:annotation><xs:documentation>The number by which the tagger's scores address the node; required for every node the tagger scores.</xs:documentation></xs:annotation>
    </xs:attribute>
    <xs:attribute name="threshold" type="xs:float">
      <xs:annotation><xs:documentation>A value the tagger may use, for example the score or share a tag needs.</xs:documentation></xs:annotation>
    </xs:attribute>
    <xs:attribute name="global" type="xs:boolean">
      <xs:annotation><xs:documentation>Scene content rather than object content.</xs:documentation></xs:annotation>
    </xs:attribute>
    <xs:attribute name="entire_image" type="xs:boolean">
      <xs:annotation><xs:documentation>Found in a region but assigned to the entire image.</xs:documentation></xs:annotation>
    </xs:attribute>
    <xs:attribute name="softmax-group" type="xs:integer">
      <xs:annotation><xs:documentation>Nodes of one group compete: only one of them is assigned.</xs:documentation></xs:annotation>
    </xs:attribute>
    <xs:attribute name="associated" type="a:NameList">
      <xs:annotation><xs:documentation>Nodes this node is associated with.</xs:documentation></xs:annotation>
    </xs:attribute>
    <xs:attribute name="dismiss" type="a:NameList">
      <xs:annotation><xs:documentation>Nodes the tagger dismisses when this node is found.</xs:documentation></xs:annotation>
    </xs:attribute>
    <xs:attribute name="required" type="a:NameList">
      <xs:annotation><xs:documentation>Nodes that must be found as well.</xs:documentation></xs:annotation>
    </xs:attribute>
    <xs:attribute name="unassignable" type="xs:boolean">
      <xs:annotation><xs:documentation>Never assigned; absent means assignable.</xs:documentation></xs:annotation>
    </xs:attribute>
    <xs:attribute name="hidden" type="xs:boolean">
      <xs:annotation><xs:documentation>Not shown in the user interface.</xs:documentation></xs:annotation>
    </xs:attribute>
    <xs:attribute name="deprecated" type="xs:boolean">
      <xs:annotation><xs:documentation>No longer assigned, but still valid, for example for the annotations of an older tagger.</xs:documentation></xs:annotation>
    </xs:attribute>
  </xs:attributeGroup>
  <xs:complexType name="Leaf">
    <xs:annotation><xs:documentation>A node without children.</xs:documentation></xs:annotation>
    <xs:attributeGroup ref="a:NodeAttributes"/>
  </xs:complexType>
  <xs:complexType name="Group">
    <xs:annotation><xs:documentation>A node with one or more children.</xs:documentation></xs:annotation>
    <xs:choice minOccurs="1" maxOccurs="unbounded">
      <xs:element name="group" type="a:Group"/>
      <xs:element name="leaf" type="a:Leaf"/>
    </xs:choice>
    <xs:attributeGroup ref="a:NodeAttributes"/>
  </xs:complexType>
  <xs:complexType name="Root">
    <xs:annotation><xs:documentation>The nodes of the tree.</xs:documentation></xs:annotation>
    <xs:choice minOccurs="1" maxOccurs="unbounded">
      <xs:element name="group" type="a:Group"/>
      <xs:element name="leaf" type="a:Leaf"/>
    </xs:choice>
  </xs:complexType>
  <xs:element name="root" type="a:Root"/>
</xs:schema>
)";

// These are local names: elements and attributes are matched without regard to their namespace.
constexpr char const* ELEMENT_GROUP           = "group";
constexpr char const* ELEMENT_LEAF            = "leaf";
constexpr char const* ATTRIBUTE_NAME          = "name";
constexpr char const* ATTRIBUTE_INDEX         = "index";
constexpr char const* ATTRIBUTE_THRESHOLD     = "threshold";
constexpr char const* ATTRIBUTE_GLOBAL        = "global";
constexpr char const* ATTRIBUTE_ENTIRE_IMAGE  = "entire_image";
constexpr char const* ATTRIBUTE_SOFTMAX_GROUP = "softmax-group";
constexpr char const* ATTRIBUTE_ASSOCIATED    = "associated";
constexpr char const* ATTRIBUTE_DISMISS       = "dismiss";
constexpr char const* ATTRIBUTE_REQUIRED      = "required";
constexpr char const* ATTRIBUTE_UNASSIGNABLE  = "unassignable";
constexpr char const* ATTRIBUTE_DEPRECATED    = "deprecated";
// clang-format on

// The XML library's reports would go to the standard error stream of the
// process that loads the tagger; our exceptions say what failed.
void _quiet(void* /*context*/, xmlErrorPtr /*error*/) {}

// An absent attribute gives nullopt, which differs from one present with empty text. libxml's copy
// is freed once it has been copied into the string.
std::optional<std::string> _attribute(xmlNode const* element, char const* name) {
  xmlChar* value = xmlGetNoNsProp(element, reinterpret_cast<xmlChar const*>(name));
  if (value == nullptr) return std::nullopt;
  std::string text(reinterpret_cast<char const*>(value));
  xmlFree(value);
  return text;
}

// Only the exact text "true" counts. Any other value, including "1", and an absent attribute both
// give false.
bool _isTrue(std::optional<std::string> const& value) { return value && *value == "true"; }

// Every piece between spaces, empty ones included; nothing for an empty text.
std::vector<std::string> _splitEveryPiece(std::string const& text) {
  // Only the space character separates pieces, not tabs or line breaks. For example, "a  b" gives
  // "a", "", "b", and "a " gives "a", "".
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  std::size_t start = 0;
  for (std::size_t space = text.find(' '); space != std::string::npos;
       space = text.find(' ', start)) {
    pieces.push_back(text.substr(start, space - start));
    start = space + 1;
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// As _splitEveryPiece, but empty pieces before the last one are dropped.
std::vector<std::string> _splitDroppingEmpty(std::string const& text) {
  // For example, "a  b " splits into "a", "", "b", "" and keeps "a", "b", "": the last piece stays
  // even when it is empty.
  std::vector<std::string> pieces = _splitEveryPiece(text);
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (!pieces[i].empty() || i + 1 == pieces.size()) kept.push_back(std::move(pieces[i]));
  }
  return kept;
}

void _parseNodeAttributes(xmlNode const* element, AnnotationNode& node) {
  auto const name = _attribute(element, ATTRIBUTE_NAME);
  // The schema makes name required, but this check also covers parsers that do not validate.
  if (!name) throw std::runtime_error("parseNodeAttributes: name empty");
  node.name = *name;
  if (auto const index = _attribute(element, ATTRIBUTE_INDEX)) {
    // std::stoi throws on text that does not start with a number or that lies out of int range,
    // and it ignores trailing characters.
    node.index = std::stoi(*index);
    node.hasIndex = true;
  }
  if (auto const threshold = _attribute(element, ATTRIBUTE_THRESHOLD)) {
    node.threshold = independent::strtof(threshold->c_str(), /*localeIndependent=*/true);
    node.hasThreshold = true;
  }
  node.global = _isTrue(_attribute(element, ATTRIBUTE_GLOBAL));
  node.entireImage = _isTrue(_attribute(element, ATTRIBUTE_ENTIRE_IMAGE));
  if (auto const group = _attribute(element, ATTRIBUTE_SOFTMAX_GROUP)) {
    node.softmaxGroup = std::stoi(*group);
    node.hasSoftmaxGroup = true;
  }
  if (auto const names = _attribute(element, ATTRIBUTE_ASSOCIATED)) {
    // Associated names drop inner empty pieces, while dismiss and required below keep every piece.
    node.associated = _splitDroppingEmpty(*names);
  }
  if (auto const names = _attribute(element, ATTRIBUTE_DISMISS)) {
    node.dismiss = _splitEveryPiece(*names);
  }
  if (auto const names = _attribute(element, ATTRIBUTE_REQUIRED)) {
    node.required = _splitEveryPiece(*names);
  }
  node.unassignable = _isTrue(_attribute(element, ATTRIBUTE_UNASSIGNABLE));
  node.deprecated = _isTrue(_attribute(element, ATTRIBUTE_DEPRECATED));
}

bool _isElement(xmlNode const* node, char const* name) {
  return node->type == XML_ELEMENT_NODE &&
         std::strcmp(reinterpret_cast<char const*>(node->name), name) == 0;
}

// Declared ahead because groups and children parse each other recursively.
std::unique_ptr<AnnotationGroup> _parseAnnotationGroupElement(xmlNode const* element);

// The group and leaf elements among `element`'s children, in order; anything
// else (comments, other names) is passed over.
std::vector<std::unique_ptr<AnnotationNode>> _parseChildren(xmlNode const* element) {
  std::vector<std::unique_ptr<AnnotationNode>> nodes;
  for (xmlNode const* child = element->children; child != nullptr; child = child->next) {
    if (_isElement(child, ELEMENT_GROUP)) {
      nodes.push_back(_parseAnnotationGroupElement(child));
    } else if (_isElement(child, ELEMENT_LEAF)) {
      auto leaf = std::make_unique<AnnotationLeaf>();
      _parseNodeAttributes(child, *leaf);
      nodes.push_back(std::move(leaf));
    }
  }
  return nodes;
}

std::unique_ptr<AnnotationGroup> _parseAnnotationGroupElement(xmlNode const* element) {
  auto group = std::make_unique<AnnotationGroup>();
  _parseNodeAttributes(element, *group);
  group->children = _parseChildren(element);
  // The unique_ptr keeps the group's address fixed, so these parent pointers stay valid after the
  // group is moved into its own parent's list.
  for (auto const& child : group->children) child->parent = group.get();
  return group;
}

// The document, freed when the holder goes.
struct DocumentFree {
  void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using Document = std::unique_ptr<xmlDoc, DocumentFree>;

}  // namespace

// The library is initialised before any other libxml call. The schema is compiled once per
// validating parser, not once per file.
XmlAnnotationsParser::XmlAnnotationsParser(bool validate) : validate_(validate) {
  xmlInitParser();
  if (validate_) initializeSchema();
}

XmlAnnotationsParser::~XmlAnnotationsParser() {
  if (schema_ != nullptr) xmlSchemaFree(schema_);
}

void XmlAnnotationsParser::initializeSchema() {
  xmlSchemaParserCtxtPtr context =
      xmlSchemaNewMemParserCtxt(SCHEMA, static_cast<int>(std::strlen(SCHEMA)));
  if (context == nullptr) {
    throw std::runtime_error(
        "XmlAnnotationsParser::initializeSchema: bad allocation xmlSchemaNewMemParserCtxt");
  }
  xmlSchemaSetParserStructuredErrors(context, _quiet, nullptr);
  xmlSchemaPtr const schema = xmlSchemaParse(context);
  // The context is freed whether or not parsing succeeded, and the schema does not depend on it.
  xmlSchemaFreeParserCtxt(context);
  if (schema == nullptr) {
    // invalid_argument marks a broken embedded schema, as distinct from the runtime_error raised
    // for bad input files.
    throw std::invalid_argument(std::string("Schema:\n") + SCHEMA + "\nis not valid");
  }
  // Calling this again replaces the earlier schema without leaking it.
  if (schema_ != nullptr) xmlSchemaFree(schema_);
  schema_ = schema;
}

std::unique_ptr<tagging::AnnotationRoot> XmlAnnotationsParser::parse(
    std::string const& path) const {
  // Binary mode keeps line endings byte for byte.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    throw std::runtime_error("XmlAnnotationsParser::parse: file not found: \"" + path + "\"");
  }
  // The text as it is: its line breaks are part of the XML.
  std::string const text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // An empty file is rejected here with its own message, before libxml sees it.
  if (text.empty()) {
    throw std::runtime_error("XmlAnnotationsParser::parse: file is empty: \"" + path + "\"");
  }
  // The path is used only in error messages from here on.
  return parse(text, path);
}

std::unique_ptr<tagging::AnnotationRoot> XmlAnnotationsParser::parse(
    std::string const& text, std::string const& path) const {
  // No network, no entity expansion; blank text nodes and CDATA as the
  // definition files want them.
  int const options = XML_PARSE_NOBLANKS | XML_PARSE_NOCDATA | XML_PARSE_NONET | XML_PARSE_NOERROR |
                      XML_PARSE_NOWARNING;
  // The holder frees the document on every exit, including the throws below.
  Document const document(
      xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, options));
  // libxml returns null for text that is not well-formed XML.
  if (!document) {
    throw std::runtime_error("XmlAnnotationsParser::parse: File could not be read: " + path);
  }
  if (validate_) {
    // schema_ is set whenever validate_ is, since the constructor either compiled it or threw.
    xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema_);
    if (context == nullptr) {
      throw std::runtime_error("XmlAnnotationsParser::parse: bad allocation xmlSchemaNewValidCtxt");
    }
    xmlSchemaSetValidStructuredErrors(context, _quiet, nullptr);
    int const result = xmlSchemaValidateDoc(context, document.get());
    // The context is freed before the result is checked, so the throw below leaks nothing.
    xmlSchemaFreeValidCtxt(context);
    // libxml returns a positive code for an invalid document and a negative one for an internal
    // failure; both are rejected.
    if (result != 0) {
      throw std::runtime_error("XmlAnnotationsParser::parse: File does not validate: " + path);
    }
  }
  auto root = std::make_unique<AnnotationRoot>();
  // Without validation, the root element's name is not checked; only its group and leaf children
  // are read.
  if (xmlNode const* element = xmlDocGetRootElement(document.get())) {
    root->children = _parseChildren(element);
  }
  // Checks run only once the whole tree exists, and each receives the complete root.
  for (auto const& child : root->children) child->checkValidity(*root);
  return root;
}

tagging::AnnotationMap loadTagsFromXml(std::string const& path) {
  // Every call compiles the schema anew.
  XmlAnnotationsParser const parser(/*validate=*/true);
  return tagging::AnnotationMap(parser.parse(path));
}

}  // namespace qor::algorithms::utility
