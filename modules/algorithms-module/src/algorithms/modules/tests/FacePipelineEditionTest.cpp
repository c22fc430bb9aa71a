// The face plug-ins as the engine of the Lightroom plug-in edition chains
// them, on the build's placeholder networks (whose detector takes saturated
// blue squares for faces): loaded by name from the program folder, set up
// with that edition's settings through the engine's settings transfer, then
// the segmenters, the identity extractor, the portrait tagger and, from the
// tagger's intermediate values, both extractors it feeds, all on one image
// wrapper; then the same chain run by the engine's request handler on a
// database of its own.

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "EditionTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/tessiv/engine/core/RequestHandler.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/engine/messages/replies/AnnotationsWithConfidencesReply.hpp"
#include "qor/tessiv/engine/messages/replies/DescriptorsReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/RegionsReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsWithConfidencesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDescriptorsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"
#include "qor/testing/EnginePool.hpp"
#include "qor/testing/Files.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace {

using segmentation::FaceImageRegion;

template <typename T>
std::shared_ptr<T> _setUp(std::shared_ptr<T> plugin,
                          tessiv::utility::Configuration const& configuration) {
  if (configuration.neuralNetAssignments().contains(plugin->getName())) {
    plugin->setNeuralNetFactory(&misc::NeuralNetFactory::instance());
  }
  plugin->setPluginParameters(configuration.pluginParameters());
  plugin->loadResources();
  return plugin;
}

// The edition's face segmenters, identity extractor and portrait tagger,
// loaded by name from the program folder and set up with `configuration`.
struct FacePlugins {
  std::vector<std::shared_ptr<segmentation::Segmenter>> segmenters;
  std::shared_ptr<fe::FeatureExtractor> identity;
  std::shared_ptr<tagging::Tagger> portraits;
};

FacePlugins _facePlugins(tessiv::utility::Configuration const& configuration) {
  FacePlugins plugins;
  for (auto const& segmenter : loadPlugins<segmentation::Segmenter>(
           {"WholeImageSegmenter", "FaceRegionSegmenter"}, testing::PLUGIN_BASE)) {
    plugins.segmenters.push_back(_setUp(segmenter, configuration));
  }
  plugins.identity =
      _setUp(testing::loadPlugin<fe::FeatureExtractor>("FaceIdentityExtractor"), configuration);
  plugins.portraits = _setUp(testing::loadPlugin<tagging::Tagger>("PortraitTagger"), configuration);
  return plugins;
}

// A 1600 x 1200 JPEG with blue squares of 250 pixels.
std::vector<std::uint8_t> _jpeg(std::vector<cv::Point> const& squares) {
  cv::Mat photo(1200, 1600, CV_8UC3);
  cv::randu(photo, 0, 256);
  for (cv::Point const& at : squares) {
    cv::rectangle(photo, cv::Rect(at, cv::Size(250, 250)), cv::Scalar(255, 0, 0), cv::FILLED);
  }
  std::vector<std::uint8_t> jpeg;
  cv::imencode(".jpg", photo, jpeg);
  return jpeg;
}

// The photo as its JPEG gives it.
cv::Mat _photo(std::vector<cv::Point> const& squares) {
  return cv::imdecode(_jpeg(squares), cv::IMREAD_COLOR);
}

