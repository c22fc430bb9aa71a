/*
 * Turns an ApiInitializer into the sorted lines described below. The constructor reads each getter
 * once and passes the value to the helper for its shape: scalar for single values, list, map and
 * sets for containers, and inline loops for the nested and tuple-valued fields. Every helper
 * appends to lines_, and after every field is written the constructor sorts them, so lines() and
 * text() only read a finished result.
 */
#pragma once

// A settings record as text, one line per value, so that a whole record can be
// compared with a checked-in text written from the edition's tables: scalars
// as "name = value", list items as "name[i] = item", map entries as
// "name[key] = value" (nested keys one bracket each, a pair key as
// "[first|second]", a set as "{a, b}", a mapper tuple as "(mapper, measure,
// C, Q)"), an empty container as "name = {}". Lines are sorted, so the
// order of the hash maps does not matter and list order shows in the index.

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "qor/tessiv/configuration/ApiInitializer.hpp"

namespace qor::tessiv::testing {

class SettingsText {
 public:
  // Fields are visited in the record's order, but that order never reaches the output, because
  // everything is sorted at the end.
  explicit SettingsText(api::ApiInitializer const& s) {
    scalar("sessionCleanupInterval", s.sessionCleanupInterval());
    scalar("databaseHostAddress", s.databaseHostAddress());
    scalar("databaseTcpPort", s.databaseTcpPort());
    scalar("databaseName", s.databaseName());
    scalar("databaseUsername", s.databaseUsername());
    scalar("databasePassword", s.databasePassword());
    scalar("databaseEnabled", s.databaseEnabled());
    scalar("performAutomaticDatabaseUpdates", s.performAutomaticDatabaseUpdates());
    scalar("lazyResourceCreation", s.lazyResourceCreation());
    scalar("nThreadsInitialization", s.nThreadsInitialization());
    scalar("minimumImageDimension", s.minimumImageDimension());
    scalar("minimumPreviewDimensionRaw", s.minimumPreviewDimensionRaw());
    scalar("minimumPreviewDimensionDng", s.minimumPreviewDimensionDng());
    scalar("shallCreateThumbnails", s.shallCreateThumbnails());
    list("segmenters", s.segmenters());
    list("featureTypes", s.featureTypes());
    list("textEncoderTypes", s.textEncoderTypes());
    list("distanceMeasures", s.distanceMeasures());
    map("distanceMeasuresAssignments", s.distanceMeasuresAssignments());
    map("extractorTextEncoderAssignments", s.extractorTextEncoderAssignments());
    map("featureThresholdsFileAssignments", s.featureThresholdsFileAssignments());
    scalar("tagRetrievalReSortAssignment", s.tagRetrievalReSortAssignment());
    map("featureReSortAssignments", s.featureReSortAssignments());
    scalar("reSortLimit", s.reSortLimit());
    scalar("reSortMoveLimit", s.reSortMoveLimit());
    list("bitcodeMapperTypes", s.bitcodeMapperTypes());
    list("bitcodeDistanceMeasures", s.bitcodeDistanceMeasures());
    // empty writes "name = {}" only for an empty container, so each field yields either that line
    // or its entries, never both.
    empty("bitcodeMapperAssignments", s.bitcodeMapperAssignments());
    for (auto const& [feature, a] : s.bitcodeMapperAssignments()) {
      // The third and fourth tuple elements go through std::to_string, while the first two are
      // joined as text.
      add("bitcodeMapperAssignments[" + feature + "] = (" + std::get<0>(a) + ", " + std::get<1>(a) +
          ", " + std::to_string(std::get<2>(a)) + ", " + std::to_string(std::get<3>(a)) + ")");
    }
    list("automatedTaggers", s.automatedTaggers());
    list("recommendationTaggers", s.recommendationTaggers());
    sets("featureTaggerAssignments", s.featureTaggerAssignments());
    sets("taggerFeatureAssignments", s.taggerFeatureAssignments());
    empty("pluginParameters", s.pluginParameters());
    for (auto const& [plugin, parameters] : s.pluginParameters()) {
      for (auto const& [key, value] : parameters) {
        add("pluginParameters[" + plugin + "][" + key + "] = " + value);
      }
    }
    // The engine is written as its integer value, so the text changes if the enumeration's values
    // change.
    scalar("inferenceEngine", static_cast<int>(s.inferenceEngine()));
    empty("neuralNetParameter", s.neuralNetParameter());
    for (auto const& [network, parameters] : s.neuralNetParameter()) {
      for (auto const& [key, value] : parameters) {
        add("neuralNetParameter[" + network + "][" + key + "] = " + value);
      }
    }
    sets("neuralNetAssignments", s.neuralNetAssignments());
    empty("neuralNetTasks", s.neuralNetTasks());
    for (auto const& [task, network] : s.neuralNetTasks()) {
      // The two names of the pair key are joined with "|" inside one bracket.
      add("neuralNetTasks[" + task.first + "|" + task.second + "] = " + network);
    }
    scalar("pluginPath", s.pluginPath());
    scalar("sharedLibrariesPath", s.sharedLibrariesPath());
    scalar("logFilename", s.logFilename());
    // std::sort compares whole lines, so indices sort as text: "segmenters[10]" comes before
    // "segmenters[2]".
    std::sort(lines_.begin(), lines_.end());
  }

  std::vector<std::string> const& lines() const { return lines_; }
  // Each line gets a newline, the last one included.
  std::string text() const {
    std::string joined;
    for (std::string const& line : lines_) joined += line + "\n";
    return joined;
  }

 private:
  void add(std::string line) { lines_.push_back(std::move(line)); }
  void scalar(std::string const& name, std::string const& value) { add(name + " = " + value); }
  // Without this overload, a string literal would deduce the number template, an exact match that
  // beats the bool conversion. This non-template exact match wins instead and routes the literal
  // to the std::string version.
  void scalar(std::string const& name, char const* value) { scalar(name, std::string(value)); }
  // Writes true or false; without this overload a bool would reach the number template and print 1
  // or 0.
  void scalar(std::string const& name, bool value) { scalar(name, value ? "true" : "false"); }
  // Any other value, such as the std::uint32_t fields and the engine's int, goes through
  // std::to_string.
  template <class Number>
  void scalar(std::string const& name, Number value) {
    scalar(name, std::to_string(value));
  }
  template <class Container>
  void empty(std::string const& name, Container const& container) {
    if (container.empty()) add(name + " = {}");
  }
  void list(std::string const& name, api::ApiInitializer::Names const& items) {
    empty(name, items);
    // Each item's position becomes its index, so the list order survives the sort.
    for (std::size_t i = 0; i < items.size(); ++i) {
      add(name + "[" + std::to_string(i) + "] = " + items[i]);
    }
  }
  void map(std::string const& name, api::ApiInitializer::NameMap const& entries) {
    empty(name, entries);
    for (auto const& [key, value] : entries) add(name + "[" + key + "] = " + value);
  }
  void sets(std::string const& name, api::ApiInitializer::NameSetMap const& entries) {
    empty(name, entries);
    for (auto const& [key, members] : entries) {
      std::string joined;
      // Members are joined with ", " in the set's own iteration order; the final sort orders
      // lines, not the members inside one line.
      for (std::string const& member : members) joined += (joined.empty() ? "" : ", ") + member;
      add(name + "[" + key + "] = {" + joined + "}");
    }
  }

  // Filled only during construction and sorted once, at its end.
  std::vector<std::string> lines_;
};

}  // namespace qor::tessiv::testing
