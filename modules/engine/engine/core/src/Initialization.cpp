// Bringing a handler whose plug-ins are loaded into working order: the
// network factory's settings, the database's control tables, version history,
// update steps and the spelling of stored file URIs, the plug-ins'
// preparation and rows, the descriptor and code tables, thresholds and mapper
// models.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "CodeTables.hpp"
#include "HandlerConvention.hpp"
#include "PluginInfo.hpp"
#include "StoredFileUris.hpp"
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

// The network factory's parameters, assignments, tasks and library folder
// from the settings.
void _configureNetworkFactory(Configuration const& configuration) {
  auto& factory = algorithms::misc::NeuralNetFactory::instance();
  factory.setParameterMap(configuration.neuralNetParameter());
  factory.setAssignmentMap(configuration.neuralNetAssignments());
  factory.setTasksMap(configuration.neuralNetTasks());
  factory.setLibsPath(configuration.sharedLibrariesPath());
}

// The control tables come with the file; the engine never creates them.
void _checkControlTables(EngineTransaction& transaction) {
  for (std::string_view const table : {texts::kVersionTable, texts::kUpdateTable}) {
    ops::ExistenceResult exists;
    runOrThrow(transaction, ops::CheckTableExistenceOperation(_text(table)), exists,
               _text(texts::kCheckTableFailed));
    if (!exists.exists()) {
      throw TessivException(error_handling::DATABASE_TABLE_MISSING, texts::tableMissing(table));
    }
  }
}

// Logs the versions the file has been used with, first recording this one in
// a file that has none.
void _recordVersionHistory(EngineTransaction& transaction) {
  ops::TessivVersionInfosResult versions;
  runOrThrow(transaction, ops::GetTessivVersionInfosOperation(), versions,
             _text(texts::kGetVersionsFailed));
  std::string history = _text(texts::kVersionHistory);
  if (versions.elements().empty()) {
    ops::StatusResult added;
    runOrThrow(
        transaction,
        ops::AddTessivVersionInfoOperation(texts::kEngineVersionMajor, texts::kEngineVersionMinor),
        added, _text(texts::kAddVersionFailed));
    history += std::to_string(texts::kEngineVersionMajor) + "." +
               std::to_string(texts::kEngineVersionMinor) + " ";
  }
  for (auto const& [major, minor] : versions.elements()) {
    history += std::to_string(major) + "." + std::to_string(minor) + " ";
  }
  logging::log(history, std::string(texts::kLogStream), /*indent=*/0, logging::LogMsgType::Status);
}

void _addPlugin(EngineTransaction& transaction, algorithms::Module const& plugin,
                std::string const& failurePrefix) {
  ops::StatusResult added;
  runOrThrow(
      transaction,
      ops::AddPluginOperation(plugin.getName(), plugin.getMajorVersion(), plugin.getMinorVersion()),
      added, failurePrefix);
}

// Each extractor prepared, its feature type listed, its thresholds read when
// a file is assigned, its plug-in row and descriptor table added.
void _addExtractors(Handler::FeatureExtractors const& extractors, EngineTransaction& transaction,
                    std::vector<std::string>& featureTypes,
                    std::map<std::string, utility::FeatureThresholds>& featureThresholds) {
  Configuration const& configuration = Configuration::instance();
  utility::XmlThresholdsParser const thresholdsParser;
  for (auto const& extractor : extractors) {
    std::string const name = extractor->getName();
    featureTypes.push_back(name);
    _prepare(*extractor);
    auto const file = configuration.featureThresholdsFileAssignments().find(name);
    if (file != configuration.featureThresholdsFileAssignments().end()) {
      featureThresholds.emplace(name, thresholdsParser.parse(file->second));
    }
    _addPlugin(transaction, *extractor, _text(texts::kAddPluginFailed));
    ops::StatusResult created;
    runOrThrow(transaction, ops::AddDescriptorTableOperation(name), created,
               _text(texts::kAddDescriptorTableFailed));
  }
}

// The plug-in rows of the taggers, and the names under which users' own tags
// and full-size marks are stored.
void _addTaggers(Handler::Taggers const& automatedTaggers,
                 Handler::Taggers const& recommendationTaggers, EngineTransaction& transaction,
                 std::vector<std::string>& taggerTypes) {
  for (auto const& tagger : automatedTaggers) {
    taggerTypes.push_back(tagger->getName());
    _addPlugin(transaction, *tagger, _text(texts::kAddPluginFailed));
    _prepare(*tagger);
  }
  for (auto const& tagger : recommendationTaggers) {
    _addPlugin(transaction, *tagger, texts::addNamedPluginFailed(tagger->getName()));
    _prepare(*tagger);
  }
  Configuration const& configuration = Configuration::instance();
  for (std::string const& custom :
       {configuration.customTagger(), configuration.customPersonTagger(),
        configuration.fullSizeTagger()}) {
    ops::StatusResult added;
    runOrThrow(transaction,
               ops::AddPluginOperation(custom, /*pluginMajorVersion=*/0, /*pluginMinorVersion=*/0),
               added, texts::addNamedPluginFailed(custom));
  }
}

// Where the mapper models lie: beside the mapper plug-ins, an empty plug-in
// path meaning the program's folder here as it does for the plug-ins.
std::string _pluginBase() {
  return algorithms::getPluginBasePath(Configuration::instance().pluginPath()).string();
}

