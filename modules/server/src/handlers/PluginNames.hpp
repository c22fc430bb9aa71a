#pragma once

// The names of the engine's analysis plug-ins that the handlers and the
// culling helpers hand over or look up, and of the culling clusters they
// create, word for word: the engine finds its plug-ins and their stored
// results by these names, the plug-in shows the clusters under them.

namespace qor::lrplugin::request_handling::plugin_names {

// clang-format off
// Segmenters.
inline constexpr char WHOLE_IMAGE_SEGMENTER[]     = "WholeImageSegmenter";
inline constexpr char FACE_REGION_SEGMENTER[]     = "FaceRegionSegmenter";

// Feature extractors.
inline constexpr char SCENE_EMBEDDING_EXTRACTOR[] = "SceneEmbeddingExtractor";
inline constexpr char COLOR_HISTOGRAM_EXTRACTOR[] = "ColorHistogramExtractor";
inline constexpr char FACE_IDENTITY_EXTRACTOR[]   = "FaceIdentityExtractor";
inline constexpr char EXTERNAL_FACE_EXTRACTOR[]   = "ExternalFaceExtractor";

// Taggers.
inline constexpr char PORTRAIT_TAGGER[]           = "PortraitTagger";
inline constexpr char FULL_SIZE_TAGGER[]          = "FullSizeTagger";
inline constexpr char BLUR_LEVEL_TAGGER[]         = "BlurLevelTagger";
inline constexpr char BRIGHTNESS_TAGGER[]         = "BrightnessTagger";
inline constexpr char SCENE_GRID_TAGGER[]         = "SceneGridTagger";
inline constexpr char FOCUS_CHECK_TAGGER[]        = "FocusCheckTagger";

// Culling clusters.
inline constexpr char REJECTED_CLUSTER[]          = "Rejected";
inline constexpr char SELECTED_CLUSTER[]          = "Selected";
// clang-format on

}  // namespace qor::lrplugin::request_handling::plugin_names
