// The XML configuration file: the document is validated against the schema
// compiled into the library, then walked section by section in the schema's
// order into a staging copy, which is installed when every check across
// sections has passed.

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "InitializerTexts.hpp"
#include "LibXml.hpp"
#include "TransferSteps.hpp"
#include "qor/algorithms/utility/NeuralNetworkConfigurationParser.hpp"
#include "qor/independent/Ascii.hpp"
#include "qor/independent/RegularFile.hpp"
#include "qor/neural_net_interface/InferenceEngine.hpp"
#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"
#include "qor/tessiv/configuration/XmlSchema.hpp"

namespace qor::embedded {
// schemas/configuration.xsd, compiled in.
extern char const configurationSchema[];
}  // namespace qor::embedded

namespace qor::tessiv::utility {

namespace {

using transfer::declared;
using transfer::declaredPlugin;
using transfer::fail;
using Settings = Configuration::Settings;

// The out-of-range text of a number beyond 32 bits.
constexpr char kStrtou[] = "strtou";
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

xmlChar const* _xml(char const* text) { return reinterpret_cast<xmlChar const*>(text); }

bool _named(xmlNode const* node, char const* name) {
  return xmlStrEqual(node->name, _xml(name)) != 0;
}

[[noreturn]] void _missing(char const* name) { fail(texts::elementMissing(name)); }

// `node` or the first element after it; comments (and any other node between
// elements) are passed over.
xmlNode* _element(xmlNode* node) {
  while (node != nullptr && node->type != XML_ELEMENT_NODE) node = node->next;
  return node;
}

// Walks the child elements of one element in document order and knows an
// element by its name, so an optional element that is absent is never taken
// for the next one.
class Cursor {
 public:
  explicit Cursor(xmlNode const* parent) : next_(_element(parent->children)) {}

  // The next element when its name is one of `names` (then passed), else null.
  xmlNode* optional(std::initializer_list<char const*> names) {
    if (next_ == nullptr) return nullptr;
    for (char const* name : names) {
      if (_named(next_, name)) {
        xmlNode* const element = next_;
        next_ = _element(next_->next);
        return element;
      }
    }
    return nullptr;
  }
  xmlNode* optional(char const* name) { return optional({name}); }

  // The next element, which must bear one of `names` (the schema's order
  // guarantees it in a valid document): else "Configuration element '<the
  // first name>' missing".
  xmlNode* take(std::initializer_list<char const*> names) {
    xmlNode* const element = optional(names);
    if (element == nullptr) _missing(*names.begin());
    return element;
  }
  xmlNode* take(char const* name) { return take({name}); }

 private:
  xmlNode* next_;
};

// The element's text content without comments; "" when it has none.
std::string _value(xmlNode const* element) {
  libxml::Owner<xmlChar> const content(xmlNodeGetContent(element));
  return content == nullptr ? std::string() : reinterpret_cast<char const*>(content.get());
}

std::string _trimmed(std::string_view text) {
  std::size_t const first = text.find_first_not_of(kWhiteSpace);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1));
}

// Numbers and booleans as the schema reads them: white space around the
// value does not count.
std::string _token(xmlNode const* element) { return _trimmed(_value(element)); }

bool _boolean(xmlNode const* element) {
  std::string const value = independent::toLowerAscii(_token(element));
  return value == "1" || value == "true";
}

// A whole number with an optional sign and leading zeros; one above
// 4294967295 (or below zero) throws std::out_of_range "strtou".
std::uint32_t _unsigned(xmlNode const* element) {
  std::string const token = _token(element);
  std::string_view digits = token;
  bool const negative = !digits.empty() && digits.front() == '-';
  if (!digits.empty() && (digits.front() == '+' || negative)) digits.remove_prefix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
    throw std::invalid_argument(kStrtou);
  }
  std::uint64_t value = 0;
  for (char const digit : digits) {
    value = value * 10 + static_cast<std::uint64_t>(digit - '0');
    if (value > std::numeric_limits<std::uint32_t>::max()) throw std::out_of_range(kStrtou);
  }
  if (negative && value != 0) throw std::out_of_range(kStrtou);
  return static_cast<std::uint32_t>(value);
}

// An attribute's value, or nothing when the element lacks it.
libxml::Owner<xmlChar> _attribute(xmlNode const* element, char const* name) {
  return libxml::Owner<xmlChar>(xmlGetProp(element, _xml(name)));
}