// For each feature type with a mapper: its code table named and created,
// the mapper's row added and its model loaded; 100 when the model makes codes
// of another length, or levels of another width, than the table holds.
void _loadMappers(std::vector<std::string> const& featureTypes, Handler::Mappers const& mappers,
                  EngineTransaction& transaction,
                  std::map<std::string, std::string>& bitcodeTableNames,
                  std::vector<std::string>& bitcodeMapperTypes) {
  Configuration const& configuration = Configuration::instance();
  std::string const pluginBase = _pluginBase();
  for (std::string const& featureType : featureTypes) {
    if (configuration.bitcodeMapperAssignments().count(featureType) == 0) continue;
    std::string const tableName = bitcodeTableName(featureType);
    bitcodeTableNames.emplace(featureType, tableName);
    if (!_contains(bitcodeMapperTypes, tableName)) bitcodeMapperTypes.push_back(tableName);
    ops::StatusResult created;
    runOrThrow(transaction, ops::AddBitcodeTableOperation(tableName), created,
               _text(texts::kAddBitcodeTableFailed));
    auto& mapper = *mappers.at(featureType);
    _addPlugin(transaction, mapper, _text(texts::kAddPluginFailed));
    std::string const modelFile = texts::mapperModelFile(pluginBase, tableName);
    mapper.load(modelFile);
    // Codes of another length than the table's cannot be compared with the
    // table's distance: every distance would come out "uncomputable". Levels
    // of another width are compared level by level at the table's width, so
    // every distance would be wrong without a word.
    auto const& [mapperName, measure, tableBits, levelBits] =
        configuration.bitcodeMapperAssignments().at(featureType);
    if (mapper.numberOfBits() != tableBits) {
      throw TessivException(
          error_handling::INVALID_ARGUMENT,
          texts::mapperModelLength(modelFile, mapper.numberOfBits(), tableName, tableBits));
    }
    if (mapper.bitsPerDimension() != levelBits) {
      throw TessivException(
          error_handling::INVALID_ARGUMENT,
          texts::mapperModelLevels(modelFile, mapper.bitsPerDimension(), tableName, levelBits));
    }
  }
}

}  // namespace

template <class Transaction>
void RequestHandler<Transaction>::initialize() {
  Configuration const& configuration = Configuration::instance();
  _configureNetworkFactory(configuration);

  if (!configuration.databaseEnabled()) {
    for (auto const& segmenter : segmenters_) {
      _prepare(*segmenter);
      segmenterTypes_.push_back(segmenter->getName());
    }
    for (auto const& tagger : recommendationTaggers_) _prepare(*tagger);
    if (!configuration.lazyResourceCreation()) loadResources();
    return;
  }

  _checkControlTables(transaction_);
  _recordVersionHistory(transaction_);
  ops::DatabaseUpdateInfosResult markers;
  runOrThrow(transaction_, ops::GetDatabaseUpdateInfosOperation(), markers,
             _text(texts::kGetMarkersFailed));
  processDatabaseUpdatesIfNecessary(configuration.performAutomaticDatabaseUpdates(),
                                    markers.databaseUpdateInfos(), transaction_);
  respellStoredFileUris(transaction_);

  for (auto const& segmenter : segmenters_) _prepare(*segmenter);
  _addExtractors(featureExtractors_, transaction_, featureTypes_, featureThresholds_);
  for (auto const& encoder : textEncoders_) _prepare(*encoder);
  _addTaggers(automatedTaggers_, recommendationTaggers_, transaction_, taggerTypes_);
  if (configuration.bitcodesEnabled()) {
    _loadMappers(featureTypes_, bitcodeMappers_, transaction_, bitcodeTableNames_,
                 bitcodeMapperTypes_);
  }
  for (auto const& segmenter : segmenters_) {
    segmenterTypes_.push_back(segmenter->getName());
    _addPlugin(transaction_, *segmenter, _text(texts::kAddPluginFailed));
  }

  if (!configuration.lazyResourceCreation()) loadResources();
}

template void RequestHandler<EngineTransaction>::initialize();

// A model for descriptors of another length would start and then refuse the
// code of every photo, and with it the photo's whole analysis.
template <class Transaction>
void RequestHandler<Transaction>::_checkMapperDescriptors() const {
  for (auto const& [featureType, tableName] : bitcodeTableNames_) {
    auto const mapper = bitcodeMappers_.find(featureType);
    auto const extractor = std::find_if(
        featureExtractors_.begin(), featureExtractors_.end(),
        [&featureType = featureType](auto const& e) { return e->getName() == featureType; });
    if (mapper == bitcodeMappers_.end() || extractor == featureExtractors_.end()) continue;
    unsigned const modelLength = mapper->second->descriptorLength();
    std::int32_t const extractorLength = (*extractor)->getDescriptorLength();
    if (modelLength == 0 || extractorLength <= 0 ||
        modelLength == static_cast<unsigned>(extractorLength)) {
      continue;
    }
    throw TessivException(
        error_handling::INVALID_ARGUMENT,
        texts::mapperModelDescriptors(texts::mapperModelFile(_pluginBase(), tableName), modelLength,
                                      tableName, featureType, extractorLength));
  }
}

template void RequestHandler<EngineTransaction>::_checkMapperDescriptors() const;

}  // namespace qor::tessiv::engine
