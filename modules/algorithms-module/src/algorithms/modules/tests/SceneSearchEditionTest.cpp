// The scene embedding and the prompt encoder as the engine of the Lightroom
// plug-in edition runs them, on the build's placeholder networks and data:
// the engine's request handler on a database of its own registers a photo,
// stores its whole-image embedding as one 4,096-byte blob, and a text prompt
// encoded by the prompt encoder finds the photo.

#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "EditionTestSupport.hpp"
#include "qor/tessiv/engine/core/RequestHandler.hpp"
#include "qor/tessiv/engine/database/utility/SchemaStatements.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/StatusReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesByTextDescriptionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"
#include "qor/testing/EnginePool.hpp"
#include "qor/testing/RawDb.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::algorithms {
namespace {

TEST(SceneSearchEditionTest, ARegisteredPhotoIsFoundByATextPrompt) {
  namespace engine = tessiv::engine;
  namespace messages = engine::messages;
  ::qor::testing::TempFolder const folder("scene-engine");
  std::string const database = folder.file("backend.db");
  ASSERT_EQ(tessiv::utility::sqliteCreate(database, true), tessiv::utility::kSqliteCreateDone);
  testing::configureLightroomPart({.segmenters = {"WholeImageSegmenter"},
                                   .featureTypes = {"SceneEmbeddingExtractor"},
                                   .textEncoders = {"PromptEncoder"},
                                   .database = database});
  ::qor::testing::repointEnginePool();
  auto handler = std::make_unique<engine::RequestHandler<engine::EngineTransaction>>();

  cv::Mat pixels(600, 800, CV_8UC3);
  cv::randu(pixels, 0, 256);
  std::string const path = folder.file("beach.jpg");
  ASSERT_TRUE(cv::imwrite(path, pixels));
  std::string const uri = "file://" + path;
  auto const registered = handler->dispatch(messages::RegisterImagesRequest(
      std::deque<engine::UnregisteredImage>{engine::UnregisteredImage(uri)}));
  auto const* statuses = dynamic_cast<messages::ImagesStatusReply const*>(registered.get());
  ASSERT_NE(statuses, nullptr);
  EXPECT_EQ(statuses->imagesStatus().at(uri).statusCode, 0u)
      << statuses->imagesStatus().at(uri).description;

  // The byte length of every stored scene embedding, one per row.
  EXPECT_EQ(::qor::testing::RawDb(database).rows(
                "SELECT length(feature_data) FROM SceneEmbeddingExtractor_descriptors"),
            std::vector<std::string>{"4096"});

  auto const found = handler->dispatch(messages::GetImagesByTextDescriptionRequest(
      "a dog on the beach", "SceneEmbeddingExtractor", 10, -1.0F, false, true));
  auto const* images = dynamic_cast<messages::ImagesReply const*>(found.get());
  ASSERT_NE(images, nullptr) << [&] {
    auto const* status = dynamic_cast<messages::StatusReply const*>(found.get());
    return status != nullptr ? status->description() : std::string("another reply");
  }();
  ASSERT_TRUE(images->hasSpecificFeatureList());
  auto const& list = images->specificFeatureLists().at("SceneEmbeddingExtractor");
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].registeredImage().fileUri(), uri);

  handler.reset();
  ::qor::testing::enginePool().reset();
  misc::NeuralNetFactory::instance().reset();
}

}  // namespace
}  // namespace qor::algorithms
