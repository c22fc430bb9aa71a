#pragma once

// A part of an edition's engine settings, for tests that run some plug-ins
// as that edition sets them up: the plug-ins' lists, parameters, networks,
// tasks and assignments as the edition has them, the rest of the engine
// left out (no other plug-ins, and no database unless the part names one).
// The part passes the engine's settings transfer, whose configuration the
// tests hand to the network factory.

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "PluginTestSupport.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"
#include "qor/tessiv/configuration/InitializeForQor.hpp"

namespace qor::algorithms::testing {

using tessiv::api::ApiInitializer;

/// The plug-ins of the part, by role.
struct EditionPart {
  ApiInitializer::Names segmenters = {};
  ApiInitializer::Names featureTypes = {};
  ApiInitializer::Names textEncoders = {};
  ApiInitializer::Names automatedTaggers = {};
  ApiInitializer::Names recommendationTaggers = {};
  /// An engine database file to use; none: the engine runs without one.
  std::string database = {};

  std::set<std::string> plugins() const {
    std::set<std::string> all;
    for (ApiInitializer::Names const* names :
         {&segmenters, &featureTypes, &textEncoders, &automatedTaggers, &recommendationTaggers}) {
      all.insert(names->begin(), names->end());
    }
    return all;
  }
};

template <typename Map>
Map keptFor(Map const& map, std::set<std::string> const& plugins) {
  Map kept;
  for (auto const& [key, value] : map) {
    if (plugins.contains(key)) kept.emplace(key, value);
  }
  return kept;
}

/// The edition's settings of the part's plug-ins alone.
inline ApiInitializer editionPart(ApiInitializer const& edition, EditionPart const& part) {
  std::set<std::string> const plugins = part.plugins();
  ApiInitializer::NameSetMap const assignments = keptFor(edition.neuralNetAssignments(), plugins);
  ApiInitializer::NeuralNetParameters networks;
  for (auto const& [plugin, names] : assignments) {
    for (std::string const& name : names) {
      networks.emplace(name, edition.neuralNetParameter().at(name));
    }
  }
  ApiInitializer::NeuralNetTasks tasks;
  for (auto const& [task, network] : edition.neuralNetTasks()) {
    if (plugins.contains(task.first)) tasks.emplace(task, network);
  }
  ApiInitializer::PluginParameters parameters;
  for (auto const& [plugin, values] : edition.pluginParameters()) {
    if (plugins.contains(plugin)) parameters.emplace(plugin, values);
  }
  ApiInitializer::NameSetMap taggerFeatures;
  for (auto const& [tagger, features] : keptFor(edition.taggerFeatureAssignments(), plugins)) {
    for (std::string const& feature : features) {
      if (plugins.contains(feature)) taggerFeatures[tagger].insert(feature);
    }
  }
  return ApiInitializer(
      edition.sessionCleanupInterval(), edition.databaseHostAddress(), edition.databaseTcpPort(),
      part.database, edition.databaseUsername(), "", /*databaseEnabled=*/!part.database.empty(),
      /*performAutomaticDatabaseUpdates=*/false, edition.lazyResourceCreation(), 1,
      edition.minimumImageDimension(), edition.minimumPreviewDimensionRaw(),
      edition.minimumPreviewDimensionDng(), false, part.segmenters, part.featureTypes,
      part.textEncoders, edition.distanceMeasures(),
      keptFor(edition.distanceMeasuresAssignments(), plugins),
      keptFor(edition.extractorTextEncoderAssignments(), plugins),
      keptFor(edition.featureThresholdsFileAssignments(), plugins), "", {}, edition.reSortLimit(),
      edition.reSortMoveLimit(), {}, {}, {}, part.automatedTaggers, part.recommendationTaggers, {},
      taggerFeatures, parameters, edition.inferenceEngine(), networks, assignments, tasks,
      edition.pluginPath(), "", "");
}

/// The Lightroom plug-in edition's settings of the part, on the plug-in
/// folder `base` (the tests' one unless named), through the settings
/// transfer; the process's network factory is given the resulting networks.
/// Fails the test for a plug-in other than a segmenter that the edition gives
/// no parameters.
inline tessiv::utility::Configuration& configureLightroomPart(
    EditionPart const& part, std::string const& base = PLUGIN_BASE) {
  tessiv::api::InitializationData data;
  data.pluginPath = base;
  ApiInitializer const edition =
      tessiv::api::initialization::_getApiInitializerForLightroomPlugin(data);
  for (std::string const& plugin : part.plugins()) {
    bool const segmenter =
        std::find(part.segmenters.begin(), part.segmenters.end(), plugin) != part.segmenters.end();
    EXPECT_TRUE(segmenter || edition.pluginParameters().contains(plugin)) << plugin;
  }
  tessiv::utility::Configuration& configuration =
      tessiv::utility::ConfigurationInitializer<ApiInitializer>()(editionPart(edition, part));
  misc::NeuralNetFactory& factory = misc::NeuralNetFactory::instance();
  factory.reset();
  factory.setParameterMap(configuration.neuralNetParameter());
  factory.setAssignmentMap(configuration.neuralNetAssignments());
  factory.setTasksMap(configuration.neuralNetTasks());
  return configuration;
}

}  // namespace qor::algorithms::testing
