/*
 * Builds the table of similarity distance limits that the client can ask for and fills it from the
 * engine. There is one entry per feature and level, plus a bitcode variant for the features that
 * have codes. Each entry's protocol level is converted to the engine's level, and the engine call
 * picks text retrieval for text prompts and plain retrieval for the others.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetDistanceLimits.hpp"

#include <stdexcept>

#include "PluginNames.hpp"
#include "SearchHandlerTexts.hpp"
#include "qor/lrplugin/request_handling/responses/DistanceLimitsResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;

namespace {

// TEXT_PROMPT shares the scene-embedding extractor; the return after the switch covers values
// outside the enum.
std::string_view _featureType(SimilaritySearchFeature feature) {
  switch (feature) {
    case SimilaritySearchFeature::SCENE_EMBEDDING:
    case SimilaritySearchFeature::TEXT_PROMPT:
      return plugin_names::kSceneEmbeddingExtractor;
    case SimilaritySearchFeature::COLOR_HISTOGRAM:
      return plugin_names::kColorHistogramExtractor;
    case SimilaritySearchFeature::FACE_IDENTITY:
      return plugin_names::kFaceIdentityExtractor;
  }
  return plugin_names::kSceneEmbeddingExtractor;
}

}  // namespace

// Gives 18 entries: 6 each for scene embedding and color histogram, which have bitcode variants,
// and 3 each for face identity and text prompt. Every entry has the placeholder limit -1.
std::vector<DistanceLimitEntry> distanceLimitEntries() {
  std::vector<DistanceLimitEntry> entries;
  for (auto const feature :
       {SimilaritySearchFeature::SCENE_EMBEDDING, SimilaritySearchFeature::COLOR_HISTOGRAM,
        SimilaritySearchFeature::FACE_IDENTITY, SimilaritySearchFeature::TEXT_PROMPT}) {
    bool const withCodes = feature == SimilaritySearchFeature::SCENE_EMBEDDING ||
                           feature == SimilaritySearchFeature::COLOR_HISTOGRAM;
    // Levels 1 to 3 are the only ones the handler accepts.
    for (std::uint32_t level = 1; level <= 3; ++level) {
      entries.emplace_back(feature, /*withBitcodes=*/false, level, -1.0F);
      if (withCodes) entries.emplace_back(feature, /*withBitcodes=*/true, level, -1.0F);
    }
  }
  return entries;
}

std::unique_ptr<BaseResponse> RequestHandlerGetDistanceLimits::handleRequest(
    GetDistanceLimitsRequest const& request) {
  checkInitialized();
  std::vector<DistanceLimitEntry> entries = distanceLimitEntries();
  for (DistanceLimitEntry& entry : entries) {
    // The entries are built in this file, so this guard only trips if distanceLimitEntries changes
    // its level range.
    if (entry.level() < 1 || entry.level() > 3) {
      throw std::runtime_error(std::string(texts::kUnknownDistanceLevel));
    }
    // The wire counts from restrictive (1), the engine from loose (1).
    auto const engineLevel = static_cast<api::DistanceLimitLevel>(4 - entry.level());
    // Text prompts are looked up with text retrieval limits, even though they use the
    // scene-embedding extractor.
    auto const application = entry.feature() == SimilaritySearchFeature::TEXT_PROMPT
                                 ? api::DistanceLimitApplication::TEXT_RETRIEVAL
                                 : api::DistanceLimitApplication::RETRIEVAL;
    auto const limit = api::getDistanceLimit(
        api::GetDistanceLimitData(std::string(_featureType(entry.feature())), engineLevel,
                                  entry.withBitcodes(), application));
    // A failed lookup keeps the result's default 0.0.
    entry = DistanceLimitEntry(entry.feature(), entry.withBitcodes(), entry.level(),
                               limit->distanceLimit);
  }
  return respond<DistanceLimitsResponse>(request, entries);
}

}  // namespace qor::lrplugin::request_handling::request_handler