TEST(FacePipelineEditionTest, LightroomEditionFindsDescribesAndTagsFaces) {
  tessiv::utility::Configuration& configuration = testing::configureLightroomPart(
      {.segmenters = {"WholeImageSegmenter", "FaceRegionSegmenter"},
       .featureTypes = {"FaceIdentityExtractor", "ExternalFaceExtractor"},
       .automatedTaggers = {"PortraitTagger"}});
  EXPECT_EQ(configuration.taggerFeatureAssignments().at("PortraitTagger"),
            (std::set<std::string>{"ExternalFaceExtractor", "FaceIdentityExtractor"}));

  auto const [segmenters, identity, portraits] = _facePlugins(configuration);
  auto const external =
      _setUp(testing::loadPlugin<fe::FeatureExtractor>("ExternalFaceExtractor"), configuration);

  misc::ImageWrapper wrapper(_photo({{125, 125}, {1085, 625}}));
  for (auto const& segmenter : segmenters) segmenter->segment(wrapper);
  auto const faces = wrapper.getImageRegions("FaceRegionSegmenter");
  ASSERT_EQ(faces.size(), 2u);
  std::set<int> faceIndices;
  for (auto const& region : faces) {
    auto const face = std::dynamic_pointer_cast<FaceImageRegion const>(region);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getRegionType(), segmentation::FACE_REGION_0);
    EXPECT_GT(face->getLeftEyeWidth(), 0.0f);
    EXPECT_GT(face->getRightEyeWidth(), 0.0f);
    faceIndices.insert(face->getGlobalIndex());
  }

  auto const descriptors = identity->compute(wrapper);
  ASSERT_EQ(descriptors.size(), 2u);
  for (auto const& result : descriptors) {
    EXPECT_TRUE(faceIndices.contains(result.regionIndex));
    EXPECT_EQ(result.descriptor.values.size() * sizeof(float), 512u);
  }

  auto const tagged = portraits->annotateIntermediate(wrapper);
  ASSERT_EQ(tagged.size(), 3u);
  EXPECT_EQ(tagged[0].annotationResult.regionIndex, 1);
  for (std::size_t i = 1; i < tagged.size(); ++i) {
    auto const& tags = tagged[i].annotationResult.annotations;
    ASSERT_FALSE(tags.empty());
    EXPECT_EQ(tags[0].name, "frontal_face");
    EXPECT_FLOAT_EQ(tags[0].confidence, 0.99f);
  }

  // The tagger's intermediate values feed both extractors assigned to it.
  std::vector<tagging::LocalizedIntermediateResult> intermediate;
  for (auto const& entry : tagged) intermediate.push_back(entry.intermediateResult);
  auto const summary = external->continueIntermediate(intermediate);
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary[0].regionIndex, 1);
  EXPECT_EQ(summary[0].descriptor.values.size() * sizeof(float), 20u);
  auto const handedOn = identity->continueIntermediate(intermediate);
  ASSERT_EQ(handedOn.size(), 2u);
  EXPECT_EQ(handedOn[0].descriptor.values, descriptors[0].descriptor.values)
      << "the tagger and the extractor run the same identity network on the same cut-out";

  // A photo without blue squares has no face.
  misc::ImageWrapper plain(_photo({}));
  for (auto const& segmenter : segmenters) segmenter->segment(plain);
  EXPECT_TRUE(plain.getImageRegions("FaceRegionSegmenter").empty());
  EXPECT_TRUE(identity->compute(plain).empty());
  EXPECT_TRUE(portraits->annotateIntermediate(plain).empty());
  misc::NeuralNetFactory::instance().reset();
}

