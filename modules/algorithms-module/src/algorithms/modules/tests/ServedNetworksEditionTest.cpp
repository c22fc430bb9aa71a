// The networks bin/data serves, set up as the engine of the Lightroom
// plug-in edition sets them up, on photos of Debian's opencv-doc: no role
// that runs a placeholder there (the build's manifest names them) leaves a
// tag, since a photographer searches by the tags the server stores. Trained
// networks, where the build serves them, tag as they will.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>

#include "EditionTestSupport.hpp"
#include "PluginTestSupport.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"

#ifndef QOR_SERVED_PLUGIN_BASE
#error "QOR_SERVED_PLUGIN_BASE must name the plug-in folder the server runs in"
#endif

namespace qor::algorithms {
namespace {

namespace fs = std::filesystem;

fs::path const kDocPhotos = "/usr/share/doc/opencv-doc/opencv4/html";
fs::path const kSamplePhotos = "/usr/share/doc/opencv-doc/examples/data";

// The names each role's outputs reach in the shipped vocabularies. The
// scene classifier heads leave out "portrait" and "people", which the
// object detector gives as well.
struct RoleTags {
  char const* role;
  char const* tagger;
  std::vector<std::string> names;
};
// clang-format off
std::vector<RoleTags> const kRoleTags = {
    {"appeal",                 "AppealTagger",       {"image_aesthetics"}},
    {"scene classifier heads", "SceneContentTagger", {"landscape", "group", "closeup", "framing", "leading_lines",
                                                      "night", "beach", "tree", "flower", "food", "sky", "sparrow",
                                                      "eagle", "owl", "birds", "smiling", "child", "crowd"}},
    {"people attributes",      "SceneContentTagger", {"black_hair", "brown_hair", "blond_hair", "red_hair", "front",
                                                      "back", "standing", "kneeling", "lying", "sitting"}},
    {"object detection",       "SceneContentTagger", {"people", "portrait", "bicycle", "car", "motorcycle", "bus",
                                                      "truck", "vehicles"}},
    {"age",                    "PortraitTagger",     {"baby", "child", "young_adult", "adult", "senior"}},
    {"gender",                 "PortraitTagger",     {"male", "female"}},
    {"smile",                  "PortraitTagger",     {"smiling", "not_smiling", "smile_score", "overall_smile_score"}},
    {"eyes",                   "PortraitTagger",     {"eyes_open", "eyes_closed", "eyes_open_score",
                                                      "overall_eyes_open_score", "all_eyes_closed"}},
    {"beard",                  "PortraitTagger",     {"beard", "no_beard"}},
    {"glasses",                "PortraitTagger",     {"no_glasses", "glasses", "sunglasses"}},
};
// clang-format on

// The roles the manifest of the served folder names as placeholders.
std::set<std::string> _placeholderRoles() {
  std::ifstream manifest(fs::path(QOR_SERVED_PLUGIN_BASE) / "data" / "networks.txt");
  std::string const prefix = "placeholder: ";
  std::set<std::string> roles;
  for (std::string line; std::getline(manifest, line);) {
    if (line.rfind(prefix, 0) != 0) continue;
    std::istringstream list(line.substr(prefix.size()));
    for (std::string role; std::getline(list, role, ',');) {
      roles.insert(role.substr(role.find_first_not_of(' ')));
    }
  }
  return roles;
}

// A frontal face of the face segmenter at the centre (x, y), w x h of the
// photo.
std::shared_ptr<segmentation::FaceImageRegion> _face(int index, float x, float y, float w,
                                                     float h) {
  return std::make_shared<segmentation::FaceImageRegion>("FaceRegionSegmenter", 0, index,
                                                         segmentation::RegionPoint{x, y}, w, h,
                                                         0.0f, segmentation::FACE_REGION_0);
}

TEST(ServedNetworksEditionTest, PlaceholderRolesLeaveNoTagOnRealPhotos) {
  fs::path const portrait = kDocPhotos / "227943776_1.jpg";
  if (!fs::exists(portrait)) GTEST_SKIP() << "opencv-doc is not installed";
  std::set<std::string> const placeholders = _placeholderRoles();
  ASSERT_FALSE(placeholders.empty()) << "no manifest in " << QOR_SERVED_PLUGIN_BASE;

  std::vector<std::string> const taggers = {"AppealTagger", "SceneContentTagger", "PortraitTagger",
                                            "FocusCheckTagger"};
  tessiv::utility::Configuration& configuration = testing::configureLightroomPart(
      {.segmenters = {"WholeImageSegmenter"},
       .automatedTaggers = {"AppealTagger", "SceneContentTagger", "PortraitTagger"},
       .recommendationTaggers = {"FocusCheckTagger"}},
      QOR_SERVED_PLUGIN_BASE);
  misc::NeuralNetFactory& factory = misc::NeuralNetFactory::instance();
  std::map<std::string, std::shared_ptr<tagging::Tagger>> plugins;
  for (std::string const& name : taggers) {
    auto const plugin = testing::loadPlugin<tagging::Tagger>(name);
    if (configuration.neuralNetAssignments().contains(name)) plugin->setNeuralNetFactory(&factory);
    plugin->setPluginParameters(configuration.pluginParameters());
    plugin->loadResources();
    plugins[name] = plugin;
  }

  // The portrait's face (drawn by eye) as a large face and, around its
  // centre, as a small one that the focus check hands its network.
  int const largeFace = 10001;
  int const smallFace = 10002;
  std::map<std::string, std::set<std::string>> tags;
  std::map<int, std::set<std::string>> focus;
  for (fs::path const& path : {portrait, kSamplePhotos / "messi5.jpg"}) {
    cv::Mat const photo = cv::imread(path.string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty()) << path;
    misc::ImageWrapper wrapper(photo);
    testing::segmentWith(wrapper, {"WholeImageSegmenter"});
    if (path == portrait) {
      wrapper.addImageRegion(_face(largeFace, 0.49f, 0.31f, 0.34f, 0.42f));
      wrapper.addImageRegion(_face(smallFace, 0.49f, 0.31f, 0.2f, 0.25f));
    }
    for (std::string const& name : taggers) {
      for (tagging::LocalizedAnnotationResult const& region : plugins[name]->annotate(wrapper)) {
        for (tagging::AnnotationResult const& tag : region.annotations) {
          tags[name].insert(tag.name);
          if (name == "FocusCheckTagger") focus[region.regionIndex].insert(tag.name);
        }
      }
    }
  }

  for (RoleTags const& role : kRoleTags) {
    if (!placeholders.contains(role.role)) continue;
    for (std::string const& name : role.names) {
      EXPECT_FALSE(tags[role.tagger].contains(name))
          << role.tagger << " tagged \"" << name << "\" for the placeholder of " << role.role;
    }
  }
  // The keypoint sharpness judges the large face without a network; the
  // small one is the network's.
  EXPECT_TRUE(focus[largeFace].contains("face_in_focus_score"));
  if (placeholders.contains("small-face focus")) {
    EXPECT_TRUE(focus[smallFace].empty()) << "the small-face focus placeholder scored a face";
  }
  factory.reset();
}

}  // namespace
}  // namespace qor::algorithms