// Calls `each` with a cursor over every `assignment` child of `parent`.
template <class Each>
void _assignments(xmlNode const* parent, Each each) {
  Cursor assignments(parent);
  while (xmlNode const* assignment = assignments.optional("assignment")) {
    Cursor fields(assignment);
    each(fields);
  }
}

void _list(xmlNode const* parent, char const* item, Configuration::Names& names) {
  Cursor items(parent);
  while (xmlNode const* element = items.optional(item)) names.push_back(_value(element));
}

void _server(xmlNode const* server, Settings& s) {
  Cursor c(server);
  s.serverTcpPort = _token(c.take("tcp_port"));
  if (xmlNode const* port = c.optional("websocket_port")) s.serverWebsocketPort = _token(port);
  if (xmlNode const* port = c.optional("http_port")) s.serverHttpPort = _token(port);
  if (xmlNode const* file = c.optional("unix_domain_socket_file")) {
    s.serverUnixDomainSocketFile = _value(file);
  }
  s.sessionCleanupInterval = std::chrono::seconds(_unsigned(c.take("session_cleanup_interval")));
}

// A database name alone, a database server, or a folder.
void _database(xmlNode const* database, Settings& s) {
  Cursor c(database);
  if (xmlNode const* name = c.optional("database_name")) {
    s.databaseName = _value(name);
  } else if (xmlNode const* host = c.optional("host_address")) {
    s.databaseHostAddress = _value(Cursor(host).take({"ipv4_address", "ipv6_address"}));
    s.databaseTcpPort = _token(c.take("tcp_port"));
    s.databaseName = _value(c.take("database_name"));
    s.databaseUsername = _value(c.take("username"));
    s.databasePassword = _value(c.take("password"));
  } else {
    s.databaseRootDirectory = _value(c.take("root_directory"));
  }
  s.databaseEnabled = _boolean(c.take("enabling_flag"));
  s.performAutomaticDatabaseUpdates = _boolean(c.take("automatic_update_flag"));
}

// `name` must be declared in `names`: else the text `unknown` says of it.
void _require(std::string const& name, Configuration::Names const& names,
              std::string (*unknown)(std::string_view)) {
  if (!declared(name, names)) fail(unknown(name));
}

// Calls `each` with the values of the two elements of every assignment.
template <class Each>
void _pairs(xmlNode const* parent, char const* first, char const* second, Each each) {
  _assignments(parent, [&](Cursor& fields) {
    std::string const firstValue = _value(fields.take(first));
    each(firstValue, _value(fields.take(second)));
  });
}

using Name = std::string const&;

// Every feature type gets exactly one distance measure.
void _distanceMeasureAssignments(xmlNode const* parent, Settings& s) {
  _pairs(parent, "feature", "distance_measure", [&](Name feature, Name measure) {
    _require(feature, s.featureTypes, texts::distanceFeatureUnknown);
    _require(measure, s.distanceMeasures, texts::distanceMeasureUnknown);
    if (!s.distanceMeasuresAssignments.emplace(feature, measure).second) {
      fail(texts::distanceTwice(feature));
    }
  });
  if (s.distanceMeasuresAssignments.size() != s.featureTypes.size()) {
    fail(texts::kDistanceMissing);
  }
}

// The files must exist; the first file of a feature type is kept.
void _thresholdsFileAssignments(xmlNode const* parent, Settings& s) {
  _pairs(parent, "feature", "file", [&](Name feature, Name file) {
    _require(feature, s.featureTypes, texts::xmlThresholdsFeatureUnknown);
    if (!transfer::exists(file))
      fail(std::string(texts::kXmlThresholdsFileMissing) + "\"" + file + "\"");
    s.featureThresholdsFileAssignments.emplace(feature, file);
  });
}

void _reSorting(Cursor& config, Settings& s) {
  if (xmlNode const* feature =
          Cursor(config.take("tag_retrieval_re_sort_assignment")).optional("re_sort_feature")) {
    s.tagRetrievalReSortAssignment = _value(feature);
    _require(s.tagRetrievalReSortAssignment, s.featureTypes, texts::xmlReSortTargetUnknown);
  }
  _pairs(config.take("feature_re_sort_assignments"), "feature", "re_sort_feature",
         [&](Name feature, Name reSortFeature) {
           _require(feature, s.featureTypes, texts::xmlReSortFeatureUnknown);
           _require(reSortFeature, s.featureTypes, texts::xmlReSortTargetUnknown);
           s.featureReSortAssignments.emplace(feature, reSortFeature);
         });
  if (xmlNode const* limit = config.optional("re_sort_limit")) s.reSortLimit = _unsigned(limit);
  if (xmlNode const* limit = config.optional("re_sort_move_limit")) {
    s.reSortMoveLimit = _unsigned(limit);
  }
}