TEST(FacePipelineEditionTest, TheTaggerAndTheExtractorReframeAFaceAtTheEdgeAlike) {
  // Both cut the face segmenter's regions for the identity network, and the
  // engine takes the tagger's descriptors for the extractor's: a face the
  // segmenter brought inside the photo must be framed again alike by both,
  // with the segmenter's landmark model.
  tessiv::utility::Configuration& configuration =
      testing::configureLightroomPart({.segmenters = {"WholeImageSegmenter", "FaceRegionSegmenter"},
                                       .featureTypes = {"FaceIdentityExtractor"},
                                       .automatedTaggers = {"PortraitTagger"}});
  auto const [segmenters, identity, portraits] = _facePlugins(configuration);
  // An extractor that does not know the segmenter's landmark model cuts
  // the region as stored.
  auto const asStored = testing::loadPlugin<fe::FeatureExtractor>("FaceIdentityExtractor");
  asStored->setNeuralNetFactory(&misc::NeuralNetFactory::instance());
  PluginParameters withoutModel = configuration.pluginParameters();
  withoutModel.at("FaceRegionSegmenter").erase("LANDMARK_DETECTOR");
  asStored->setPluginParameters(withoutModel);
  asStored->loadResources();

  // A blue square on the photo's left edge.
  cv::Mat const photo = _photo({{0, 475}});
  misc::ImageWrapper wrapper(photo);
  for (auto const& segmenter : segmenters) segmenter->segment(wrapper);
  auto const faces = wrapper.getImageRegions("FaceRegionSegmenter");
  ASSERT_EQ(faces.size(), 1u);
  auto const face = std::dynamic_pointer_cast<FaceImageRegion const>(faces[0]);
  cv::Point2f corners[4];
  face->getPixelRectangle(photo).points(corners);
  EXPECT_NEAR(std::min({corners[0].x, corners[1].x, corners[2].x, corners[3].x}), 0.0f, 1.0f)
      << "the region's left side lies on the photo's edge";

  auto const descriptors = identity->compute(wrapper);
  ASSERT_EQ(descriptors.size(), 1u);
  std::vector<tagging::LocalizedIntermediateResult> intermediate;
  for (auto const& entry : portraits->annotateIntermediate(wrapper)) {
    intermediate.push_back(entry.intermediateResult);
  }
  auto const handedOn = identity->continueIntermediate(intermediate);
  ASSERT_EQ(handedOn.size(), 1u);
  EXPECT_EQ(handedOn[0].descriptor.values, descriptors[0].descriptor.values);
  auto const stored = asStored->compute(wrapper);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(stored[0].descriptor.values, descriptors[0].descriptor.values);
  misc::NeuralNetFactory::instance().reset();
}

