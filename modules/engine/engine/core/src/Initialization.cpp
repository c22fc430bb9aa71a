// Bringing a handler whose plug-ins are loaded into working order: the
// network factory's settings, the database's control tables, version history
// and update steps, the plug-ins' preparation and rows, the descriptor and
// code tables, thresholds and mapper models.

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "CodeTables.hpp"
#include "HandlerConvention.hpp"
#include "PluginInfo.hpp"
#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/configuration/XmlThresholdsParser.hpp"
#include "qor/tessiv/engine/database/operations/AddBitcodeTableOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddDescriptorTableOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddPluginOperation.hpp"
#include "qor/tessiv/engine/database/operations/AddTessivVersionInfoOperation.hpp"
#include "qor/tessiv/engine/database/operations/CheckTableExistenceOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDatabaseUpdateInfosOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetTessivVersionInfosOperation.hpp"
#include "qor/tessiv/engine/database/results/DatabaseUpdateInfosResult.hpp"
#include "qor/tessiv/engine/database/results/ExistenceResult.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/database/results/TessivVersionInfosResult.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using error_handling::TessivException;
using utility::Configuration;

namespace {

// Gives a plug-in its network factory (when it is assigned networks) and the
// plug-in parameters.
void _prepare(algorithms::Module& plugin) {
  Configuration const& configuration = Configuration::instance();
  if (configuration.neuralNetAssignments().count(plugin.getName()) != 0) {
    plugin.setNeuralNetFactory(&algorithms::misc::NeuralNetFactory::instance());
  }
  plugin.setPluginParameters(configuration.pluginParameters());
}

}  // namespace

