#pragma once

// The field order of a culling configuration, named once for every form it
// takes: the stored Boost text archive and the frames of the protocol
// (requests read it, the configuration response writes it). An archive here
// is anything with `archive & field` for the field types below.

#include "qor/lrplugin/model/CullingConfiguration.hpp"

namespace qor::lrplugin::model {

template <class Archive>
void CullingConfigurationRejections::serialize(Archive& archive, unsigned int) {
  archive& clientRejectionFlag_& rejectBlurred_& rejectBadExposure_& rejectClosedEyes_;
}

template <class Archive>
void CullingConfigurationGrouping::serialize(Archive& archive, unsigned int) {
  archive& groupByPeople_& peopleThreshold_& groupByContent_& contentAnnotations_&
      groupByVisualSimilarity_& visualSimilarityFeature_& sceneEmbeddingThreshold_&
          colorHistogramThreshold_& groupByCaptureDate_& captureDateInterval_& groupBySequences_&
              sequenceThreshold_& minimumClusterSize_;
}

template <class Archive>
void CullingConfigurationSelectionMarker::serialize(Archive& archive, unsigned int) {
  archive& replaceExistingSelection_& markerFirstCode_& markerNumber_& markerSecondCode_;
}

template <class Archive>
void CullingConfigurationSmartSelection::serialize(Archive& archive, unsigned int) {
  archive& enabled_& relevantGroupings_& faceCriteria_& visualSimilarityCriteria_& imageCriteria_&
      amountMode_& numImagesPerScene_& percentageOfImagesPerScene_;
}

template <class Archive>
void CullingConfiguration::serialize(Archive& archive, unsigned int) {
  archive& rejections_& grouping_& selectionMarker_& smartSelection_;
}

}  // namespace qor::lrplugin::model
