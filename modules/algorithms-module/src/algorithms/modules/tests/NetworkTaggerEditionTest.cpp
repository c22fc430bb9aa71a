// The plug-ins that run networks as the engine of the Lightroom plug-in
// edition sets them up: loaded by name from the program folder, given that
// edition's plug-in parameters, networks and tasks on the program folder's
// data (the build puts the placeholder networks, the vocabularies, the BPE
// merges and a link to the landmark model there), checked by the engine's own
// settings transfer, then loadResources and one photo or prompt each.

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

// The plug-ins of one test, by the engine's lists.
struct PluginLists {
  ApiInitializer::Names features;
  ApiInitializer::Names textEncoders;
  ApiInitializer::Names automatedTaggers;
  ApiInitializer::Names recommendationTaggers;

  std::set<std::string> all() const {
    std::set<std::string> names;
    for (auto const* list : {&features, &textEncoders, &automatedTaggers, &recommendationTaggers}) {
      names.insert(list->begin(), list->end());
    }
    return names;
  }
};

PluginLists const TAGGERS = {
    {}, {}, {"AppealTagger", "SceneContentTagger"}, {"FocusCheckTagger", "BlurLevelTagger"}};
PluginLists const EMBEDDINGS = {{"SceneEmbeddingExtractor"}, {"PromptEncoder"}, {}, {}};

template <typename Map>
Map _of(std::set<std::string> const& plugins, Map const& map) {
  Map kept;
  for (auto const& [key, value] : map) {
    if (plugins.contains(key)) kept.emplace(key, value);
  }
  return kept;
}

// The edition's settings of the listed plug-ins alone (the other plug-ins'
// networks are not part of this build), with nothing else configured.
ApiInitializer _settingsOf(ApiInitializer const& edition, PluginLists const& lists) {
  std::set<std::string> const plugins = lists.all();
  ApiInitializer::NameSetMap const assignments = _of(plugins, edition.neuralNetAssignments());
  ApiInitializer::NeuralNetParameters networks;
  for (auto const& [plugin, names] : assignments) {
    for (std::string const& name : names)
      networks.emplace(name, edition.neuralNetParameter().at(name));
  }
  ApiInitializer::NeuralNetTasks tasks;
  for (auto const& [task, network] : edition.neuralNetTasks()) {
    if (plugins.contains(task.first)) tasks.emplace(task, network);
  }
  std::set<std::string> const features(lists.features.begin(), lists.features.end());
  return ApiInitializer(
      edition.sessionCleanupInterval(), edition.databaseHostAddress(), edition.databaseTcpPort(),
      "", edition.databaseUsername(), "", /*databaseEnabled=*/false,
      /*performAutomaticDatabaseUpdates=*/false, edition.lazyResourceCreation(), 1,
      edition.minimumImageDimension(), edition.minimumPreviewDimensionRaw(),
      edition.minimumPreviewDimensionDng(), false, {}, lists.features, lists.textEncoders,
      edition.distanceMeasures(), _of(features, edition.distanceMeasuresAssignments()),
      _of(features, edition.extractorTextEncoderAssignments()), {}, "", {}, edition.reSortLimit(),
      edition.reSortMoveLimit(), {}, {}, {}, lists.automatedTaggers, lists.recommendationTaggers,
      {}, {}, _of(plugins, edition.pluginParameters()), edition.inferenceEngine(), networks,
      assignments, tasks, edition.pluginPath(), "", "");
}

// The factory of the process with the networks of the settings transfer's
// result for the listed plug-ins.
tessiv::utility::Configuration& _configured(PluginLists const& lists) {
  tessiv::api::InitializationData data;
  data.pluginPath = testing::PLUGIN_BASE;
  ApiInitializer const edition =
      tessiv::api::initialization::_getApiInitializerForLightroomPlugin(data);
  for (std::string const& plugin : lists.all()) {
    EXPECT_TRUE(edition.pluginParameters().contains(plugin)) << plugin;
  }
  tessiv::utility::Configuration& configuration =
      tessiv::utility::ConfigurationInitializer<ApiInitializer>()(_settingsOf(edition, lists));
  misc::NeuralNetFactory& factory = misc::NeuralNetFactory::instance();
  factory.reset();
  factory.setParameterMap(configuration.neuralNetParameter());
  factory.setAssignmentMap(configuration.neuralNetAssignments());
  factory.setTasksMap(configuration.neuralNetTasks());
  return configuration;
}

TEST(NetworkTaggerEditionTest, LightroomEditionSetsUpEveryNetworkTagger) {
  tessiv::utility::Configuration& configuration = _configured(TAGGERS);
  misc::NeuralNetFactory& factory = misc::NeuralNetFactory::instance();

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

// A photo's scene embedding and a prompt's encoding have the same length:
// 1024 floats, the 4,096 bytes the engine stores per photo.
TEST(NetworkTaggerEditionTest, LightroomEditionSetsUpTheEmbeddingPlugins) {
  tessiv::utility::Configuration& configuration = _configured(EMBEDDINGS);
  misc::NeuralNetFactory& factory = misc::NeuralNetFactory::instance();

  auto const extractor = testing::loadPlugin<fe::FeatureExtractor>("SceneEmbeddingExtractor");
  extractor->setNeuralNetFactory(&factory);
  extractor->setPluginParameters(configuration.pluginParameters());
  extractor->loadResources();
  EXPECT_EQ(extractor->getDescriptorSize(), 4096);
  cv::Mat photo(480, 640, CV_8UC3);
  cv::randu(photo, 0, 256);
  misc::ImageWrapper wrapper(photo);
  testing::segmentWith(wrapper, {"WholeImageSegmenter"});
  auto const photoDescriptors = extractor->compute(wrapper);
  ASSERT_EQ(photoDescriptors.size(), 1u);
  EXPECT_EQ(photoDescriptors[0].regionIndex, 1);
  EXPECT_EQ(photoDescriptors[0].descriptor.values.size() * sizeof(float), 4096u);

  auto const encoder = testing::loadPlugin<text_encoder::TextEncoder>("PromptEncoder");
  encoder->setNeuralNetFactory(&factory);
  encoder->setPluginParameters(configuration.pluginParameters());
  encoder->loadResources();
  EXPECT_EQ(encoder->encode("a dog on the beach").values.size(), 1024u);
  factory.reset();
}

}  // namespace
}  // namespace qor::algorithms
