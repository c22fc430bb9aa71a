/*
 * Reads a thresholds file (only a regular file), checks it against the compiled-in schema, then
 * walks it with a Boost property tree into FeatureThresholds. The result holds three lists of
 * distance-limit entries and the re-sort thresholds, each keyed by inference engine. An element
 * without an engine attribute is repeated for every engine in kEngines. validate() stops after the
 * read and the schema check. parse() repeats both and then builds the result. File problems throw
 * std::runtime_error, while unknown names or bad numbers throw std::invalid_argument or
 * std::out_of_range.
 */
#include "qor/tessiv/configuration/XmlThresholdsParser.hpp"

#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include "qor/independent/ClassicNumbers.hpp"
#include "qor/independent/RegularFile.hpp"

namespace qor::embedded {
// schemas/thresholds.xsd, compiled in.
extern char const thresholdsSchema[];
}  // namespace qor::embedded

namespace qor::tessiv::utility {

namespace {

using boost::property_tree::ptree;
using InferenceEngine = FeatureThresholds::InferenceEngine;

// clang-format off
constexpr char kNoSchemaContext[]     = "XmlThresholdsParser::initializeSchema: bad allocation xmlSchemaNewMemParserCtxt";
constexpr char kNoValidationContext[] = "XmlThresholdsParser::parse: bad allocation xmlSchemaNewValidCtxt";
// The file messages end with the path, which _quoted wraps in double quotes.
constexpr char kFileNotFound[]        = "XmlThresholdsParser::parse: file not found: ";
constexpr char kFileEmpty[]           = "XmlThresholdsParser::parse: file is empty: ";
constexpr char kFileNotRead[]         = "XmlThresholdsParser::parse: File could not be read: ";
constexpr char kFileNotValid[]        = "XmlThresholdsParser::parse: File does not validate: ";
constexpr char kUnknownLevel[]        = "unknown distance limit level: ";
constexpr char kUnknownEngine[]       = "unknown inference engine: ";

// The format's names.
constexpr char kRoot[]                = "thresholds";
constexpr char kRetrieval[]           = "retrieval_distance_limits";
constexpr char kTextRetrieval[]       = "text_retrieval_distance_limits";
constexpr char kClustering[]          = "clustering_distance_limits";
constexpr char kReSort[]              = "retrieval_re_sort_threshold";
constexpr char kDistanceLimit[]       = "distance_limit";
// Boost's XML reader stores attributes as children of a node named "<xmlattr>", so these paths
// reach an element's attributes.
constexpr char kEngineAttribute[]     = "<xmlattr>.inference-engine";
constexpr char kBitcodesAttribute[]   = "<xmlattr>.bitcodes";
constexpr char kLevelAttribute[]      = "<xmlattr>.level";
// clang-format on

// Sorted by text: an element without an engine holds for each, in this order.
std::map<std::string, InferenceEngine, std::less<>> const kEngines = {
    {"core-ml", InferenceEngine::CORE_ML},
    {"intel", InferenceEngine::INTEL},
    {"onnxruntime", InferenceEngine::ONNX_RUNTIME},
};
std::map<std::string, DistanceLimitLevel, std::less<>> const kLevels = {
    {"loose", DistanceLimitLevel::LOOSE},
    {"default", DistanceLimitLevel::DEFAULT},
    {"restrictive", DistanceLimitLevel::RESTRICTIVE},
};

std::string _quoted(std::string const& path) { return "\"" + path + "\""; }

// The match is exact. "intel" gives INTEL, but "Intel" throws "unknown inference engine: Intel".
InferenceEngine _parseAttributeInferenceEngine(std::string const& text) {
  auto const found = kEngines.find(text);
  if (found == kEngines.end()) throw std::invalid_argument(kUnknownEngine + text);
  return found->second;
}

// The engines an element names: its own, or every known one.
std::vector<InferenceEngine> _engines(ptree const& element) {
  // The result is empty only when the attribute is absent. An attribute that is present but
  // unknown throws instead of falling back to all engines.
  if (auto const text = element.get_optional<std::string>(kEngineAttribute)) {
    return {_parseAttributeInferenceEngine(*text)};
  }
  std::vector<InferenceEngine> all;
  // The map iterates in key order, which gives CORE_ML, INTEL, ONNX_RUNTIME.
  for (auto const& [text, engine] : kEngines) all.push_back(engine);
  return all;
}

// A limit as std::stof reads it, in the classic locale whatever the global one.
float _limit(std::string const& text) {
  independent::NumberExtent extent;
  float const value = independent::readFloat(text, &extent);
  // An extent of length zero means no number was read. Both failures throw the exception types
  // std::stof would, with "stof" as their text.
  if (extent.length == 0) throw std::invalid_argument("stof");
  if (extent.outOfRange) throw std::out_of_range("stof");
  return value;
}

void _parseElementRetrievalDistanceLimits(ptree const& element,
                                          std::vector<FeatureThresholds::Entry>& entries) {
  FeatureThresholds::DistanceLimits limits;
  // The "<xmlattr>" child and any other child not named distance_limit are passed over by the name
  // check.
  for (auto const& [name, child] : element) {
    if (name != kDistanceLimit) continue;
    // get without a default throws a Boost ptree error when the level attribute is missing.
    std::string const level = child.get<std::string>(kLevelAttribute);
    auto const found = kLevels.find(level);
    if (found == kLevels.end()) throw std::invalid_argument(kUnknownLevel + level);
    limits.emplace(found->second, _limit(child.data()));
  }
  // A missing bitcodes attribute gives false.
  bool const bitcodes = element.get<bool>(kBitcodesAttribute, false);
  // Each engine gets its own entry with a copy of the same limits. An element without an engine
  // attribute therefore adds three entries.
  for (InferenceEngine const engine : _engines(element)) {
    entries.emplace_back(engine, bitcodes, limits);
  }
}

}  // namespace

XmlThresholdsParser::XmlThresholdsParser()
    : schema_(embedded::thresholdsSchema, kNoSchemaContext) {}

// Only a regular file is read: a FIFO under the name would wait for a
// writer for ever, with the engine's initialisation behind it.
std::string XmlThresholdsParser::_read(std::string const& path) {
  independent::RegularFile const file(path);
  // Any failure to open, not only a missing path, is reported as "file not found".
  if (!file.isOpen()) throw std::runtime_error(kFileNotFound + _quoted(path));
  std::string content(static_cast<std::size_t>(file.size()), '\0');
  // The buffer is sized from file.size() and then cut to the count readAt returns, so a short read
  // leaves no trailing zero bytes.
  content.resize(file.readAt(/*position=*/0, reinterpret_cast<unsigned char*>(content.data()),
                             content.size()));
  return content;
}

// The content is validated as read, line breaks included: a break inside a
// tag separates names as any white space does.
void XmlThresholdsParser::_validate(std::string const& path, std::string const& content) const {
  // Only text made entirely of '\n' (or nothing at all) counts as empty. "\n\n" throws kFileEmpty,
  // while " \n" goes on to the schema and fails there as not read.
  if (content.find_first_not_of('\n') == std::string::npos) {
    throw std::runtime_error(kFileEmpty + _quoted(path));
  }
  switch (schema_.validate(content)) {
    case XmlSchema::Outcome::VALID:
      return;
    case XmlSchema::Outcome::NOT_PARSED:
      throw std::runtime_error(kFileNotRead + _quoted(path));
    case XmlSchema::Outcome::NO_CONTEXT:
      throw std::runtime_error(kNoValidationContext);
    case XmlSchema::Outcome::NOT_VALID:
      break;
  }
  // Reached from NOT_VALID and from any Outcome value the switch does not list.
  throw std::runtime_error(kFileNotValid + _quoted(path));
}

void XmlThresholdsParser::validate(std::string const& path) const { _validate(path, _read(path)); }

FeatureThresholds XmlThresholdsParser::parse(std::string const& path) const {
  std::string const content = _read(path);
  _validate(path, content);
  ptree tree;
  std::istringstream stream(content);
  // Boost reads the in-memory copy, so the tree is built from exactly the bytes that passed
  // validation.
  boost::property_tree::read_xml(stream, tree);
  // This translator pins the classic locale for the re-sort threshold, so "0.5" reads with a point
  // whatever the global locale. Distance limits get the same guarantee through _limit.
  boost::property_tree::stream_translator<char, std::char_traits<char>, std::allocator<char>,
                                          float> const classic(std::locale::classic());

  FeatureThresholds thresholds;
  // Children are handled in document order, so entries are appended in the order they appear. Any
  // other child name, including "<xmlattr>", is skipped.
  for (auto const& [name, element] : tree.get_child(kRoot)) {
    if (name == kRetrieval) {
      _parseElementRetrievalDistanceLimits(element, thresholds.retrievalDistanceLimits_);
    } else if (name == kTextRetrieval) {
      _parseElementRetrievalDistanceLimits(element, thresholds.textRetrievalDistanceLimits_);
    } else if (name == kClustering) {
      _parseElementRetrievalDistanceLimits(element, thresholds.clusteringDistanceLimits_);
    } else if (name == kReSort) {
      float const threshold = element.get_value<float>(classic);
      // Without an engine attribute, the same threshold is offered for each of the three engines.
      for (InferenceEngine const engine : _engines(element)) {
        thresholds.retrievalReSortThresholds_.emplace(engine, threshold);
      }
    }
  }
  return thresholds;
}

}  // namespace qor::tessiv::utility