// The same chain through the engine, on a database of its own: a
// registration stores the faces with their eyes, an identity descriptor per
// face, the portrait tags and the external-face summary, and the engine's
// queries read them back; a photo without blue squares gets no face.
TEST(FacePipelineEditionTest, TheEngineStoresFacesIdentitiesAndPortraitTags) {
  namespace engine = tessiv::engine;
  namespace messages = engine::messages;
  ::qor::testing::TempFolder const folder("face-engine");
  std::string const database = folder.file("backend.db");
  ASSERT_EQ(tessiv::utility::sqliteCreate(database, true), tessiv::utility::kSqliteCreateDone);
  testing::configureLightroomPart(
      {.segmenters = {"WholeImageSegmenter", "FaceRegionSegmenter"},
       .featureTypes = {"FaceIdentityExtractor", "ExternalFaceExtractor"},
       .automatedTaggers = {"PortraitTagger"},
       .database = database});
  ::qor::testing::repointEnginePool();
  auto handler = std::make_unique<engine::RequestHandler<engine::EngineTransaction>>();

  std::string const faces = "file://" + folder.file("faces.jpg");
  std::string const plain = "file://" + folder.file("plain.jpg");
  for (auto const& [uri, squares] : std::vector<std::pair<std::string, std::vector<cv::Point>>>{
           {faces, {{125, 125}, {1085, 625}}}, {plain, {}}}) {
    ::qor::testing::writeFile(uri.substr(7), _jpeg(squares));
  }
  auto const registered =
      handler->dispatch(messages::RegisterImagesRequest(std::deque<engine::UnregisteredImage>{
          engine::UnregisteredImage(faces), engine::UnregisteredImage(plain)}));
  auto const* statuses = dynamic_cast<messages::ImagesStatusReply const*>(registered.get());
  ASSERT_NE(statuses, nullptr);
  for (std::string const& uri : {faces, plain}) {
    EXPECT_EQ(statuses->imagesStatus().at(uri).statusCode, 0u)
        << statuses->imagesStatus().at(uri).description;
  }

  std::vector<engine::RegisteredImage> const photos = {engine::RegisteredImage(faces),
                                                       engine::RegisteredImage(plain)};
  auto const regionsReply = handler->dispatch(messages::GetRegionsRequest(photos));
  auto const* regions = dynamic_cast<messages::RegionsReply const*>(regionsReply.get());
  ASSERT_NE(regions, nullptr);
  auto const& found = regions->regions().at(engine::RegisteredImage(faces));
  ASSERT_TRUE(found.contains("FaceRegionSegmenter"));
  std::set<unsigned long long> faceIds;
  for (auto const& [id, region] : found.at("FaceRegionSegmenter")) {
    auto const face = std::dynamic_pointer_cast<FaceImageRegion const>(region);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->getRegionType(), segmentation::FACE_REGION_0);
    EXPECT_GT(face->getLeftEyeWidth(), 0.0f);
    EXPECT_GT(face->getRightEyeWidth(), 0.0f);
    faceIds.insert(id);
  }
  EXPECT_EQ(faceIds.size(), 2u);
  auto const plainRegions = regions->regions().find(engine::RegisteredImage(plain));
  ASSERT_NE(plainRegions, regions->regions().end());
  EXPECT_TRUE(!plainRegions->second.contains("FaceRegionSegmenter") ||
              plainRegions->second.at("FaceRegionSegmenter").empty());

  engine::ExampleImageList examples;
  for (auto photo : photos) examples.addRegisteredImage(std::move(photo));
  auto const descriptorsReply =
      handler->dispatch(messages::GetDescriptorsRequest(std::move(examples)));
  auto const* descriptors = dynamic_cast<messages::DescriptorsReply const*>(descriptorsReply.get());
  ASSERT_NE(descriptors, nullptr);
  // (file URI, feature type) -> byte length of each descriptor, by region
  std::map<std::pair<std::string, std::string>, std::map<unsigned long long, std::size_t>> sizes;
  for (auto const& [uri, feature, byRegion] :
       descriptors->registeredImageExtractorResultAssignments()) {
    for (auto const& [id, values] : byRegion)
      sizes[std::make_pair(uri, feature)][id] = values.size() * 4;
  }
  using Key = std::pair<std::string, std::string>;
  auto const& identities = sizes[Key(faces, "FaceIdentityExtractor")];
  EXPECT_EQ(identities.size(), 2u);
  for (auto const& [id, bytes] : identities) {
    EXPECT_TRUE(faceIds.contains(id)) << id;
    EXPECT_EQ(bytes, 512u);
  }
  auto const& summary = sizes[Key(faces, "ExternalFaceExtractor")];
  ASSERT_EQ(summary.size(), 1u);
  EXPECT_EQ(summary.begin()->second, 20u);
  EXPECT_TRUE(sizes[Key(plain, "FaceIdentityExtractor")].empty());

  auto const tagsReply = handler->dispatch(
      messages::GetAnnotationsWithConfidencesRequest({engine::RegisteredImage(faces)}));
  auto const* tags =
      dynamic_cast<messages::AnnotationsWithConfidencesReply const*>(tagsReply.get());
  ASSERT_NE(tags, nullptr);
  ASSERT_EQ(tags->registeredAnnotatedImagesWithTaggerAndConfidence().size(), 1u);
  auto const& byRegion =
      tags->registeredAnnotatedImagesWithTaggerAndConfidence()[0].localizedTaggingResults();
  for (unsigned long long const id : faceIds) {
    ASSERT_TRUE(byRegion.contains(id)) << id;
    auto const frontal =
        std::find_if(byRegion.at(id).begin(), byRegion.at(id).end(),
                     [](auto const& tag) { return tag.annotation == "frontal_face"; });
    ASSERT_NE(frontal, byRegion.at(id).end()) << id;
    EXPECT_FLOAT_EQ(frontal->confidence, 0.99f);
    EXPECT_EQ(frontal->tagger, "PortraitTagger");
  }

  handler.reset();
  ::qor::testing::enginePool().reset();
  misc::NeuralNetFactory::instance().reset();
}

}  // namespace
}  // namespace qor::algorithms
