#pragma once

// The names of the engine's analysis plug-ins that the handlers and the
// culling helpers hand over or look up, and of the culling clusters they
// create, word for word: the engine finds its plug-ins and their stored
// results by these names, the plug-in shows the clusters under them.

#include <string_view>

namespace qor::lrplugin::request_handling::plugin_names {

// clang-format off
// Segmenters.
inline constexpr std::string_view kWholeImageSegmenter     = "WholeImageSegmenter";
inline constexpr std::string_view kFaceRegionSegmenter     = "FaceRegionSegmenter";

// Feature extractors.
inline constexpr std::string_view kSceneEmbeddingExtractor = "SceneEmbeddingExtractor";
inline constexpr std::string_view kColorHistogramExtractor = "ColorHistogramExtractor";
inline constexpr std::string_view kFaceIdentityExtractor   = "FaceIdentityExtractor";
inline constexpr std::string_view kExternalFaceExtractor   = "ExternalFaceExtractor";

// Taggers.
inline constexpr std::string_view kPortraitTagger          = "PortraitTagger";
inline constexpr std::string_view kFullSizeTagger          = "FullSizeTagger";
inline constexpr std::string_view kBlurLevelTagger         = "BlurLevelTagger";
inline constexpr std::string_view kBrightnessTagger        = "BrightnessTagger";
inline constexpr std::string_view kSceneGridTagger         = "SceneGridTagger";
inline constexpr std::string_view kFocusCheckTagger        = "FocusCheckTagger";

// Culling clusters.
inline constexpr std::string_view kRejectedCluster         = "Rejected";
inline constexpr std::string_view kSelectedCluster         = "Selected";
// clang-format on

}  // namespace qor::lrplugin::request_handling::plugin_names
