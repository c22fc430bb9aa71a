#pragma once

// The fixed tables of the scene-content tagger: which task serves which
// classifier head, where each source's node indices start, and the
// thresholds of the detector classes and of the specialised people
// network's sub-classifiers. Scores and thresholds are floats.

#include <array>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qor::algorithms::tagging::scene {

// clang-format off
inline std::array<std::pair<char const*, char const*>, 5> const CLASSIFIER_TASKS = {{
    {"global",   "GLOBAL_CLASSIFIERS"},
    {"local",    "LOCAL_CLASSIFIERS"},
    {"detector", "DETECTOR_CLASSIFIERS"},
    {"bird",     "BIRD_CLASSIFIERS"},
    {"people",   "PEOPLE_CLASSIFIERS"},
}};
inline constexpr float CLASSIFIER_THRESHOLD = 0.75f;

// There is no source at 20000. The detector head and the detector share
// "detector": head position c and detector class c are one node.
inline std::unordered_map<std::string, unsigned> const INDEX_OFFSETS = {
    {"global",      0},     {"local",       10000}, {"detector", 30000}, {"bird",  40000},
    {"people",      50000}, {"hair_color",  60000}, {"orientation", 70000}, {"poses", 80000},
};

inline std::set<std::string> const DETECTOR_CLASSES = {
    "bicycle", "bus", "car", "motorcycle", "people", "truck"};
inline std::map<std::string, float> const DETECTOR_CONFIDENCE_THRESHOLDS = {
    {"bus", 0.9f}, {"truck", 0.9f}, {"motorcycle", 0.9f}, {"car", 0.65f}, {"bicycle", 0.8f},
    {"people", 0.65f}};
inline constexpr float DETECTOR_CONFIDENCE_THRESHOLD = 0.7f;
// The larger of a box's relative width and height must reach this.
inline std::map<std::string, float> const DETECTOR_MIN_BOX_SIZES = {{"people", 0.13f}};
inline constexpr float DETECTOR_MIN_BOX_SIZE = 0.2f;

inline std::array<std::pair<char const*, char const*>, 1> const SPECIALIZED_CLASSIFIER_TASKS = {{
    {"people", "SPECIALIZED_PEOPLE_CLASSIFIERS"},
}};
inline std::map<std::string, std::vector<std::string>> const SUB_CLASSIFIERS = {
    {"people", {"hair_color", "orientation", "poses"}}};
inline std::map<std::string, std::map<std::string, float>> const SUB_CLASSIFIER_THRESHOLDS = {
    {"hair_color",  {{"black_hair", 0.7f}, {"brown_hair", 0.7f}, {"blond_hair", 0.7f},
                     {"red_hair", 0.88f}}},
    {"orientation", {{"front", 0.7f}, {"back", 0.995f}}},
    {"poses",       {{"standing", 0.9f}, {"kneeling", 0.99f}, {"lying", 0.98f},
                     {"sitting", 0.98f}}},
};
inline constexpr float SUB_CLASSIFIER_THRESHOLD = 0.7f;
// clang-format on

/// The entry of `name` in `table`, else `fallback`.
inline float thresholdOf(std::map<std::string, float> const& table, std::string const& name,
                         float fallback) {
  auto const found = table.find(name);
  return found == table.end() ? fallback : found->second;
}

}  // namespace qor::algorithms::tagging::scene
