// make-plugin-data: writes the data files of the analysis plug-ins that are
// made rather than written by hand, with the plug-ins' own code, below a
// plug-in base folder (the folder of the plug-in kind folders):
//
//   data/ColorHistogramExtractor/HSV_pca.yaml
//       principal components of the colour histograms of real photos: every
//       photo (.jpg, .png) of the photo folder, whole and in five crops of
//       two thirds of its sides (its four corners and its centre);
//   data/ColorTagger/lut.flt
//       the colour-palette tagger's HLS lookup table, by the rule below, in
//       the indices of data/ColorTagger/labels.xml (which must be there);
//   bitcodePlugins/LevelHashMapper_ColorHistogramExtractor_C128Q4.bc.model
//       the plain level hash mapper, codes of 128 bits in levels of 4 bits,
//       trained on those histograms' projections;
//   bitcodePlugins/LevelHashMapperNormalized_SceneEmbeddingExtractor_C256Q4.bc.model
//       the normalising mapper, codes of 256 bits in levels of 4 bits,
//       trained on the embeddings of the same pictures by the scene network
//       of data/SceneEmbeddingExtractor (which must be there), so that a
//       network put in the placeholder's place gets its own model with the
//       next build.
//
// Each mapper makes the code its table's name promises (C bits in levels of
// Q bits): the engine refuses a model of another length. The pictures are
// segmented by the segmenter plug-ins found in the base folder. Photos are
// read in name order, every random draw comes from a fixed seed and OpenCV
// runs on one thread, so two runs on the same photos write byte-identical
// files: stored codes stay comparable from build to build.
//
//   make-plugin-data <plug-in base folder> <photo folder>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "FeatureExtractorColorHistogram.hpp"
#include "FeatureExtractorSceneEmbedding.hpp"
#include "LevelHashITQ.hpp"
#include "LevelHashNormITQ.hpp"
#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/fe/ConvertDescriptors.hpp"
#include "qor/algorithms/io/PcaFile.hpp"
#include "qor/algorithms/io/TensorFile.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/algorithms/utility/XmlAnnotationsParser.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"

namespace {

namespace fs = std::filesystem;
using qor::algorithms::fe::Descriptor;

constexpr std::uint64_t TRAINING_SEED = 20240613;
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

// --- colour histograms of real photos ----------------------------------------

// The photos of the folder (.jpg and .png, not below it) in name order.
std::vector<fs::path> _photoFiles(fs::path const& folder) {
  std::vector<fs::path> files;
  for (auto const& entry : fs::directory_iterator(folder)) {
    std::string const extension = entry.path().extension().string();
    if (entry.is_regular_file() && (extension == ".jpg" || extension == ".png")) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  if (files.empty()) throw std::runtime_error("no photo in " + folder.string());
  return files;
}

// The photo and its five crops of two thirds of each side: the four corners
// and the centre. More views of the same colours in other layouts.
std::vector<cv::Mat> _views(cv::Mat const& photo) {
  int const w = photo.cols * 2 / 3;
  int const h = photo.rows * 2 / 3;
  int const right = photo.cols - w;
  int const bottom = photo.rows - h;
  std::vector<cv::Mat> views{photo};
  for (cv::Point const corner : {cv::Point(0, 0), cv::Point(right, 0), cv::Point(0, bottom),
                                 cv::Point(right, bottom), cv::Point(right / 2, bottom / 2)}) {
    views.push_back(photo(cv::Rect(corner, cv::Size(w, h))));
  }
  return views;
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

bool _finite(Descriptor<float> const& descriptor) {
  return std::all_of(descriptor.values.begin(), descriptor.values.end(),
                     [](float v) { return std::isfinite(v); });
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

// The colour histograms' principal components and both mappers' models,
// learnt from every view of every photo of the folder.
void _writeCodeModels(fs::path const& base, fs::path const& photoFolder) {
  Segmenters const segmenters =
      qor::algorithms::loadPlugins<qor::algorithms::segmentation::Segmenter>(
          {"WholeImageSegmenter", "NineCellSegmenter"}, base);
  fs::path const pcaFile = base / "data" / "ColorHistogramExtractor" / "HSV_pca.yaml";
  fs::create_directories(pcaFile.parent_path());
  qor::algorithms::fe::FeatureExtractorColorHistogram colour;
  colour.setPluginParameters(_parameters(pcaFile.string()));
  _configureSceneNetwork(base);
  qor::algorithms::fe::FeatureExtractorSceneEmbedding scene;
  scene.setNeuralNetFactory(&qor::algorithms::misc::NeuralNetFactory::instance());
  scene.setPluginParameters(_parameters(pcaFile.string()));
  scene.loadResources();

  cv::Mat histograms;
  std::vector<Descriptor<float>> embeddings;
  for (fs::path const& file : _photoFiles(photoFolder)) {
    cv::Mat const photo = cv::imread(file.string(), cv::IMREAD_COLOR);
    if (photo.empty()) throw std::runtime_error("could not read " + file.string());
    for (cv::Mat const& view : _views(photo)) {
      auto wrapper = _segmented(view, segmenters);
      histograms.push_back(cv::Mat(colour.computeJoinedHistogram(wrapper)).reshape(1, 1));
      // Skipped as the engine skips them: pictures too small for the network,
      // and embeddings the network could not make (an all-black picture).
      try {
        Descriptor<float> embedding = scene.compute(wrapper).front().descriptor;
        if (_finite(embedding)) embeddings.push_back(std::move(embedding));
      } catch (qor::error_handling::AlgorithmsException const& e) {
        if (e.statusCode() != qor::error_handling::IMAGE_TOO_SMALL_FOR_PLUGIN) throw;
      }
    }
  }
  cv::PCA const pca(histograms, cv::noArray(), cv::PCA::DATA_AS_ROW, PCA_COMPONENTS);
  {
    cv::FileStorage storage(pcaFile.string(), cv::FileStorage::WRITE);
    storage << "mean" << pca.mean << "eigenvectors" << pca.eigenvectors << "eigenvalues"
            << pca.eigenvalues;
  }

  // The colour mapper learns on what the extractor computes with the model
  // as written: the histograms projected by the file's components.
  std::vector<Descriptor<float>> descriptors;
  qor::algorithms::fe::matToDescriptors(
      qor::algorithms::io::loadPCA(pcaFile.string().c_str()).project(histograms), descriptors);
  qor::algorithms::mapping::bitcodes::LevelHashITQ colourMapper;
  _writeModel(colourMapper, HISTOGRAM_CODES, descriptors,
              base / "bitcodePlugins" /
                  _modelFile("LevelHashMapper", "ColorHistogramExtractor", HISTOGRAM_CODES));
  qor::algorithms::mapping::bitcodes::LevelHashNormITQ sceneMapper;
  _writeModel(
      sceneMapper, EMBEDDING_CODES, embeddings,
      base / "bitcodePlugins" /
          _modelFile("LevelHashMapperNormalized", "SceneEmbeddingExtractor", EMBEDDING_CODES));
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
  if (argc != 3) {
    std::cerr << "usage: make-plugin-data <plug-in base folder> <photo folder>\n";
    return 2;
  }
  try {
    cv::setNumThreads(1);
    fs::path const base(argv[1]);
    _writeLookupTable(base);
    _writeCodeModels(base, argv[2]);
  } catch (std::exception const& error) {
    std::cerr << "make-plugin-data: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