void _bitcodeMapperAssignments(xmlNode const* parent, Settings& s) {
  _assignments(parent, [&](Cursor& fields) {
    std::string const feature = _value(fields.take("feature"));
    std::string const mapper = _value(fields.take("mapper"));
    std::string const measure = _value(fields.take("bitcode_distance_measure"));
    _require(feature, s.featureTypes, texts::bitcodeFeatureUnknown);
    _require(mapper, s.bitcodeMapperTypes, texts::bitcodeMapperUnknown);
    _require(measure, s.bitcodeDistanceMeasures, texts::bitcodeMeasureUnknown);
    std::uint32_t const c = _unsigned(fields.take("parameter_c"));
    std::uint32_t const q = _unsigned(fields.take("parameter_q"));
    if (!s.bitcodeMapperAssignments.try_emplace(feature, mapper, measure, c, q).second) {
      fail(texts::bitcodeTwice(feature));
    }
  });
  s.bitcodesEnabled = !s.bitcodeMapperAssignments.empty();
}

void _tagging(xmlNode const* tagging, Settings& s) {
  Cursor taggers(tagging);
  while (xmlNode const* tagger = taggers.optional({"automated_tagger", "recommendation_tagger"})) {
    (_named(tagger, "automated_tagger") ? s.automatedTaggers : s.recommendationTaggers)
        .push_back(_value(tagger));
  }
}

// A pair may be joined in one direction only.
void _taggerAssignments(Cursor& config, Settings& s) {
  _pairs(config.take("feature_tagger_assignments"), "feature", "automated_tagger",
         [&](Name feature, Name tagger) {
           _require(feature, s.featureTypes, texts::featureTaggerFeatureUnknown);
           _require(tagger, s.automatedTaggers, texts::featureTaggerTaggerUnknown);
           s.featureTaggerAssignments[feature].insert(tagger);
         });
  _pairs(config.take("tagger_feature_assignments"), "automated_tagger", "feature",
         [&](Name tagger, Name feature) {
           _require(tagger, s.automatedTaggers, texts::taggerFeatureTaggerUnknown);
           _require(feature, s.featureTypes, texts::taggerFeatureFeatureUnknown);
           transfer::requireFeatureWithoutTaggers(feature, s);
           transfer::requireTaggerWithoutFeatures(tagger, s);
           s.taggerFeatureAssignments[tagger].insert(feature);
         });
}

// Several elements of one plug-in merge; a parameter name occurs once per
// plug-in.
void _pluginParameters(xmlNode const* parent, Settings& s) {
  Cursor elements(parent);
  while (xmlNode const* element = elements.optional("plugin_parameter")) {
    Cursor fields(element);
    std::string const plugin = _value(fields.take("plugin"));
    if (!declaredPlugin(plugin, s)) fail(std::string(texts::kParameterUnknownPlugin) + plugin);
    auto& parameters = s.pluginParameters[plugin];
    while (xmlNode const* parameter = fields.optional("parameter")) {
      libxml::Owner<xmlChar> const name = _attribute(parameter, "name");
      if (name == nullptr) fail(std::string(texts::kParameterWithoutName) + plugin);
      if (!parameters.try_emplace(reinterpret_cast<char const*>(name.get()), _value(parameter))
               .second) {
        fail(std::string(texts::kParameterDuplicate) + plugin);
      }
    }
  }
}

