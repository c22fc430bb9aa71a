#pragma once

// The free routines of face-region matching; the request handler's members
// getFaceRegionDetachments, matchFaceRegionsWithExisting and
// getOldNewFaceRegionMapping build on them.

#include <map>
#include <string>

#include "RegionRoutines.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/core/FaceRegions.hpp"
#include "qor/tessiv/engine/database/operations/OperationTypes.hpp"

namespace qor::tessiv::engine {

// Stored region id -> region.
using FaceRegionsById = std::map<unsigned long long, messages::SharedRegion>;

// The face regions of `faceSegmenter` in an analysis result whose type is
// one of `wantedTypes`, rebuilt from their stored text (124 when one cannot
// be), in the result's order.
NewFaceRegions _extractFaceRegions(database::operations::RegionFeaturesMap const& regionFeatures,
                                   RegionTypes const& wantedTypes,
                                   std::string const& faceSegmenter);

// The photo's stored regions of the segmenter "FaceRegionSegmenter" of the
// given types by region id, placed on the image when one is given. The
// errors of _getRegisteredRegions.
FaceRegionsById _getRegisteredFaceRegions(RegisteredImage const& registeredImage,
                                          RegionTypes const& regionTypes,
                                          EngineTransaction& transaction,
                                          algorithms::misc::ImageWrapper* image = nullptr);

}  // namespace qor::tessiv::engine
