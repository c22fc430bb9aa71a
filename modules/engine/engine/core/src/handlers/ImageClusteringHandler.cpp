// Regions of one segmenter grouped by how alike their stored descriptors are
// (Chinese whispers at a threshold), largest group first.

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "HandlerConvention.hpp"
#include "ImageChecks.hpp"
#include "PluginInfo.hpp"
#include "RegionFeatureRoutines.hpp"
#include "RegionRoutines.hpp"
#include "SearchRoutines.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/misc/ImageClustering.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUrisByIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetIdsByFileUrisOperation.hpp"
#include "qor/tessiv/engine/database/results/FileUrisByIdsResult.hpp"
#include "qor/tessiv/engine/database/results/IdsByFileUrisResult.hpp"
#include "qor/tessiv/engine/messages/replies/ImageClusteringReply.hpp"
#include "qor/tessiv/engine/messages/requests/ImageClusteringRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using algorithms::StringIdPairHash;
using algorithms::misc::RegionKey;
using error_handling::TessivException;
using messages::ImageClusteringReply;
using messages::ImageClusteringRequest;

namespace {

// Prefix of every exception message raised through _fail in this file, so the failing request type
// can be read from the text.
constexpr std::string_view kPrefix = "RequestHandler: ImageClusteringRequest: ";

[[noreturn]] void _fail(error_handling::StatusCodes code, std::string const& text) {
  throw TessivException(code, std::string(kPrefix) + text);
}

// A NaN user threshold means none was given. For example, 0.35 is returned as is, while 0 or -1
// throws INVALID_ARGUMENT. With NaN, the configured DEFAULT clustering limit for the current
// inference engine is used, and a missing or non-positive entry throws as well.
float _threshold(ImageClusteringRequest const& request, FeatureThresholdsMap const& thresholds) {
  std::string const& feature = request.featureType();
  float const given = request.userDefinedThreshold();
  if (!std::isnan(given)) {
    if (given <= 0.0F) {
      _fail(error_handling::INVALID_ARGUMENT,
            "Clustering threshold for feature " + feature + " should be greater than zero!");
    }
    return given;
  }
  auto const limits =
      _getFeatureThresholds(thresholds, feature)
          .getClusteringDistanceLimits(utility::Configuration::instance().inferenceEngine());
  auto const found = limits.find(utility::DistanceLimitLevel::DEFAULT);
  if (found == limits.end() || found->second <= 0.0F) {
    _fail(error_handling::INVALID_ARGUMENT,
          "Bad configuration for feature " + feature + ". Missing clustering threshold");
  }
  return found->second;
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(ImageClusteringRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<ImageClusteringRequest>, [&]() -> Reply {
        std::string const& feature = request.featureType();
        // The feature must belong to a loaded feature extractor before anything touches the
        // database.
        if (_findPlugin(featureExtractors_, feature) == featureExtractors_.end()) {
          _fail(error_handling::INVALID_ARGUMENT, "Clustering feature not available");
        }
        std::vector<RegisteredImage> const& photos = request.registeredImages();
        // The id kind is decided by the first photo alone. When it has a custom id, customId() is
        // read from every photo in the lookup below, whatever the others carry.
        bool const byCustomId = !photos.empty() && photos.front().hasCustomId();
        // This check runs before the empty-list return, so it applies to requests that name no
        // photos too.
        _checkHasRegisteredImages(/*analyzedOnly=*/true, transaction_);
        if (photos.empty()) {
          return std::make_unique<ImageClusteringReply>(ImageClusteringReply::ClustersFileUri());
        }
        ops::FileUrisByIdsResult uris;
        if (byCustomId) {
          std::vector<unsigned long long> ids;
          for (RegisteredImage const& photo : photos) ids.push_back(photo.customId());
          run(transaction_, typeid(ImageClusteringRequest),
              ops::GetFileUrisByIdsOperation(ids, /*useCustomIds=*/true), uris);
          // The URI result is keyed by custom id, so duplicate ids shrink it too. Ids {7, 7, 9}
          // yield at most two entries against three photos and the request fails, as it does when
          // any id is unknown.
          if (uris.fileUris().size() != photos.size()) {
            _fail(error_handling::IMAGE_NOT_REGISTERED, "All given images must be initialized");
          }
        }
        StoredRegionFeaturesByImage const features = _getRegisteredRegionFeatures(
            _getRegisteredImageRegionIds(photos, request.segmenterType(), transaction_), feature,
            /*skipMissing=*/true, transaction_);
        std::unordered_map<RegionKey, std::vector<float>, StringIdPairHash> descriptors;
        std::unordered_map<RegionKey, int, StringIdPairHash> labels;
        // Descriptors are keyed by (file URI, region id) even for photos given by custom id, whose
        // URI comes from the lookup above; a photo with no URI there is skipped. A user label
        // found for a photo is applied to every one of its regions.
        for (auto const& [photo, regions] : features) {
          std::string uri;
          std::optional<int> label;
          if (photo.hasFileUri()) {
            uri = photo.fileUri();
            auto const found = request.userDefinedClusterAssignmentsFileUri().find(uri);
            if (found != request.userDefinedClusterAssignmentsFileUri().end())
              label = found->second;
          } else {
            auto const found = uris.fileUris().find(photo.customId());
            if (found == uris.fileUris().end()) continue;
            uri = found->second;
            auto const assigned =
                request.userDefinedClusterAssignmentsCustomId().find(photo.customId());
            if (assigned != request.userDefinedClusterAssignmentsCustomId().end())
              label = assigned->second;
          }
          for (auto const& [regionId, descriptor] : regions) {
            descriptors[{uri, regionId}] = descriptor;
            if (label) labels[{uri, regionId}] = *label;
          }
        }
        // labels holds entries only for regions of photos that have a user assignment; all other
        // regions have none.
        algorithms::misc::RegionClusters clusters =
            algorithms::misc::clusterImagesWithChineseWhispers(
                descriptors, _threshold(request, featureThresholds_), request.numIterations(),
                labels);
        if (request.removeDuplicates()) {
          // Keeps the first region of each photo within each cluster, so [(a,1),(b,2),(a,3)]
          // becomes [(a,1),(b,2)]. Duplicates are removed within a cluster only, so one photo can
          // still appear in several clusters.
          for (auto& cluster : clusters) {
            std::unordered_set<std::string> seen;
            cluster.erase(std::remove_if(
                              cluster.begin(), cluster.end(),
                              [&](RegionKey const& key) { return !seen.insert(key.first).second; }),
                          cluster.end());
          }
        }
        // The URI clusters always go into the reply; custom-id clusters are added on top only when
        // requested.
        auto reply = std::make_unique<ImageClusteringReply>(
            ImageClusteringReply::ClustersFileUri(clusters.begin(), clusters.end()));
        if (request.getCustomId()) {
          // idOf maps file URI to custom id. When ids were given it is built by inverting the
          // earlier lookup; otherwise it comes from one query over the distinct URIs of all
          // clusters, in first-seen order.
          std::map<std::string, unsigned long long> idOf;
          if (byCustomId) {
            for (auto const& [id, uri] : uris.fileUris()) idOf.emplace(uri, id);
          } else {
            std::vector<std::string> distinct;
            std::unordered_set<std::string> seen;
            for (auto const& cluster : clusters) {
              for (auto const& key : cluster) {
                if (seen.insert(key.first).second) distinct.push_back(key.first);
              }
            }
            ops::IdsByFileUrisResult ids;
            run(transaction_, typeid(ImageClusteringRequest),
                ops::GetIdsByFileUrisOperation(distinct, /*useCustomIds=*/true), ids);
            idOf = ids.ids();
          }
          ImageClusteringReply::ClustersCustomId byId;
          // Every cluster gets an entry, even one left empty, so the id clusters line up by index
          // with the URI clusters. Regions whose URI has no custom id are dropped from their
          // cluster.
          for (auto const& cluster : clusters) {
            byId.emplace_back();
            for (auto const& [uri, regionId] : cluster) {
              auto const found = idOf.find(uri);
              if (found != idOf.end()) byId.back().emplace_back(found->second, regionId);
            }
          }
          reply->setClusters(std::move(byId));
        }
        return reply;
      });
}

// Only the EngineTransaction version of this handler is compiled here.
template auto RequestHandler<EngineTransaction>::handle(ImageClusteringRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