template <class Transaction>
void RequestHandler<Transaction>::initialize() {
  Configuration const& configuration = Configuration::instance();
  auto& factory = algorithms::misc::NeuralNetFactory::instance();
  factory.setParameterMap(configuration.neuralNetParameter());
  factory.setAssignmentMap(configuration.neuralNetAssignments());
  factory.setTasksMap(configuration.neuralNetTasks());
  factory.setLibsPath(configuration.sharedLibrariesPath());

  if (!configuration.databaseEnabled()) {
    for (auto const& segmenter : segmenters_) {
      _prepare(*segmenter);
      segmenterTypes_.push_back(segmenter->getName());
    }
    for (auto const& tagger : recommendationTaggers_) _prepare(*tagger);
    if (!configuration.lazyResourceCreation()) loadResources();
    return;
  }

  // The control tables come with the file; the engine never creates them.
  for (std::string_view const table : {texts::kVersionTable, texts::kUpdateTable}) {
    ops::ExistenceResult exists;
    runOrThrow(transaction_, ops::CheckTableExistenceOperation(_text(table)), exists,
               _text(texts::kCheckTableFailed));
    if (!exists.exists()) {
      throw TessivException(error_handling::DATABASE_TABLE_MISSING, texts::tableMissing(table));
    }
  }

  ops::TessivVersionInfosResult versions;
  runOrThrow(transaction_, ops::GetTessivVersionInfosOperation(), versions,
             _text(texts::kGetVersionsFailed));
  std::string history = _text(texts::kVersionHistory);
  if (versions.elements().empty()) {
    ops::StatusResult added;
    runOrThrow(
        transaction_,
        ops::AddTessivVersionInfoOperation(texts::kEngineVersionMajor, texts::kEngineVersionMinor),
        added, _text(texts::kAddVersionFailed));
    history += std::to_string(texts::kEngineVersionMajor) + "." +
               std::to_string(texts::kEngineVersionMinor) + " ";
  }
  for (auto const& [major, minor] : versions.elements()) {
    history += std::to_string(major) + "." + std::to_string(minor) + " ";
  }
  logging::log(history, std::string(texts::kLogStream), 0, logging::LogMsgType::Status);

  ops::DatabaseUpdateInfosResult markers;
  runOrThrow(transaction_, ops::GetDatabaseUpdateInfosOperation(), markers,
             _text(texts::kGetMarkersFailed));
  processDatabaseUpdatesIfNecessary(configuration.performAutomaticDatabaseUpdates(),
                                    markers.databaseUpdateInfos(), transaction_);

  auto const addPlugin = [&](algorithms::Module const& plugin, std::string const& failurePrefix) {
    ops::StatusResult added;
    runOrThrow(transaction_,
               ops::AddPluginOperation(plugin.getName(), plugin.getMajorVersion(),
                                       plugin.getMinorVersion()),
               added, failurePrefix);
  };

  for (auto const& segmenter : segmenters_) _prepare(*segmenter);

  utility::XmlThresholdsParser const thresholdsParser;
  for (auto const& extractor : featureExtractors_) {
    std::string const name = extractor->getName();
    featureTypes_.push_back(name);
    _prepare(*extractor);
    auto const file = configuration.featureThresholdsFileAssignments().find(name);
    if (file != configuration.featureThresholdsFileAssignments().end()) {
      featureThresholds_.emplace(name, thresholdsParser.parse(file->second));
    }
    addPlugin(*extractor, _text(texts::kAddPluginFailed));
    ops::StatusResult created;
    runOrThrow(transaction_, ops::AddDescriptorTableOperation(name), created,
               _text(texts::kAddDescriptorTableFailed));
  }

  for (auto const& encoder : textEncoders_) _prepare(*encoder);

  for (auto const& tagger : automatedTaggers_) {
    taggerTypes_.push_back(tagger->getName());
    addPlugin(*tagger, _text(texts::kAddPluginFailed));
    _prepare(*tagger);
  }

  for (auto const& tagger : recommendationTaggers_) {
    addPlugin(*tagger, texts::addNamedPluginFailed(tagger->getName()));
    _prepare(*tagger);
  }

  // The names under which users' own tags and full-size marks are stored.
  for (std::string const& custom :
       {configuration.customTagger(), configuration.customPersonTagger(),
        configuration.fullSizeTagger()}) {
    ops::StatusResult added;
    runOrThrow(transaction_, ops::AddPluginOperation(custom, 0, 0), added,
               texts::addNamedPluginFailed(custom));
  }

  if (configuration.bitcodesEnabled()) {
    // Models lie beside the mapper plug-ins: an empty plug-in path means the
    // program's folder here as it does for the plug-ins themselves.
    std::string const pluginBase =
        algorithms::getPluginBasePath(configuration.pluginPath()).string();
    for (std::string const& featureType : featureTypes_) {
      if (configuration.bitcodeMapperAssignments().count(featureType) == 0) continue;
      std::string const tableName = bitcodeTableName(featureType);
      bitcodeTableNames_.emplace(featureType, tableName);
      if (!_contains(bitcodeMapperTypes_, tableName)) bitcodeMapperTypes_.push_back(tableName);
      ops::StatusResult created;
      runOrThrow(transaction_, ops::AddBitcodeTableOperation(tableName), created,
                 _text(texts::kAddBitcodeTableFailed));
      auto& mapper = *bitcodeMappers_.at(featureType);
      addPlugin(mapper, _text(texts::kAddPluginFailed));
      std::string const modelFile = texts::mapperModelFile(pluginBase, tableName);
      mapper.load(modelFile);
      // Codes of another length than the table's cannot be compared with
      // the table's distance: every distance would come out "uncomputable".
      auto const& [mapperName, measure, tableBits, levelBits] =
          configuration.bitcodeMapperAssignments().at(featureType);
      if (mapper.numberOfBits() != tableBits) {
        throw TessivException(
            error_handling::INVALID_ARGUMENT,
            texts::mapperModelLength(modelFile, mapper.numberOfBits(), tableName, tableBits));
      }
    }
  }

  for (auto const& segmenter : segmenters_) {
    segmenterTypes_.push_back(segmenter->getName());
    addPlugin(*segmenter, _text(texts::kAddPluginFailed));
  }

  if (!configuration.lazyResourceCreation()) loadResources();
}

template void RequestHandler<EngineTransaction>::initialize();

}  // namespace qor::tessiv::engine
