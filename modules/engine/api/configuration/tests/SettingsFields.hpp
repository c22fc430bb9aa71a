/*
 * Copies all 40 fields of an ApiInitializer into public members through its getters, lets a test
 * assign any of them, and record() builds a new ApiInitializer from the current members. The
 * source record is only read; changes to the members reach a record only through a later record()
 * call. NeuralNetSettingsTest uses this to swap neuralNetParameter while every other field keeps
 * its valid value.
 */
#pragma once

// A settings record with writable fields, for tests that change one field of a
// valid record: Fields(record), change, record().

#include "qor/tessiv/configuration/ApiInitializer.hpp"
#include "qor/tessiv/testing/MinimalConfiguration.hpp"

namespace qor::tessiv::testing {

// The aliases name the container types ApiInitializer uses, so the members below hold exactly what
// its getters return and its constructor takes.
struct SettingsFields {
  using R = api::ApiInitializer;
  using Names = R::Names;
  using NameMap = R::NameMap;
  using BitcodeMapperAssignments = R::BitcodeMapperAssignments;
  using NameSetMap = R::NameSetMap;
  using PluginParameters = R::PluginParameters;
  using NeuralNetParameters = R::NeuralNetParameters;
  using NeuralNetTasks = R::NeuralNetTasks;
  using InferenceEngine = api::InferenceEngine;

  // explicit keeps an ApiInitializer from silently turning into SettingsFields. Each member is
  // initialised from the getter of the same name, in member order.
  explicit SettingsFields(R const& r)
      : sessionCleanupInterval(r.sessionCleanupInterval()),
        databaseHostAddress(r.databaseHostAddress()),
        databaseTcpPort(r.databaseTcpPort()),
        databaseName(r.databaseName()),
        databaseUsername(r.databaseUsername()),
        databasePassword(r.databasePassword()),
        databaseEnabled(r.databaseEnabled()),
        performAutomaticDatabaseUpdates(r.performAutomaticDatabaseUpdates()),
        lazyResourceCreation(r.lazyResourceCreation()),
        nThreadsInitialization(r.nThreadsInitialization()),
        minimumImageDimension(r.minimumImageDimension()),
        minimumPreviewDimensionRaw(r.minimumPreviewDimensionRaw()),
        minimumPreviewDimensionDng(r.minimumPreviewDimensionDng()),
        shallCreateThumbnails(r.shallCreateThumbnails()),
        segmenters(r.segmenters()),
        featureTypes(r.featureTypes()),
        textEncoderTypes(r.textEncoderTypes()),
        distanceMeasures(r.distanceMeasures()),
        distanceMeasuresAssignments(r.distanceMeasuresAssignments()),
        extractorTextEncoderAssignments(r.extractorTextEncoderAssignments()),
        featureThresholdsFileAssignments(r.featureThresholdsFileAssignments()),
        tagRetrievalReSortAssignment(r.tagRetrievalReSortAssignment()),
        featureReSortAssignments(r.featureReSortAssignments()),
        reSortLimit(r.reSortLimit()),
        reSortMoveLimit(r.reSortMoveLimit()),
        bitcodeMapperTypes(r.bitcodeMapperTypes()),
        bitcodeDistanceMeasures(r.bitcodeDistanceMeasures()),
        bitcodeMapperAssignments(r.bitcodeMapperAssignments()),
        automatedTaggers(r.automatedTaggers()),
        recommendationTaggers(r.recommendationTaggers()),
        featureTaggerAssignments(r.featureTaggerAssignments()),
        taggerFeatureAssignments(r.taggerFeatureAssignments()),
        pluginParameters(r.pluginParameters()),
        inferenceEngine(r.inferenceEngine()),
        neuralNetParameter(r.neuralNetParameter()),
        neuralNetAssignments(r.neuralNetAssignments()),
        neuralNetTasks(r.neuralNetTasks()),
        pluginPath(r.pluginPath()),
        sharedLibrariesPath(r.sharedLibrariesPath()),
        logFilename(r.logFilename()) {}

  // Passes every member positionally, in the order ApiInitializer's constructor takes them. Many
  // neighbours share a type, such as several std::uint32_t, std::string and Names in a row, so
  // swapping two of them still compiles. A field added to ApiInitializer needs a member, an
  // initialiser and an argument here, each in its place.
  R record() const {
    return R(sessionCleanupInterval, databaseHostAddress, databaseTcpPort, databaseName,
             databaseUsername, databasePassword, databaseEnabled, performAutomaticDatabaseUpdates,
             lazyResourceCreation, nThreadsInitialization, minimumImageDimension,
             minimumPreviewDimensionRaw, minimumPreviewDimensionDng, shallCreateThumbnails,
             segmenters, featureTypes, textEncoderTypes, distanceMeasures,
             distanceMeasuresAssignments, extractorTextEncoderAssignments,
             featureThresholdsFileAssignments, tagRetrievalReSortAssignment,
             featureReSortAssignments, reSortLimit, reSortMoveLimit, bitcodeMapperTypes,
             bitcodeDistanceMeasures, bitcodeMapperAssignments, automatedTaggers,
             recommendationTaggers, featureTaggerAssignments, taggerFeatureAssignments,
             pluginParameters, inferenceEngine, neuralNetParameter, neuralNetAssignments,
             neuralNetTasks, pluginPath, sharedLibrariesPath, logFilename);
  }

  // Members are declared in the order of the initialiser list above, so initialisation runs in
  // that same order.
  std::uint32_t sessionCleanupInterval;
  std::string databaseHostAddress;
  std::uint32_t databaseTcpPort;
  std::string databaseName;
  std::string databaseUsername;
  std::string databasePassword;
  bool databaseEnabled;
  bool performAutomaticDatabaseUpdates;
  bool lazyResourceCreation;
  std::uint32_t nThreadsInitialization;
  std::uint32_t minimumImageDimension;
  std::uint32_t minimumPreviewDimensionRaw;
  std::uint32_t minimumPreviewDimensionDng;
  bool shallCreateThumbnails;
  Names segmenters;
  Names featureTypes;
  Names textEncoderTypes;
  Names distanceMeasures;
  NameMap distanceMeasuresAssignments;
  NameMap extractorTextEncoderAssignments;
  NameMap featureThresholdsFileAssignments;
  std::string tagRetrievalReSortAssignment;
  NameMap featureReSortAssignments;
  std::uint32_t reSortLimit;
  std::uint32_t reSortMoveLimit;
  Names bitcodeMapperTypes;
  Names bitcodeDistanceMeasures;
  BitcodeMapperAssignments bitcodeMapperAssignments;
  Names automatedTaggers;
  Names recommendationTaggers;
  NameSetMap featureTaggerAssignments;
  NameSetMap taggerFeatureAssignments;
  PluginParameters pluginParameters;
  InferenceEngine inferenceEngine;
  // Maps a network name to that network's text parameters; NeuralNetSettingsTest replaces this map
  // with a single "net" entry.
  NeuralNetParameters neuralNetParameter;
  NameSetMap neuralNetAssignments;
  // Keyed by a pair of names, each mapped to a network name, which SettingsText writes as
  // "[first|second]".
  NeuralNetTasks neuralNetTasks;
  std::string pluginPath;
  std::string sharedLibrariesPath;
  std::string logFilename;
};

// A valid record for the fixture's start.
inline api::ApiInitializer minimalSettingsForFields() { return minimalSettings(""); }

}  // namespace qor::tessiv::testing
