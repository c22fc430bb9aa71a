// The analysis of one decoded photo: regions, extractors on the photo,
// taggers, extractors continuing from a tagger, in that order.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CoreTexts.hpp"
#include "PhotoLoading.hpp"
#include "RegistrationTexts.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/mapping/bitcodes/Mapper.hpp"
#include "qor/algorithms/segmentation/RegionSerialization.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/neural_net_interface/NotANumberOutputs.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/FeatureResult.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/core/RequestHandler.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

using algorithms::fe::LocalizedDescriptorResult;
using algorithms::misc::ImageWrapper;
using algorithms::tagging::LocalizedAnnotationResult;
using algorithms::tagging::LocalizedIntermediateResult;

namespace {

using Descriptors = std::vector<LocalizedDescriptorResult<float>>;
using Assignments = std::map<std::string, std::set<std::string>>;

void _log(std::string const& text) {
  logging::log(text, std::string(texts::kLogStream), /*indent=*/0, logging::LogMsgType::Info);
}

[[noreturn]] void _throwUnknownRegion(std::string const& extractor) {
  throw error_handling::TessivException(error_handling::UNSPECIFIED_ERROR,
                                        texts::unknownRegionDescriptor(extractor));
}

void _addRegion(ImageWrapper::RegionPointer const& region,
                database::operations::RegionFeaturesMap& regionFeaturesMap) {
  regionFeaturesMap.try_emplace(region->getGlobalIndex(), region->getSegmenter(),
                                static_cast<unsigned>(region->getRegionType()),
                                region->getLocalIndex(),
                                algorithms::segmentation::serializeImageRegion(region));
}

bool _allFinite(std::vector<float> const& values) {
  return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

// The tagger of the first assignment (in key order) that lists the extractor
// and whose tagger is selected; empty when none.
std::string _feedingTagger(std::string const& extractor, Assignments const& taggerFeatures,
                           std::set<std::string> const& selectedTaggers) {
  for (auto const& [tagger, features] : taggerFeatures) {
    if (features.count(extractor) != 0 && selectedTaggers.count(tagger) != 0) return tagger;
  }
  return {};
}

using Handler = RequestHandler<EngineTransaction>;

// The handler's plug-ins and assignments one analysis reads.
struct Plugins {
  Handler::Segmenters const& segmenters;
  Handler::FeatureExtractors const& extractors;
  Handler::Taggers const& taggers;
  Handler::Mappers const& mappers;
  std::map<std::string, std::string> const& codeTables;
  Assignments const& featureTaggers;
  Assignments const& taggerFeatures;
};

// One photo's analysis: what is selected, the caller's containers the
// stages fill, and what a stage hands on to a later one.
struct PhotoRun {
  ImageWrapper& image;
  std::set<std::string> const& selectedTaggers;
  std::set<std::string> const& selectedFeatureTypes;
  bool bitcodes;
  std::deque<std::string>& processedPlugins;
  database::operations::TaggingResultMap& tags;
  database::operations::RegionFeaturesMap& regions;
  std::map<std::string, Descriptors> descriptorsByFeature{};
  std::map<std::string, std::vector<LocalizedIntermediateResult>> intermediatesByTagger{};
  // The plug-ins that gave a value that is not a finite number (a network on
  // an all-black photo, say): that tag or descriptor is left out, the rest of
  // the photo is stored, and one line names them. So are the plug-ins whose
  // networks gave NaN in an output that holds trained weights, which the
  // plug-in itself leaves out.
  std::set<std::string> nonFinite{};
};

// Runs one plug-in's step on the photo and counts the plug-in processed;
// false, counting nothing, when the photo is too small for it (any other
// failure passes on). A plug-in whose networks gave NaN in an output of
// trained weights during the step joins the non-finite ones: the network
// layer counts such outputs per thread, and plug-ins run their networks on
// the analysis thread, so the count is forgotten before the step.
template <class Step>
bool _runStep(PhotoRun& run, std::string const& plugin, Step const& step) {
  neural_net_interface::takeNotANumberOutputs();
  try {
    step();
  } catch (qor::error_handling::AlgorithmsException const& e) {
    if (!_isTooSmall(e)) throw;
    return false;
  }
  if (neural_net_interface::takeNotANumberOutputs() != 0) run.nonFinite.insert(plugin);
  run.processedPlugins.push_back(plugin);
  return true;
}

// Each result on its region, with its code when the feature has a mapper.
void _storeDescriptors(PhotoRun& run, Plugins const& plugins, std::string const& extractor,
                       Descriptors const& results, bool keepForTaggers) {
  auto const mapper = plugins.mappers.find(extractor);
  bool const maps = run.bitcodes && mapper != plugins.mappers.end();
  for (auto const& result : results) {
    if (result.descriptor.values.empty()) continue;
    if (!_allFinite(result.descriptor.values)) {
      run.nonFinite.insert(extractor);
      continue;
    }
    auto const region = run.regions.find(result.regionIndex);
    if (region == run.regions.end()) _throwUnknownRegion(extractor);
    region->second.addFeatureResult(FeatureResult(extractor, result.descriptor.values));
    if (keepForTaggers && plugins.featureTaggers.count(extractor) != 0) {
      run.descriptorsByFeature.try_emplace(extractor, results);
    }
    if (maps) {
      auto const table = plugins.codeTables.find(extractor);
      if (table == plugins.codeTables.end()) _throwUnknownRegion(extractor);
      region->second.addBitcodeFeatureResult(
          BitcodeFeatureResult(table->second, mapper->second->compute(result.descriptor.values)));
    }
  }
}

void _addTags(PhotoRun& run, std::string const& tagger,
              std::vector<LocalizedAnnotationResult> const& results) {
  for (auto const& [regionIndex, annotations] : results) {
    auto& entry = run.tags[regionIndex];
    for (auto const& [name, confidence] : annotations) {
      if (std::isfinite(confidence)) {
        entry.emplace_back(name, confidence, tagger);
      } else {
        run.nonFinite.insert(tagger);
      }
    }
  }
}

// A: every segmenter's regions.
void _segment(PhotoRun& run, Plugins const& plugins) {
  for (auto const& segmenter : plugins.segmenters) {
    std::string const name = segmenter->getName();
    _log(texts::processImageStep(name));
    if (!_runStep(run, name, [&] { segmenter->segment(run.image); })) {
      _log(texts::imageTooSmallFor(name));
      continue;
    }
    std::vector<ImageWrapper::RegionPointer> const regions = run.image.getImageRegions(name);
    for (auto const& region : regions) _addRegion(region, run.regions);
    _log(texts::regionsFound(name, regions.size()));
  }
}

// B: the selected extractors that no selected tagger feeds, on the photo.
void _extractFromPhoto(PhotoRun& run, Plugins const& plugins) {
  for (auto const& extractor : plugins.extractors) {
    std::string const name = extractor->getName();
    if (run.selectedFeatureTypes.count(name) == 0) continue;
    if (!_feedingTagger(name, plugins.taggerFeatures, run.selectedTaggers).empty()) continue;
    _log(texts::processImageStep(name));
    _runStep(run, name, [&] {
      _storeDescriptors(run, plugins, name, extractor->compute(run.image),
                        /*keepForTaggers=*/true);
    });
  }
}

// One tagger: keeping its intermediate results when it feeds an extractor,
// else on the descriptors of the feature assigned to it when one was
// computed, else on the photo.
void _tagWith(PhotoRun& run, Plugins const& plugins, algorithms::tagging::Tagger& tagger) {
  std::string const name = tagger.getName();
  if (plugins.taggerFeatures.count(name) != 0) {
    _log(texts::processImageStep(name));
    std::vector<LocalizedIntermediateResult> intermediates;
    for (auto& record : tagger.annotateIntermediate(run.image)) {
      intermediates.push_back(record.intermediateResult);
      _addTags(run, name, {record.annotationResult});
    }
    run.intermediatesByTagger[name] = std::move(intermediates);
    return;
  }
  auto const feature =
      std::find_if(plugins.featureTaggers.begin(), plugins.featureTaggers.end(),
                   [&](auto const& assignment) { return assignment.second.count(name) != 0; });
  auto const descriptors = feature == plugins.featureTaggers.end()
                               ? run.descriptorsByFeature.end()
                               : run.descriptorsByFeature.find(feature->first);
  if (descriptors != run.descriptorsByFeature.end()) {
    _log(texts::withFeaturesFrom(name, feature->first));
    _addTags(run, name, tagger.annotate(descriptors->second, run.image));
  } else {
    _log(texts::processImageStep(name));
    _addTags(run, name, tagger.annotate(run.image));
  }
}

// C: the selected taggers.
void _tag(PhotoRun& run, Plugins const& plugins) {
  for (auto const& tagger : plugins.taggers) {
    std::string const name = tagger->getName();
    if (run.selectedTaggers.count(name) == 0) continue;
    _runStep(run, name, [&] { _tagWith(run, plugins, *tagger); });
  }
}

// D: the selected extractors continuing from a tagger's intermediate results.
void _extractFromTaggers(PhotoRun& run, Plugins const& plugins) {
  for (auto const& extractor : plugins.extractors) {
    std::string const name = extractor->getName();
    if (run.selectedFeatureTypes.count(name) == 0) continue;
    std::string const tagger = _feedingTagger(name, plugins.taggerFeatures, run.selectedTaggers);
    if (tagger.empty()) continue;
    auto const intermediates = run.intermediatesByTagger.find(tagger);
    if (intermediates == run.intermediatesByTagger.end()) {
      _log(texts::missingPrecalculated(name, tagger));
      continue;
    }
    _log(texts::withFeaturesFrom(name, tagger));
    _runStep(run, name, [&] {
      _storeDescriptors(run, plugins, name, extractor->continueIntermediate(intermediates->second),
                        /*keepForTaggers=*/false);
    });
  }
}

void _logNonFinite(std::set<std::string> const& nonFinite, std::string_view fileUri) {
  if (nonFinite.empty()) return;
  std::string names;
  for (std::string const& name : nonFinite) {
    names += (names.empty() ? "" : ", ") + name;
  }
  // An error line: the engine's log file keeps no other kind.
  logging::log(texts::nonFiniteLeftOut(names, fileUri), std::string(texts::kLogStream),
               /*indent=*/0, logging::LogMsgType::Error);
}

}  // namespace

// An error line, as the non-finite values': the engine's log file keeps no
// other kind.
void _logLeftOutFaces(ImageWrapper const& image, std::string_view fileUri) {
  std::vector<algorithms::misc::LeftOutFace> const& faces = image.getLeftOutFaces();
  if (faces.empty()) return;
  cv::Size const size = image.getOriginal(/*minSide=*/0).size();
  std::string list;
  for (algorithms::misc::LeftOutFace const& face : faces) {
    int const left = cvRound(face.box.x * static_cast<float>(size.width));
    int const top = cvRound(face.box.y * static_cast<float>(size.height));
    int const width = cvRound(face.box.width * static_cast<float>(size.width));
    int const height = cvRound(face.box.height * static_cast<float>(size.height));
    std::string_view const reason = face.reason == algorithms::misc::FaceLeftOut::FITTED_FAR_OFF
                                        ? texts::kFittedFarOff
                                        : texts::kEmptyPicture;
    list += (list.empty() ? "" : "; ") +
            texts::leftOutFace(face.plugin, face.regionIndex, left, top, width, height, reason);
  }
  logging::log(texts::facesLeftOut(list, fileUri), std::string(texts::kLogStream), /*indent=*/0,
               logging::LogMsgType::Error);
}

template <class Transaction>
void RequestHandler<Transaction>::processImage(
    ImageWrapper& image, std::set<std::string> const& selectedTaggers,
    std::set<std::string> const& selectedFeatureTypes, bool computeRegions,
    std::deque<std::string>& processedPlugins,
    database::operations::TaggingResultMap& taggingResultMap,
    database::operations::RegionFeaturesMap& regionFeaturesMap, std::string_view fileUri) const {
  PhotoRun run{image,
               selectedTaggers,
               selectedFeatureTypes,
               utility::Configuration::instance().bitcodesEnabled(),
               processedPlugins,
               taggingResultMap,
               regionFeaturesMap};
  Plugins const plugins{
      segmenters_,        featureExtractors_,        automatedTaggers_,        bitcodeMappers_,
      bitcodeTableNames_, featureTaggerAssignments_, taggerFeatureAssignments_};
  if (computeRegions) {
    _segment(run, plugins);
  } else {
    for (auto const& region : image.getImageRegions()) _addRegion(region, regionFeaturesMap);
  }
  _extractFromPhoto(run, plugins);
  _tag(run, plugins);
  _extractFromTaggers(run, plugins);
  _logNonFinite(run.nonFinite, fileUri);
  _logLeftOutFaces(image, fileUri);
}

template void RequestHandler<EngineTransaction>::processImage(
    ImageWrapper&, std::set<std::string> const&, std::set<std::string> const&, bool,
    std::deque<std::string>&, database::operations::TaggingResultMap&,
    database::operations::RegionFeaturesMap&, std::string_view) const;

}  // namespace qor::tessiv::engine
