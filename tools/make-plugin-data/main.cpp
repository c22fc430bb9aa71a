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
//       the plain level hash mapper, codes of 128 bits in levels of 4 bits,
//       trained on those histograms' projections;
//   bitcodePlugins/LevelHashMapperNormalized_SceneEmbeddingExtractor_C256Q4.bc.model
//       the normalising mapper, codes of 256 bits in levels of 4 bits,
//       trained on the embeddings of the same pictures by the scene network
//       of data/SceneEmbeddingExtractor (which must be there), so that its
//       levels fall where that network's embeddings lie and a network put in
//       the placeholder's place gets its own model with the next build.
//
// Each mapper makes the code its table's name promises (C bits in levels of
// Q bits): the engine refuses a model of another length. The pictures are
// segmented by the segmenter plug-ins found in the base folder. No photo is
// read: every input and random draw comes from fixed seeds and OpenCV runs on
// one thread, so two runs write byte-identical files and stored codes stay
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
#include "FeatureExtractorSceneEmbedding.hpp"
#include "LevelHashITQ.hpp"
#include "LevelHashNormITQ.hpp"
#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/io/TensorFile.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/utility/XmlAnnotationsParser.hpp"

namespace {

namespace fs = std::filesystem;
using qor::algorithms::fe::Descriptor;

constexpr std::uint64_t PICTURE_SEED = 20240611;
constexpr std::uint64_t TRAINING_SEED = 20240613;
constexpr int PICTURES = 600;
constexpr int PICTURE_SIDE = 224;
constexpr int PCA_COMPONENTS = 64;
constexpr int EMBEDDING_LENGTH = 1024;

// The code of each mapper's table: C bits in levels of Q bits.
struct CodeTable {
  unsigned bits;
  unsigned bitsPerDimension;
};
constexpr CodeTable HISTOGRAM_CODES{128, 4};
constexpr CodeTable EMBEDDING_CODES{256, 4};

std::string _modelFile(std::string const& mapper, std::string const& feature,
                       CodeTable const& table) {
  return mapper + "_" + feature + "_C" + std::to_string(table.bits) + "Q" +
         std::to_string(table.bitsPerDimension) + ".bc.model";
}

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

qor::algorithms::PluginParameters _parameters(std::string const& pcaFile) {
  return {{"ColorHistogramExtractor",
           {{"PCA_FILE", pcaFile},
            {"NINE_CELL_SEGMENTER", "NineCellSegmenter"},
            {"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}}},
          {"SceneEmbeddingExtractor", {{"WHOLE_IMAGE_SEGMENTER", "WholeImageSegmenter"}}}};
}

// The process's network factory with the scene network at the base, set as
// the edition sets it (224 x 224 input, 1024 values from "feature_vector"),
// on one thread.
void _configureSceneNetwork(fs::path const& base) {
  qor::algorithms::misc::NeuralNetworkParameterDraft draft;
  draft.inferenceEngine = qor::neural_net_interface::InferenceEngine::CORE_ML;
  draft.definitionFile = "";
  draft.modelFile =
      (base / "data" / "SceneEmbeddingExtractor" / "scene_embedding_extractor_coreml.mlmodel")
          .string();
  draft.imageWidth = draft.imageHeight = 224;
  draft.featureSizeBeforePca = EMBEDDING_LENGTH;
  draft.usedLayerFeatureExtractor = "feature_vector";
  draft.numThreads = draft.numStreams = 1;
  auto& factory = qor::algorithms::misc::NeuralNetFactory::instance();
  factory.setParameterMap({{"sceneEmbeddingExtractor", draft.build()}});
  factory.setAssignmentMap({{"SceneEmbeddingExtractor", {"sceneEmbeddingExtractor"}}});
  factory.setTasksMap({});
}

// Trains the mapper for codes of the table on the descriptors and writes its
// model file.
void _writeModel(qor::algorithms::mapping::bitcodes::LevelHash& mapper, CodeTable const& table,
                 std::vector<Descriptor<float>> const& descriptors, fs::path const& file) {
  cv::theRNG().state = TRAINING_SEED;
  mapper.setParameters(table.bits, table.bitsPerDimension);
  mapper.train(descriptors);
  fs::create_directories(file.parent_path());
  mapper.write(file.string());
}

// The colour histograms' principal components and mapper model, learnt from
// the pictures.
void _writeHistogramModels(fs::path const& base, std::vector<cv::Mat> const& pictures,
                           Segmenters const& segmenters) {
  fs::path const pcaFile = base / "data" / "ColorHistogramExtractor" / "HSV_pca.yaml";
  fs::create_directories(pcaFile.parent_path());
  qor::algorithms::fe::FeatureExtractorColorHistogram extractor;
  extractor.setPluginParameters(_parameters(pcaFile.string()));

  cv::Mat histograms(static_cast<int>(pictures.size()),
                     qor::algorithms::fe::FeatureExtractorColorHistogram::CELLS *
                         qor::algorithms::fe::FeatureExtractorColorHistogram::BINS,
                     CV_32F);
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    auto wrapper = _segmented(pictures[i], segmenters);
    std::vector<float> const histogram = extractor.computeJoinedHistogram(wrapper);
    std::copy(histogram.begin(), histogram.end(), histograms.ptr<float>(static_cast<int>(i)));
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
  qor::algorithms::mapping::bitcodes::LevelHashITQ mapper;
  _writeModel(mapper, HISTOGRAM_CODES, descriptors,
              base / "bitcodePlugins" /
                  _modelFile("LevelHashMapper", "ColorHistogramExtractor", HISTOGRAM_CODES));
}

// --- the scene network's embeddings ------------------------------------------

// The scene mapper's model, learnt from the scene network's embeddings of the
// pictures.
void _writeEmbeddingModel(fs::path const& base, std::vector<cv::Mat> const& pictures,
                          Segmenters const& segmenters) {
  _configureSceneNetwork(base);
  qor::algorithms::fe::FeatureExtractorSceneEmbedding extractor;
  extractor.setNeuralNetFactory(&qor::algorithms::misc::NeuralNetFactory::instance());
  extractor.setPluginParameters(_parameters(""));
  extractor.loadResources();
  std::vector<Descriptor<float>> descriptors;
  for (cv::Mat const& picture : pictures) {
    auto wrapper = _segmented(picture, segmenters);
    descriptors.push_back(extractor.compute(wrapper).front().descriptor);
  }
  qor::algorithms::mapping::bitcodes::LevelHashNormITQ mapper;
  _writeModel(
      mapper, EMBEDDING_CODES, descriptors,
      base / "bitcodePlugins" /
          _modelFile("LevelHashMapperNormalized", "SceneEmbeddingExtractor", EMBEDDING_CODES));
}

// Both kinds of code models, learnt from the same generated pictures.
void _writeCodeModels(fs::path const& base) {
  Segmenters const segmenters =
      qor::algorithms::loadPlugins<qor::algorithms::segmentation::Segmenter>(
          {"WholeImageSegmenter", "NineCellSegmenter"}, base);
  cv::RNG rng(PICTURE_SEED);
  std::vector<cv::Mat> pictures;
  for (int i = 0; i < PICTURES; ++i) pictures.push_back(_picture(rng));
  _writeHistogramModels(base, pictures, segmenters);
  _writeEmbeddingModel(base, pictures, segmenters);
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
    _writeCodeModels(base);
  } catch (std::exception const& error) {
    std::cerr << "make-plugin-data: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
