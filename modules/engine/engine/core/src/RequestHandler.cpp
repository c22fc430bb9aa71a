// Construction and destruction of the request handler, the request table, the
// two handlers without work of their own, plug-in loading and the plug-in
// infos. The class is compiled here for the engine's transaction; the other
// sources of this folder compile the members they define. The one source
// that includes every request class: binding the table needs them all.

#include "qor/tessiv/engine/core/RequestHandler.hpp"

#include <algorithm>
#include <string>
#include <typeinfo>
#include <utility>

#include "CodeTables.hpp"
#include "HandlerConvention.hpp"
#include "LifeCycle.hpp"
#include "PluginInfo.hpp"
#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/builtin/FeatureExtractorUnitTest.hpp"
#include "qor/algorithms/builtin/TaggerUnitTest.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/NotImplemented.hpp"
#include "qor/tessiv/engine/core/AsyncTask.hpp"
#include "qor/tessiv/engine/core/LockedImagesSet.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
#include "qor/tessiv/engine/messages/AllRequests.hpp"

namespace qor::tessiv::engine {

using utility::Configuration;

namespace {

// The names without those that select a built-in test double ("UnitTest..."),
// order kept; such names are never looked for as plug-in libraries.
std::vector<std::string> _filterNonUnitTestPlugins(std::vector<std::string> const& names) {
  std::vector<std::string> kept;
  for (std::string const& name : names) {
    if (name.compare(0, texts::kUnitTestPrefix.size(), texts::kUnitTestPrefix) != 0) {
      kept.push_back(name);
    }
  }
  return kept;
}

// Feature type -> name of its hash mapper plug-in.
std::map<std::string, std::string> _createFeatureBitcodeMap() {
  std::map<std::string, std::string> mappers;
  for (auto const& [featureType, assignment] :
       Configuration::instance().bitcodeMapperAssignments()) {
    mappers.emplace(featureType, std::get<0>(assignment));
  }
  return mappers;
}

}  // namespace

template <class Transaction>
RequestHandler<Transaction>::RequestHandler()
    : retrievalSessionManager_(Configuration::instance().sessionCleanupInterval(), transaction_),
      lockedImages_(std::make_shared<LockedImagesSet>()) {
  // The process-wide pool may still name the database of an earlier
  // handler, or of a construction that failed.
  reopenPool();
  _loadPlugins();
  visitsFamily<RequestHandler>(VisitInvoker{});
  initialize();
  // The plug-in folder also holds the image reader's colour profiles; an
  // empty plug-in path means the program's folder for both.
  image_handler::initialize(
      algorithms::getPluginBasePath(Configuration::instance().pluginPath()).string());
}

template <class Transaction>
RequestHandler<Transaction>::~RequestHandler() {
  // Task threads hold mutex_ shared and use the plug-ins: they end first.
  asyncTasks_.takeAll().clear();
}

template <class Transaction>
void RequestHandler<Transaction>::_loadPlugins() {
  Configuration const& configuration = Configuration::instance();
  boost::filesystem::path const pluginPath(configuration.pluginPath());
  segmenters_ = algorithms::loadPlugins<algorithms::segmentation::Segmenter>(
      configuration.segmenters(), pluginPath);
  featureExtractors_ = algorithms::loadPlugins<algorithms::fe::FeatureExtractor>(
      _filterNonUnitTestPlugins(configuration.featureTypes()), pluginPath);
  textEncoders_ = algorithms::loadPlugins<algorithms::text_encoder::TextEncoder>(
      configuration.textEncoderTypes(), pluginPath);
  bitcodeMappers_ = algorithms::loadPlugins<algorithms::mapping::bitcodes::Mapper>(
      _createFeatureBitcodeMap(), pluginPath);
  automatedTaggers_ = algorithms::loadPlugins<algorithms::tagging::Tagger>(
      _filterNonUnitTestPlugins(configuration.automatedTaggers()), pluginPath);
  recommendationTaggers_ = algorithms::loadPlugins<algorithms::tagging::Tagger>(
      configuration.recommendationTaggers(), pluginPath);
  featureTaggerAssignments_ = configuration.featureTaggerAssignments();
  taggerFeatureAssignments_ = configuration.taggerFeatureAssignments();
  if (_contains(configuration.featureTypes(), texts::kUnitTestExtractor)) {
    featureExtractors_.push_back(std::make_shared<utility::FeatureExtractorUnitTest>());
  }
  if (_contains(configuration.automatedTaggers(), texts::kUnitTestTagger)) {
    automatedTaggers_.push_back(std::make_shared<utility::TaggerUnitTest>());
  }
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::Request const& request) -> Reply {
  throwRequestNotImplemented(typeid(request));
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(messages::InvalidRequest const& request) -> Reply {
  return std::make_unique<messages::StatusReply>(error_handling::UNSPECIFIED_ERROR,
                                                 request.description());
}

template <class Transaction>
auto RequestHandler<Transaction>::getPluginInfos(std::deque<std::string> const& names) const
    -> PluginInfoList {
  auto const selected = [&](algorithms::Module const& plugin) {
    return names.empty() || _contains(names, plugin.getName());
  };
  PluginInfoList infos;
  for (auto const& segmenter : segmenters_) {
    if (selected(*segmenter)) infos.push_back(_createPluginInfo(*segmenter));
  }
  for (auto const& tagger : automatedTaggers_) {
    if (selected(*tagger)) infos.push_back(_createPluginInfo(*tagger));
  }
  for (auto const& extractor : featureExtractors_) {
    if (!selected(*extractor)) continue;
    infos.push_back(_createPluginInfo(*extractor));
    auto const mapper = bitcodeMappers_.find(extractor->getName());
    if (mapper != bitcodeMappers_.end()) infos.push_back(_createPluginInfo(*mapper->second));
  }
  return infos;
}

template class RequestHandler<EngineTransaction>;

}  // namespace qor::tessiv::engine
