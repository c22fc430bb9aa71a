/*
 * Writes a Configuration as readable text. operator<< prints the scalar settings one "key: value"
 * line each. It then prints every list, map and set through the print helpers, each under a
 * "name:" header line. Every value comes from the configuration's accessors; an exception from one
 * leaves the lines already written in the stream. The password never appears in clear: it prints
 * as eight asterisks, or as nothing when empty. The plugin parameters and network sections use a
 * JSON-like layout with a comma after every entry but the last.
 */
#include <map>
#include <string>

#include "qor/tessiv/configuration/Configuration.hpp"

namespace qor::tessiv::utility {

namespace {

// Shown in place of any non-empty password; an empty one prints as an empty value.
constexpr char kMaskedPassword[] = "********";

// std::endl flushes the stream after each header and each line.
void _header(std::ostream& stream, std::string const& name) { stream << name << ":" << std::endl; }

template <class T>
void _line(std::ostream& stream, char const* key, T const& value) {
  // Values use the stream's own operator<<, so a bool prints as 1 or 0 unless the stream has
  // boolalpha set.
  stream << key << value << std::endl;
}

// Integers through std::to_string: a stream would group digits as its
// locale says.
void _number(std::ostream& stream, char const* key, std::uint64_t value) {
  _line(stream, key, std::to_string(value));
}

// Puts the separator only between items, never before the first or after the last; an empty range
// writes nothing at all.
template <class Items, class Write>
void _joined(std::ostream& stream, Items const& items, char const* separator, Write write) {
  bool first = true;
  for (auto const& item : items) {
    if (!first) stream << separator;
    first = false;
    write(item);
  }
}

// Printed for an image width, image height or batch size that a network's parameters leave unset.
std::string const kNotSet = "not set";

}  // namespace

// The items go on one line joined by ", ", then a line end. Example: {"A", "B"} under "segmenters"
// gives "segmenters:\nA, B\n"; an empty vector gives an empty line.
void printVector(std::ostream& stream, std::string const& name,
                 std::vector<std::string> const& items) {
  _header(stream, name);
  _joined(stream, items, ", ", [&](std::string const& item) { stream << item; });
  stream << std::endl;
}

// Entries come in the std::map's key order, e.g. "a: 1, b: 2". Unlike printVector, no line end
// follows the last entry, so the caller's std::endl only closes that line.
void printMap(std::ostream& stream, std::string const& name,
              std::map<std::string, std::string> const& entries) {
  _header(stream, name);
  _joined(stream, entries, ", ",
          [&](auto const& entry) { stream << entry.first << ": " << entry.second; });
}

// One line per entry as "(first|second): value"; an empty map still gets one empty line.
void printMap(std::ostream& stream, std::string const& name,
              std::map<std::pair<std::string, std::string>, std::string> const& entries) {
  _header(stream, name);
  for (auto const& [key, value] : entries) {
    stream << "(" << key.first << "|" << key.second << "): " << value << std::endl;
  }
  if (entries.empty()) stream << std::endl;
}

// One set per line in braces, e.g. "f: {t1, t2}\ng: {}". As in printMap, no line end follows the
// last set.
void printMapOfSets(std::ostream& stream, std::string const& name,
                    std::map<std::string, std::set<std::string>> const& entries) {
  _header(stream, name);
  _joined(stream, entries, "\n", [&](auto const& entry) {
    stream << entry.first << ": {";
    _joined(stream, entry.second, ", ", [&](std::string const& member) { stream << member; });
    stream << "}";
  });
}

void printNestedUnorderedMap(std::ostream& stream, std::string const& name,
                             Configuration::PluginParameters const& entries) {
  // The unordered maps are copied into std::map, so plugins and their keys print sorted and the
  // output does not depend on hash order.
  std::map<std::string, std::map<std::string, std::string>> const sorted = [&] {
    std::map<std::string, std::map<std::string, std::string>> copy;
    for (auto const& [plugin, parameters] : entries) {
      copy[plugin].insert(parameters.begin(), parameters.end());
    }
    return copy;
  }();
  _header(stream, name);
  stream << "{\n";
  // The counters count down before each comparison, so only the last entry gets no comma. With two
  // plugins, --2 gives 1 and adds ","; --1 gives 0 and adds nothing.
  std::size_t pluginsLeft = sorted.size();
  for (auto const& [plugin, parameters] : sorted) {
    stream << "  \"" << plugin << "\": {\n";
    std::size_t parametersLeft = parameters.size();
    for (auto const& [key, value] : parameters) {
      stream << "    \"" << key << "\": \"" << value << "\"" << (--parametersLeft > 0 ? "," : "")
             << "\n";
    }
    stream << "  }" << (--pluginsLeft > 0 ? "," : "") << "\n";
  }
  stream << "}\n";
}

void printNeuralNetParameters(std::ostream& stream, std::string const& name,
                              Configuration::NeuralNetParameters const& entries) {
  _header(stream, name);
  stream << "{\n";
  // Same countdown over the networks. Inside each network every field, batchSize included, ends
  // with ",".
  std::size_t left = entries.size();
  for (auto const& [network, parameters] : entries) {
    stream << "  \"" << network << "\": {\n"
           << "    definitionFile: \"" << parameters.getDefinitionFile() << "\",\n"
           << "    modelFile: \"" << parameters.getModelFile() << "\",\n"
           << "    imageWidth: "
           << (parameters.hasImageWidth() ? std::to_string(parameters.getImageWidth()) : kNotSet)
           << ",\n"
           << "    imageHeight: "
           << (parameters.hasImageHeight() ? std::to_string(parameters.getImageHeight()) : kNotSet)
           << ",\n"
           << "    batchSize: "
           << (parameters.hasBatchSize() ? std::to_string(parameters.getBatchSize()) : kNotSet)
           << ",\n"
           << "  }" << (--left > 0 ? "," : "") << "\n";
  }
  stream << "}\n";
}

std::ostream& operator<<(std::ostream& stream, Configuration const& c) {
  // The key goes out before the first read, which refuses while initialising.
  stream << "serverTcpPort: " << c.serverTcpPort() << std::endl;
  _line(stream, "serverWebsocketPort: ", c.serverWebsocketPort());
  _line(stream, "serverHttpPort: ", c.serverHttpPort());
  _line(stream, "serverUnixDomainSocketFile: ", c.serverUnixDomainSocketFile());
  _line(stream, "sessionCleanupInterval: ",
        std::to_string(c.sessionCleanupInterval().count()) + " seconds");
  _line(stream, "databaseHostAddress: ", c.databaseHostAddress());
  _line(stream, "databaseTcpPort: ", c.databaseTcpPort());
  _line(stream, "databaseName: ", c.databaseName());
  _line(stream, "databaseUsername: ", c.databaseUsername());
  _line(stream, "databasePassword: ", c.databasePassword().empty() ? "" : kMaskedPassword);
  _line(stream, "databaseRootDirectory: ", c.databaseRootDirectory());
  _line(stream, "databaseEnabled: ", c.databaseEnabled());
  _line(stream, "performAutomaticDatabaseUpdates: ", c.performAutomaticDatabaseUpdates());
  _number(stream, "minimumImageDimension: ", c.minimumImageDimension());
  _number(stream, "minimumPreviewDimensionRaw: ", c.minimumPreviewDimensionRaw());
  _number(stream, "minimumPreviewDimensionDng: ", c.minimumPreviewDimensionDng());
  _line(stream, "shallCreateThumbnails: ", c.shallCreateThumbnails());
  _line(stream, "bitcodesEnabled: ", c.bitcodesEnabled());
  _line(stream, "tagRetrievalReSortAssignment: ", c.tagRetrievalReSortAssignment());
  _line(stream, "logFilename: ", c.logFilename());
  _line(stream, "pluginPath: ", c.pluginPath());
  _line(stream, "sharedLibrariesPath: ", c.sharedLibrariesPath());
  // This blank line closes the scalar block. The vector sections below each get one blank line
  // after them.
  stream << std::endl;
  // Pointers to the accessors' lists let one loop print three sections under their names.
  for (auto const& [name, list] :
       {std::pair{"segmenters", &c.segmenters()}, std::pair{"featureTypes", &c.featureTypes()},
        std::pair{"distanceMeasures", &c.distanceMeasures()}}) {
    printVector(stream, name, *list);
    stream << std::endl;
  }
  // bitcodesEnabled prints a second time here, as the words true or false. The earlier line uses
  // the stream's bool format.
  _line(stream, "bitcodesEnabled: ", c.bitcodesEnabled() ? "true" : "false");
  for (auto const& [name, list] :
       {std::pair{"bitcodeMapperTypes", &c.bitcodeMapperTypes()},
        std::pair{"bitcodeDistanceMeasures", &c.bitcodeDistanceMeasures()},
        std::pair{"automatedTaggers", &c.automatedTaggers()},
        std::pair{"recommendationTaggers", &c.recommendationTaggers()}}) {
    printVector(stream, name, *list);
    stream << std::endl;
  }
  _line(stream, "customTagger: ", c.customTagger());
  _line(stream, "customPersonTagger: ", c.customPersonTagger());
  _line(stream, "fullSizeTagger: ", c.fullSizeTagger());
  stream << std::endl;
  printVector(stream, "textEncoderTypes", c.textEncoderTypes());
  stream << std::endl;
  for (auto const& [name, map] :
       {std::pair{"distanceMeasuresAssignments", &c.distanceMeasuresAssignments()},
        std::pair{"extractorTextEncoderAssignments", &c.extractorTextEncoderAssignments()},
        std::pair{"featureThresholdsFileAssignments", &c.featureThresholdsFileAssignments()}}) {
    // printMap leaves its last line open, so this std::endl only ends it, and no blank line
    // separates these sections.
    printMap(stream, name, *map);
    stream << std::endl;
  }
  // tagRetrievalReSortAssignment prints again, just before the feature re-sort map.
  _line(stream, "tagRetrievalReSortAssignment: ", c.tagRetrievalReSortAssignment());
  printMap(stream, "featureReSortAssignments", c.featureReSortAssignments());
  stream << std::endl;
  printMapOfSets(stream, "featureTaggerAssignments", c.featureTaggerAssignments());
  stream << std::endl;
  printMapOfSets(stream, "taggerFeatureAssignments", c.taggerFeatureAssignments());
  stream << std::endl;
  _number(stream, "reSortLimit: ", c.reSortLimit());
  _number(stream, "reSortMoveLimit: ", c.reSortMoveLimit());
  // This section and the next each end with their own "}\n"; the network section follows the
  // plugin section with no blank line between them.
  printNestedUnorderedMap(stream, "pluginParameters", c.pluginParameters());
  printNeuralNetParameters(stream, "neuralNetParameter", c.neuralNetParameter());
  stream << std::endl;
  printMapOfSets(stream, "neuralNetAssignments", c.neuralNetAssignments());
  stream << std::endl;
  printMap(stream, "neuralNetTasks", c.neuralNetTasks());
  stream << std::endl;
  return stream;
}

}  // namespace qor::tessiv::utility
