// make-plugin-data: writes the data files of the analysis plug-ins that are
// made rather than written by hand, with the plug-ins' own code, below a
// plug-in base folder (the folder of the plug-in kind folders):
//
//   data/ColorHistogramExtractor/HSV_pca.yaml
//       principal components of the colour histograms of generated pictures;
//   data/ColorTagger/lut.flt
//       the colour-palette tagger's HLS lookup table, by the rule below, in
//       the indices of data/ColorTagger/labels.xml (which must be there);
//   bitcodePlugins/LevelHashMapper_ColorHistogramExtractor_C128Q4.bc.model
//       the plain level hash mapper trained on those histograms' projections;
//   bitcodePlugins/LevelHashMapperNormalized_SceneEmbeddingExtractor_C256Q4.bc.model
//       the normalising mapper trained on placeholder unit vectors of 1024
//       values (no scene network is trained here).
//
// The pictures are segmented by the segmenter plug-ins found in the base
// folder. Every input and random draw comes from fixed seeds and OpenCV runs on one
// thread, so two runs write byte-identical files: stored codes stay
// comparable from build to build.
//
//   make-plugin-data <plug-in base folder>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "FeatureExtractorColorHistogram.hpp"
#include "LevelHashITQ.hpp"
#include "LevelHashNormITQ.hpp"
#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/io/TensorFile.hpp"
#include "qor/algorithms/utility/XmlAnnotationsParser.hpp"

namespace {

namespace fs = std::filesystem;
using qor::algorithms::fe::Descriptor;

constexpr std::uint64_t PICTURE_SEED = 20240611;
constexpr std::uint64_t EMBEDDING_SEED = 20240612;
constexpr std::uint64_t TRAINING_SEED = 20240613;
constexpr int PICTURES = 600;
constexpr int PICTURE_SIDE = 224;
constexpr int PCA_COMPONENTS = 64;
constexpr int EMBEDDINGS = 512;
constexpr int EMBEDDING_LENGTH = 1024;

// --- colour histograms of generated pictures ---------------------------------

cv::Scalar _randomColour(cv::RNG& rng) {
  cv::Mat hsv(1, 1, CV_8UC3,
              cv::Scalar(rng.uniform(0, 180), rng.uniform(0, 256), rng.uniform(0, 256)));
  cv::Mat bgr;
  cv::cvtColor(hsv, bgr, cv::COLOR_HSV2BGR);
  cv::Vec3b const c = bgr.at<cv::Vec3b>(0, 0);
  return cv::Scalar(c[0], c[1], c[2]);
}

// A picture of a few coloured shapes on a coloured ground; one in five grey.
cv::Mat _picture(cv::RNG& rng) {
  cv::Mat picture(PICTURE_SIDE, PICTURE_SIDE, CV_8UC3, _randomColour(rng));
  int const shapes = rng.uniform(1, 8);
  for (int i = 0; i < shapes; ++i) {
    cv::Point const a(rng.uniform(0, PICTURE_SIDE), rng.uniform(0, PICTURE_SIDE));
    if (rng.uniform(0, 2) == 0) {
      cv::Point const b(rng.uniform(0, PICTURE_SIDE), rng.uniform(0, PICTURE_SIDE));
      cv::rectangle(picture, a, b, _randomColour(rng), cv::FILLED);
    } else {
      cv::circle(picture, a, rng.uniform(8, PICTURE_SIDE / 2), _randomColour(rng), cv::FILLED);
    }
  }
  if (rng.uniform(0, 5) == 0) {
    cv::Mat grey;
    cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, picture, cv::COLOR_GRAY2BGR);
  }
  return picture;
}

using Segmenters = std::vector<std::shared_ptr<qor::algorithms::segmentation::Segmenter>>;

// The wrapper of a picture with the regions of the whole-image and grid
// segmenters, which the histogram works on.
qor::algorithms::misc::ImageWrapper _segmented(cv::Mat const& picture,
                                               Segmenters const& segmenters) {
  qor::algorithms::misc::ImageWrapper wrapper(picture);
  for (auto const& segmenter : segmenters) segmenter->segment(wrapper);
  return wrapper;
}

