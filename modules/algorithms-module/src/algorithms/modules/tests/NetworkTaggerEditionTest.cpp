// The network taggers as the engine of the Lightroom plug-in edition sets
// them up: loaded by name from the program folder, given that edition's
// plug-in parameters, networks and tasks on the program folder's data (the
// build puts the placeholder networks, the vocabularies and a link to the
// landmark model there), checked by the engine's own settings transfer, then
// loadResources and one photo each.

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "PluginTestSupport.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"
#include "qor/tessiv/configuration/InitializeForQor.hpp"

namespace qor::algorithms {
namespace {

using tessiv::api::ApiInitializer;

std::set<std::string> const TAGGERS = {"AppealTagger", "SceneContentTagger", "FocusCheckTagger",
                                       "BlurLevelTagger"};

template <typename Map>
Map _ofTaggers(Map const& map) {
  Map kept;
  for (auto const& [key, value] : map) {
    if (TAGGERS.contains(key)) kept.emplace(key, value);
  }
  return kept;
}

// The edition's settings of the four taggers alone (the other plug-ins'
// networks are not part of this build), with nothing else configured.
ApiInitializer _taggerSettings(ApiInitializer const& edition) {
  ApiInitializer::NameSetMap const assignments = _ofTaggers(edition.neuralNetAssignments());
  ApiInitializer::NeuralNetParameters networks;
  for (auto const& [plugin, names] : assignments) {
    for (std::string const& name : names)
      networks.emplace(name, edition.neuralNetParameter().at(name));
  }
  ApiInitializer::NeuralNetTasks tasks;
  for (auto const& [task, network] : edition.neuralNetTasks()) {
    if (TAGGERS.contains(task.first)) tasks.emplace(task, network);
  }
  ApiInitializer::PluginParameters parameters;
  for (auto const& [plugin, values] : edition.pluginParameters()) {
    if (TAGGERS.contains(plugin)) parameters.emplace(plugin, values);
  }
  return ApiInitializer(
      edition.sessionCleanupInterval(), edition.databaseHostAddress(), edition.databaseTcpPort(),
      "", edition.databaseUsername(), "", /*databaseEnabled=*/false,
      /*performAutomaticDatabaseUpdates=*/false, edition.lazyResourceCreation(), 1,
      edition.minimumImageDimension(), edition.minimumPreviewDimensionRaw(),
      edition.minimumPreviewDimensionDng(), false, {}, {}, {}, {}, {}, {}, {}, "", {},
      edition.reSortLimit(), edition.reSortMoveLimit(), {}, {}, {},
      {"AppealTagger", "SceneContentTagger"}, {"FocusCheckTagger", "BlurLevelTagger"}, {}, {},
      parameters, edition.inferenceEngine(), networks, assignments, tasks, edition.pluginPath(), "",
      "");
}

TEST(NetworkTaggerEditionTest, LightroomEditionSetsUpEveryNetworkTagger) {
  tessiv::api::InitializationData data;
  data.pluginPath = testing::PLUGIN_BASE;
  ApiInitializer const edition =
      tessiv::api::initialization::_getApiInitializerForLightroomPlugin(data);
  for (std::string const& tagger : TAGGERS) {
    EXPECT_TRUE(edition.pluginParameters().contains(tagger)) << tagger;
  }
  tessiv::utility::Configuration& configuration =
      tessiv::utility::ConfigurationInitializer<ApiInitializer>()(_taggerSettings(edition));

  misc::NeuralNetFactory& factory = misc::NeuralNetFactory::instance();
  factory.reset();
  factory.setParameterMap(configuration.neuralNetParameter());
  factory.setAssignmentMap(configuration.neuralNetAssignments());
  factory.setTasksMap(configuration.neuralNetTasks());

  cv::Mat photo(480, 640, CV_8UC3);
  cv::randu(photo, 0, 256);
  struct Expected {
    std::string name;
    std::int32_t major;
    std::size_t results;
  };
  // The focus check answers for its face, the blur level for the photo and
  // the face.
  for (Expected const& tagger :
       {Expected{"AppealTagger", 1, 1}, Expected{"SceneContentTagger", 2, 1},
        Expected{"FocusCheckTagger", 1, 1}, Expected{"BlurLevelTagger", 1, 2}}) {
    auto const plugin = testing::loadPlugin<tagging::Tagger>(tagger.name);
    EXPECT_EQ(plugin->getName(), tagger.name);
    EXPECT_EQ(plugin->getMajorVersion(), tagger.major);
    EXPECT_EQ(plugin->getMinorVersion(), 0);
    if (configuration.neuralNetAssignments().contains(tagger.name)) {
      plugin->setNeuralNetFactory(&factory);
    }
    plugin->setPluginParameters(configuration.pluginParameters());
    plugin->loadResources();
    EXPECT_FALSE(plugin->getAnnotations().empty());

    misc::ImageWrapper wrapper(photo);
    testing::segmentWith(wrapper, {"WholeImageSegmenter"});
    wrapper.addImageRegion(std::make_shared<segmentation::FaceImageRegion>(
        "FaceRegionSegmenter", 0, 10001, segmentation::RegionPoint{0.5f, 0.5f}, 0.3f, 0.4f, 0.0f,
        segmentation::FACE_REGION_0));
    EXPECT_EQ(plugin->annotate(wrapper).size(), tagger.results) << tagger.name;
  }
  factory.reset();
}

}  // namespace
}  // namespace qor::algorithms
