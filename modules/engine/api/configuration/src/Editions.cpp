// The four editions, each written as its differences from the Lightroom
// plug-in edition.

#include "Edition.hpp"
#include "qor/tessiv/configuration/InitializeForQor.hpp"

namespace qor::tessiv::api::initialization {

namespace {

// The base that every other edition copies. It keeps resources under pluginPath + "/data/", uses
// ResNet face identity, prepares the thresholds paths before the networks, turns re-sort on,
// creates resources eagerly on one thread, and sets the DNG minimum to the largest std::uint32_t
// value.
Edition const kLightroomPlugin{
    .dataFolder = Edition::DataFolder::PLUGIN_PATH_DATA,
    .announcement = {},
    .networksFirst = false,
    .faceIdentity = Edition::FaceIdentity::RES_NET,
    .segmenters = {"WholeImageSegmenter", "NineCellSegmenter", "FourCellCenterSegmenter",
                   "WideWindowSegmenter", "FaceRegionSegmenter"},
    .recommendationTaggers = {"FocusCheckTagger", "BlurLevelTagger", "BrightnessTagger",
                              "PortraitTagger"},
    .reSort = true,
    .lazyResourceCreation = false,
    .threadsFromHardware = false,
    .minimumPreviewDimensionRaw = 1280,
    .minimumPreviewDimensionDng = 4294967295U,
    .shallCreateThumbnails = false,
};

// Each derived edition is an immediately invoked lambda that starts from a copy of
// kLightroomPlugin. Within this file, namespace-scope objects are initialized in order of
// definition, so the base is complete before it is copied.
Edition const kArdeno = [] {
  Edition edition = kLightroomPlugin;
  edition.dataFolder = Edition::DataFolder::PLUGIN_PATH;
  // EfficientNet also makes buildApiInitializer pass faceIdentityExtractorThresholdsFile instead
  // of the Zk thresholds file.
  edition.faceIdentity = Edition::FaceIdentity::EFFICIENT_NET;
  edition.lazyResourceCreation = true;
  edition.minimumPreviewDimensionRaw = 1024;
  return edition;
}();

Edition const kUnitTest = [] {
  Edition edition = kLightroomPlugin;
  edition.dataFolder = Edition::DataFolder::PLUGIN_PATH;
  edition.announcement = "TessivAPI: InitializeForQOR: Using networks for inference engine CoreML";
  edition.networksFirst = true;
  // DummySegmenter has no row in the shared parameter, assignment or task tables, so it is loaded
  // with none of them.
  edition.segmenters = {"WholeImageSegmenter", "FourCellCenterSegmenter", "WideWindowSegmenter",
                        "NineCellSegmenter",   "DummySegmenter",          "FaceRegionSegmenter"};
  // SceneContentTagger and PortraitTagger are also automated taggers; the loaded set in
  // buildApiInitializer merges the repeats.
  edition.recommendationTaggers = {"BlurLevelTagger", "FocusCheckTagger", "BrightnessTagger",
                                   "PortraitTagger", "SceneContentTagger"};
  edition.reSort = false;
  edition.threadsFromHardware = true;
  edition.minimumPreviewDimensionDng = 1024;
  edition.shallCreateThumbnails = true;
  return edition;
}();

// PortraitTagger still loads, because it is one of the automated taggers, so its face-classifier
// and face-identity networks stay.
Edition const kVelto = [] {
  Edition edition = kLightroomPlugin;
  edition.faceIdentity = Edition::FaceIdentity::EFFICIENT_NET;
  // Without the focus, blur and brightness taggers, so also without their
  // parameters, networks and tasks.
  edition.recommendationTaggers = {};
  edition.minimumPreviewDimensionRaw = 1024;
  edition.minimumPreviewDimensionDng = 1024;
  return edition;
}();

}  // namespace

ApiInitializer _getApiInitializerForLightroomPlugin(InitializationData const& data) {
  return buildApiInitializer(kLightroomPlugin, data);
}

ApiInitializer _getApiInitializerForArdeno(InitializationData const& data) {
  return buildApiInitializer(kArdeno, data);
}

ApiInitializer _getApiInitializerForUnitTest(InitializationData const& data) {
  return buildApiInitializer(kUnitTest, data);
}

ApiInitializer getApiInitializerForVelto(InitializationData const& data) {
  return buildApiInitializer(kVelto, data);
}

}  // namespace qor::tessiv::api::initialization
