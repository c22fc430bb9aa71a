#pragma once

// Two routines the keyword search shares with the similarity searches, image
// clustering and the distance limits: the thresholds of a feature type and
// the composition of the images reply.

#include <map>
#include <memory>
#include <string>

#include "qor/tessiv/configuration/FeatureThresholds.hpp"
#include "qor/tessiv/engine/database/results/RetrievalResult.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesReply.hpp"
#include "qor/tessiv/engine/utility/DistanceLimitApplication.hpp"

namespace qor::tessiv::engine {

using FeatureThresholdsMap = std::map<std::string, utility::FeatureThresholds>;
using FeatureResults = std::map<std::string, database::operations::RetrievalResult>;
using CustomIdsByFileUri = std::map<std::string, unsigned long long>;

// The thresholds of the feature type; TessivException 100
// "RequestHandler: _getFeatureThresholds: Bad configuration for feature type
// <type>. Missing thesholds for feature" without an entry.
utility::FeatureThresholds const& _getFeatureThresholds(FeatureThresholdsMap const& thresholds,
                                                        std::string const& featureType);

// A distance limit converted to the normalised scale (0 the restrictive,
// 1 the loose limit of the application; clamped to that range) or back (not
// clamped). TessivException 100 for an unknown application, a missing
// restrictive or loose limit or a loose limit not above the restrictive
// one; the thresholds' own exceptions without limits for the configured
// inference engine. `featureType` names the feature in the texts.
float _convertDistanceLimit(float value, bool toNormalized, std::string const& featureType,
                            utility::DistanceLimitApplication const& application, bool withBitcodes,
                            utility::FeatureThresholds const& thresholds);

// The reply of a photo search: the overall list from the first `limit` rows
// of `overall`, then one list per feature type (in key order, also an empty
// one) from the first `limit` rows of its result; each entry names the photo
// by the file URI first seen for its image id and carries the row's score.
// With `withThumbnails` each photo's thumbnail is added once, at its first
// sighting over all lists; every pair of `customIds` is added, unfiltered.
std::unique_ptr<messages::ImagesReply> _composeImagesReply(
    database::operations::RetrievalResult const& overall, FeatureResults const& perFeature,
    unsigned int limit, bool withThumbnails, CustomIdsByFileUri const& customIds);

}  // namespace qor::tessiv::engine