void _networks(Cursor& config, Settings& s) {
  std::string const engine = _value(config.take("inference_engine"));
  s.inferenceEngine = neural_net_interface::inferenceEngineFromString(engine);
  xmlNode* first = _element(config.take("neural_nets")->children);
  s.neuralNetParameter =
      algorithms::utility::NeuralNetworkConfigurationParser::parseNeuralNetworkParameters(first);
  _assignments(config.take("neural_net_assignments"), [&](Cursor& fields) {
    std::string const plugin = _value(fields.take({"tagger", "segmenter", "feature"}));
    if (!declaredPlugin(plugin, s)) fail(std::string(texts::kNetworkPlugin) + plugin);
    while (xmlNode const* element = fields.optional("neural_net_name")) {
      std::string const network = _value(element);
      if (!s.neuralNetParameter.contains(network))
        fail(std::string(texts::kNetworkUnknown) + network);
      s.neuralNetAssignments[plugin].insert(network);
      if (libxml::Owner<xmlChar> const task = _attribute(element, "task")) {
        std::pair<std::string, std::string> key{plugin, reinterpret_cast<char const*>(task.get())};
        if (!s.neuralNetTasks.try_emplace(std::move(key), network).second) {
          fail(std::string(texts::kNetworkTaskTwice) + plugin);
        }
      }
    }
  });
}

// The element's text trimmed; it must have text.
std::string _path(Cursor& config, char const* name) {
  std::string const text = _value(config.take(name));
  if (text.empty()) _missing(name);
  return _trimmed(text);
}

// A folder ends in "/".
std::string _folder(std::string path) {
  if (path.empty() || path.back() != '/') path += '/';
  return path;
}

void _transfer(xmlNode const* root, Settings& s) {
  Cursor config(root);
  _server(config.take("server"), s);
  _database(config.take("database"), s);
  s.minimumImageDimension = _unsigned(config.take("minimum_image_dimension"));
  s.minimumPreviewDimensionRaw = _unsigned(config.take("minimum_preview_dimension_raw"));
  s.minimumPreviewDimensionDng = _unsigned(config.take("minimum_preview_dimension_dng"));
  s.shallCreateThumbnails = _boolean(config.take("create_thumbnails"));
  _list(config.take("segmenters"), "segmenter", s.segmenters);
  _list(config.take("features"), "feature", s.featureTypes);
  _list(config.take("distance_measures"), "distance_measure", s.distanceMeasures);
  _distanceMeasureAssignments(config.take("distance_measure_assignments"), s);
  _thresholdsFileAssignments(config.take("feature_thresholds_file_assignments"), s);
  _reSorting(config, s);
  _list(config.take("bitcode_mapper"), "mapper", s.bitcodeMapperTypes);
  _list(config.take("bitcode_distance_measures"), "bitcode_distance_measure",
        s.bitcodeDistanceMeasures);
  _bitcodeMapperAssignments(config.take("bitcode_mapper_assignments"), s);
  _tagging(config.take("tagging"), s);
  _taggerAssignments(config, s);
  _pluginParameters(config.take("plugin_parameters"), s);
  _networks(config, s);
  s.pluginPath = _folder(_path(config, "plugin_path"));
  s.sharedLibrariesPath = _folder(_path(config, "shared_libraries_path"));
  s.logFilename = _path(config, "log_file");
}

// The schema, compiled on first use.
XmlSchema const& _schema(std::string const& path) {
  try {
    static XmlSchema const schema(embedded::configurationSchema,
                                  std::string(texts::kNoSchemaParser));
    return schema;
  } catch (std::invalid_argument const&) {
    fail(texts::schemaNotValid(path));
  } catch (std::runtime_error const& noParser) {
    fail(noParser.what());
  }
}

void _validate(xmlDoc* document, std::string const& path) {
  switch (_schema(path).validate(document)) {
    case XmlSchema::Outcome::VALID:
      return;
    case XmlSchema::Outcome::NO_CONTEXT:
      fail(texts::kNoValidationContext);
    case XmlSchema::Outcome::NOT_PARSED:
    case XmlSchema::Outcome::NOT_VALID:
      break;
  }
  fail(texts::fileDoesNotValidate(path));
}

}  // namespace

Configuration& ConfigurationInitializer<std::string>::operator()(std::string const& path) const {
  initializeLibXml();
  // Read through a descriptor that only a regular file opens: a FIFO under
  // the name would wait for a writer for ever.
  independent::RegularFile const file(path);
  if (!file.isOpen()) fail(texts::unableToOpen(path));
  libxml::Owner<xmlDoc> const document(
      xmlReadFile(file.reopenPath().c_str(), nullptr, libxml::kParseOptions));
  if (document == nullptr) fail(texts::unableToOpen(path));
  _validate(document.get(), path);

  Configuration& configuration = Configuration::create();
  configuration.reset();
  Settings staging = configuration._copy();
  _transfer(xmlDocGetRootElement(document.get()), staging);
  configuration._install(std::move(staging));
  return configuration;
}

}  // namespace qor::tessiv::utility