qor::algorithms::PluginParameters _histogramParameters(std::string const& pcaFile) {
  return {{"ColorHistogramExtractor",
           {{"PCA_FILE", pcaFile},
            {"NINE_CELL_SEGMENTER", "NineCellSegmenter"},
            {"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}}}};
}

void _writeHistogramModels(fs::path const& base) {
  Segmenters const segmenters =
      qor::algorithms::loadPlugins<qor::algorithms::segmentation::Segmenter>(
          {"WholeImageSegmenter", "NineCellSegmenter"}, base);
  fs::path const pcaFile = base / "data" / "ColorHistogramExtractor" / "HSV_pca.yaml";
  fs::create_directories(pcaFile.parent_path());
  qor::algorithms::fe::FeatureExtractorColorHistogram extractor;
  extractor.setPluginParameters(_histogramParameters(pcaFile.string()));

  cv::RNG rng(PICTURE_SEED);
  std::vector<cv::Mat> pictures;
  cv::Mat histograms(PICTURES,
                     qor::algorithms::fe::FeatureExtractorColorHistogram::CELLS *
                         qor::algorithms::fe::FeatureExtractorColorHistogram::BINS,
                     CV_32F);
  for (int i = 0; i < PICTURES; ++i) {
    pictures.push_back(_picture(rng));
    auto wrapper = _segmented(pictures.back(), segmenters);
    std::vector<float> const histogram = extractor.computeJoinedHistogram(wrapper);
    std::copy(histogram.begin(), histogram.end(), histograms.ptr<float>(i));
  }
  cv::PCA const pca(histograms, cv::noArray(), cv::PCA::DATA_AS_ROW, PCA_COMPONENTS);
  {
    cv::FileStorage storage(pcaFile.string(), cv::FileStorage::WRITE);
    storage << "mean" << pca.mean << "eigenvectors" << pca.eigenvectors << "eigenvalues"
            << pca.eigenvalues;
  }

  // The mapper learns on what the extractor now computes from the file.
  extractor.loadResources();
  std::vector<Descriptor<float>> descriptors;
  for (cv::Mat const& picture : pictures) {
    auto wrapper = _segmented(picture, segmenters);
    descriptors.push_back(extractor.compute(wrapper).front().descriptor);
  }
  cv::theRNG().state = TRAINING_SEED;
  qor::algorithms::mapping::bitcodes::LevelHashITQ mapper;
  mapper.train(descriptors);
  fs::create_directories(base / "bitcodePlugins");
  mapper.write((base / "bitcodePlugins" / "LevelHashMapper_ColorHistogramExtractor_C128Q4.bc.model")
                   .string());
}

// --- placeholder scene embeddings --------------------------------------------

void _writeEmbeddingModel(fs::path const& base) {
  cv::RNG rng(EMBEDDING_SEED);
  cv::Mat values(EMBEDDINGS, EMBEDDING_LENGTH, CV_32F);
  rng.fill(values, cv::RNG::NORMAL, 0.0, 1.0);
  std::vector<Descriptor<float>> descriptors;
  for (int i = 0; i < EMBEDDINGS; ++i) {
    std::vector<float> row(values.ptr<float>(i), values.ptr<float>(i) + EMBEDDING_LENGTH);
    double const norm = cv::norm(values.row(i));
    for (float& value : row) value = static_cast<float>(value / norm);
    descriptors.emplace_back(std::move(row));
  }
  cv::theRNG().state = TRAINING_SEED;
  qor::algorithms::mapping::bitcodes::LevelHashNormITQ mapper;
  mapper.train(descriptors);
  fs::create_directories(base / "bitcodePlugins");
  mapper.write((base / "bitcodePlugins" /
                "LevelHashMapperNormalized_SceneEmbeddingExtractor_C256Q4.bc.model")
                   .string());
}

// --- the colour-palette tagger's lookup table --------------------------------

// 13 hue steps of 30 degrees (the last is red again), 9 lightness steps and
// 5 saturation steps.
constexpr int HUE_STEPS = 13;
constexpr int LIGHTNESS_STEPS = 9;
constexpr int SATURATION_STEPS = 5;

// The colour of each hue step when dark (lightness steps 1 and 2), plain
// (3 to 5) and light (6 and 7), at saturation step 2 and above.
struct HueFamily {
  char const* dark;
  char const* plain;
  char const* light;
  bool warm;  // muted (saturation step 1) it is brown or beige, not grey
};

// clang-format off
HueFamily const HUE_FAMILIES[HUE_STEPS] = {
    {"dark_red",   "red",       "pink",        true},   //   0 degrees
    {"brown",      "orange",    "orange",      true},   //  30
    {"olive",      "yellow",    "yellow",      true},   //  60
    {"olive",      "lime",      "lime",        false},  //  90
    {"dark_green", "green",     "light_green", false},  // 120
    {"dark_green", "green",     "light_green", false},  // 150
    {"teal",       "turquoise", "turquoise",   false},  // 180
    {"navy",       "blue",      "light_blue",  false},  // 210
    {"navy",       "blue",      "light_blue",  false},  // 240
    {"purple",     "purple",    "lavender",    false},  // 270
    {"purple",     "magenta",   "pink",        false},  // 300
    {"dark_red",   "pink",      "pink",        true},   // 330
    {"dark_red",   "red",       "pink",        true},   // 360
};
// clang-format on

char const* _colourName(int h, int l, int s) {
  if (l == 0) return "black";
  if (l == LIGHTNESS_STEPS - 1) return "white";
  bool const dark = l <= 2;
  bool const light = l >= 6;
  HueFamily const& family = HUE_FAMILIES[h];
  if (s >= 2) return dark ? family.dark : light ? family.light : family.plain;
  if (s == 1 && family.warm) return l <= 4 ? "brown" : "beige";
  return dark ? "dark_gray" : light ? "light_gray" : "gray";
}

void _writeLookupTable(fs::path const& base) {
  fs::path const folder = base / "data" / "ColorTagger";
  auto const vocabulary =
      qor::algorithms::utility::loadTagsFromXml((folder / "labels.xml").string());
  std::vector<cv::Mat> matrices(SATURATION_STEPS);
  for (int s = 0; s < SATURATION_STEPS; ++s) {
    matrices[s] = cv::Mat(HUE_STEPS, LIGHTNESS_STEPS, CV_32F);
    for (int h = 0; h < HUE_STEPS; ++h) {
      for (int l = 0; l < LIGHTNESS_STEPS; ++l) {
        matrices[s].at<float>(h, l) =
            static_cast<float>(vocabulary.getNode(_colourName(h, l, s)).index - 100);
      }
    }
  }
  std::ofstream out(folder / "lut.flt", std::ios::binary | std::ios::trunc);
  qor::algorithms::io::writeTensor(out, "hls_color_lut", matrices, 3);
  if (!out) throw std::runtime_error("could not write " + (folder / "lut.flt").string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make-plugin-data <plug-in base folder>\n";
    return 2;
  }
  try {
    cv::setNumThreads(1);
    fs::path const base(argv[1]);
    _writeLookupTable(base);
    _writeHistogramModels(base);
    _writeEmbeddingModel(base);
  } catch (std::exception const& error) {
    std::cerr << "make-plugin-data: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
