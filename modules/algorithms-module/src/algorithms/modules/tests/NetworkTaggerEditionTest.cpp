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

#include "EditionTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"

namespace qor::algorithms {
namespace {

// The plug-ins of each test alone: the other plug-ins' networks are not
// part of this build.
testing::EditionPart const TAGGERS = {
    .automatedTaggers = {"AppealTagger", "SceneContentTagger"},
    .recommendationTaggers = {"FocusCheckTagger", "BlurLevelTagger"}};
testing::EditionPart const EMBEDDINGS = {.featureTypes = {"SceneEmbeddingExtractor"},
                                         .textEncoders = {"PromptEncoder"}};

TEST(NetworkTaggerEditionTest, LightroomEditionSetsUpEveryNetworkTagger) {
  tessiv::utility::Configuration& configuration = testing::configureLightroomPart(TAGGERS);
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
  tessiv::utility::Configuration& configuration = testing::configureLightroomPart(EMBEDDINGS);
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
