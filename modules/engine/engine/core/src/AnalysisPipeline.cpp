// The analysis of one decoded photo: regions, extractors on the photo,
// taggers, extractors continuing from a tagger, in that order.

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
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
  logging::log(text, std::string(texts::kLogStream), 0, logging::LogMsgType::Info);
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

}  // namespace

template <class Transaction>
void RequestHandler<Transaction>::processImage(
    ImageWrapper& image, std::set<std::string> const& selectedTaggers,
    std::set<std::string> const& selectedFeatureTypes, bool computeRegions,
    std::deque<std::string>& processedPlugins,
    database::operations::TaggingResultMap& taggingResultMap,
    database::operations::RegionFeaturesMap& regionFeaturesMap) const {
  bool const bitcodes = utility::Configuration::instance().bitcodesEnabled();
  std::map<std::string, Descriptors> descriptorsByFeature;
  std::map<std::string, std::vector<LocalizedIntermediateResult>> intermediatesByTagger;
  // The plug-ins that gave a value that is not a finite number (a network on
  // an all-black photo, say): that tag or descriptor is left out, the rest of
  // the photo is stored, and one line names them.
  std::set<std::string> nonFinite;

  // Each result on its region, with its code when the feature has a mapper.
  auto const store = [&](std::string const& extractor, Descriptors const& results,
                         bool keepForTaggers) {
    auto const mapper = bitcodeMappers_.find(extractor);
    bool const maps = bitcodes && mapper != bitcodeMappers_.end();
    for (auto const& result : results) {
      if (result.descriptor.values.empty()) continue;
      if (!_allFinite(result.descriptor.values)) {
        nonFinite.insert(extractor);
        continue;
      }
      auto const region = regionFeaturesMap.find(result.regionIndex);
      if (region == regionFeaturesMap.end()) _throwUnknownRegion(extractor);
      region->second.addFeatureResult(FeatureResult(extractor, result.descriptor.values));
      if (keepForTaggers && featureTaggerAssignments_.count(extractor) != 0) {
        descriptorsByFeature.try_emplace(extractor, results);
      }
      if (maps) {
        auto const table = bitcodeTableNames_.find(extractor);
        if (table == bitcodeTableNames_.end()) _throwUnknownRegion(extractor);
        region->second.addBitcodeFeatureResult(
            BitcodeFeatureResult(table->second, mapper->second->compute(result.descriptor.values)));
      }
    }
  };
  auto const addTags = [&](std::string const& tagger,
                           std::vector<LocalizedAnnotationResult> const& results) {
    for (auto const& [regionIndex, annotations] : results) {
      auto& entry = taggingResultMap[regionIndex];
      for (auto const& [name, confidence] : annotations) {
        if (std::isfinite(confidence)) {
          entry.emplace_back(name, confidence, tagger);
        } else {
          nonFinite.insert(tagger);
        }
      }
    }
  };

  // A: regions.
  if (computeRegions) {
    for (auto const& segmenter : segmenters_) {
      std::string const name = segmenter->getName();
      _log(texts::processImageStep(name));
      try {
        segmenter->segment(image);
      } catch (qor::error_handling::AlgorithmsException const& e) {
        if (!_isTooSmall(e)) throw;
        _log(texts::imageTooSmallFor(name));
        continue;
      }
      std::vector<ImageWrapper::RegionPointer> const regions = image.getImageRegions(name);
      for (auto const& region : regions) _addRegion(region, regionFeaturesMap);
      processedPlugins.push_back(name);
      _log(texts::regionsFound(name, regions.size()));
    }
  } else {
    for (auto const& region : image.getImageRegions()) _addRegion(region, regionFeaturesMap);
  }

  // B: extractors on the photo.
  for (auto const& extractor : featureExtractors_) {
    std::string const name = extractor->getName();
    if (selectedFeatureTypes.count(name) == 0) continue;
    if (!_feedingTagger(name, taggerFeatureAssignments_, selectedTaggers).empty()) continue;
    _log(texts::processImageStep(name));
    try {
      store(name, extractor->compute(image), /*keepForTaggers=*/true);
    } catch (qor::error_handling::AlgorithmsException const& e) {
      if (!_isTooSmall(e)) throw;
      continue;
    }
    processedPlugins.push_back(name);
  }

  // C: taggers.
  for (auto const& tagger : automatedTaggers_) {
    std::string const name = tagger->getName();
    if (selectedTaggers.count(name) == 0) continue;
    try {
      if (taggerFeatureAssignments_.count(name) != 0) {
        _log(texts::processImageStep(name));
        std::vector<LocalizedIntermediateResult> intermediates;
        for (auto& record : tagger->annotateIntermediate(image)) {
          intermediates.push_back(record.intermediateResult);
          addTags(name, {record.annotationResult});
        }
        intermediatesByTagger[name] = std::move(intermediates);
      } else {
        auto const feature = std::find_if(
            featureTaggerAssignments_.begin(), featureTaggerAssignments_.end(),
            [&](auto const& assignment) { return assignment.second.count(name) != 0; });
        auto const descriptors = feature == featureTaggerAssignments_.end()
                                     ? descriptorsByFeature.end()
                                     : descriptorsByFeature.find(feature->first);
        if (descriptors != descriptorsByFeature.end()) {
          _log(texts::withFeaturesFrom(name, feature->first));
          addTags(name, tagger->annotate(descriptors->second, image));
        } else {
          _log(texts::processImageStep(name));
          addTags(name, tagger->annotate(image));
        }
      }
    } catch (qor::error_handling::AlgorithmsException const& e) {
      if (!_isTooSmall(e)) throw;
      continue;
    }
    processedPlugins.push_back(name);
  }

  // D: extractors continuing from a tagger.
  for (auto const& extractor : featureExtractors_) {
    std::string const name = extractor->getName();
    if (selectedFeatureTypes.count(name) == 0) continue;
    std::string const tagger = _feedingTagger(name, taggerFeatureAssignments_, selectedTaggers);
    if (tagger.empty()) continue;
    auto const intermediates = intermediatesByTagger.find(tagger);
    if (intermediates == intermediatesByTagger.end()) {
      _log(texts::missingPrecalculated(name, tagger));
      continue;
    }
    _log(texts::withFeaturesFrom(name, tagger));
    try {
      store(name, extractor->continueIntermediate(intermediates->second),
            /*keepForTaggers=*/false);
    } catch (qor::error_handling::AlgorithmsException const& e) {
      if (!_isTooSmall(e)) throw;
      continue;
    }
    processedPlugins.push_back(name);
  }

  if (!nonFinite.empty()) {
    std::string names;
    for (std::string const& name : nonFinite) {
      names += (names.empty() ? "" : ", ") + name;
    }
    // An error line: the engine's log file keeps no other kind.
    logging::log(texts::nonFiniteLeftOut(names), std::string(texts::kLogStream), 0,
                 logging::LogMsgType::Error);
  }
}

template void RequestHandler<EngineTransaction>::processImage(
    ImageWrapper&, std::set<std::string> const&, std::set<std::string> const&, bool,
    std::deque<std::string>&, database::operations::TaggingResultMap&,
    database::operations::RegionFeaturesMap&) const;

}  // namespace qor::tessiv::engine
