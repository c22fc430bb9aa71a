/*
 * Refines clusters of duplicate photos by comparing small greyscale thumbnails with a structural
 * dissimilarity. For each cluster, the members' thumbnails are loaded, on worker threads when
 * threads is not zero. An adjacency map is then built from the pairwise distances, and clusters
 * with a single origin or a single member are removed afterwards. A thumbnail that fails to load
 * is recorded in errors under the member's custom id and takes part as an empty picture, whose
 * distance is infinite.
 */
#include "SsimRefinement.hpp"

#include <algorithm>
#include <deque>
#include <limits>
#include <mutex>
#include <unordered_map>

#include <opencv2/imgproc.hpp>

#include "qor/algorithms/misc/StructuralSimilarity.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

namespace {

// The side, in pixels, of the square pictures that are compared.
constexpr int kSide = 32;

}  // namespace

cv::Mat loadThumbnailForSSIM(std::string const& uri) {
  cv::Mat const image = image_handler::loadResource(RegisteredImage(uri), kSide, kSide, kSide);
  cv::Mat resized;
  // The picture is resized to exactly 32 by 32 whatever its loaded size, so its aspect ratio is
  // not kept.
  cv::resize(image, resized, cv::Size(kSide, kSide), 0, 0, cv::INTER_LINEAR);
  // Only three-channel pictures are converted to grey; any others keep their channels.
  if (resized.channels() == 3) cv::cvtColor(resized, resized, cv::COLOR_BGR2GRAY);
  cv::Mat result;
  // Scales 8-bit values to floats from 0 to 1, so 255 becomes 1.0.
  resized.convertTo(result, CV_32F, 1.0 / 255.0, 0.0);
  return result;
}

std::vector<cv::Mat> loadThumbnailsForSsim(
    std::vector<DuplicateImageResult> const& members,
    messages::FindDuplicateImagesRequest::Thumbnails const& thumbnails, unsigned threads,
    messages::DuplicateImagesReply::StatusById& errors) {
  std::deque<std::string> queue;
  for (auto const& member : members) {
    // Members without a thumbnail entry are not queued, and a URI shared by two members is queued
    // and loaded twice.
    auto const found = thumbnails.find(member.registeredImage().customId());
    if (found != thumbnails.end()) queue.push_back(found->second);
  }
  std::unordered_map<std::string, cv::Mat> loaded;
  std::unordered_map<std::string, Status> failed;
  std::mutex loadedMutex;
  // One unreadable picture is that photo's failure, not the whole group's.
  auto const load = [&](std::string const& uri) {
    try {
      cv::Mat picture = loadThumbnailForSSIM(uri);
      std::lock_guard<std::mutex> const lock(loadedMutex);
      // The loading itself runs outside the lock; only the insertion into the map is locked.
      loaded[uri] = std::move(picture);
    } catch (error_handling::TessivException const& e) {
      std::lock_guard<std::mutex> const lock(loadedMutex);
      // try_emplace keeps the first failure of a URI.
      failed.try_emplace(uri, e.statusCode(), e.description());
    }
  };
  if (threads == 0) {
    // With zero threads, every picture is loaded in turn on the calling thread.
    for (std::string const& uri : queue) load(uri);
  } else {
    std::mutex queueMutex;
    // Each worker drains the queue to its end, a failure elsewhere or not.
    runOnWorkers(std::min<std::size_t>(members.size(), threads),
                 [&](std::size_t /*worker*/, std::atomic<bool> const& /*failed*/) {
                   for (;;) {
                     std::string uri;
                     {
                       std::lock_guard<std::mutex> const lock(queueMutex);
                       if (queue.empty()) return;
                       uri = std::move(queue.front());
                       queue.pop_front();
                     }
                     load(uri);
                   }
                 });
  }
  std::vector<cv::Mat> result;
  result.reserve(members.size());
  for (auto const& member : members) {
    unsigned long long const id = member.registeredImage().customId();
    auto const found = thumbnails.find(id);
    // The result keeps the members' order. A URI that failed has no entry, so operator[] inserts
    // and returns an empty Mat. clone gives every member its own copy.
    result.push_back(found == thumbnails.end() ? cv::Mat() : loaded[found->second].clone());
    if (found == thumbnails.end()) continue;
    auto const failure = failed.find(found->second);
    // The first error of an id is kept, and errors is filled across all clusters.
    if (failure != failed.end()) errors.try_emplace(id, failure->second);
  }
  return result;
}

float computeSSIMDistance(cv::Mat const& a, cv::Mat const& b, float const& /*limit*/) {
  // The limit is unused here. An empty picture is infinitely far from any other, so it never falls
  // within a finite limit.
  if (a.empty() || b.empty()) return std::numeric_limits<float>::infinity();
  return algorithms::misc::computeDSSIM(a, b);
}

ResultClusters refineDuplicatesUsingSSIM(
    ResultClusters clusters, messages::FindDuplicateImagesRequest::Thumbnails const& thumbnails,
    float const& limit, unsigned const& threads,
    messages::FindDuplicateImagesRequest const& request, AsyncTask& task,
    messages::DuplicateImagesReply::StatusById& errors) {
  ResultClusters result = refineEachCluster(clusters, task, [&](auto const& cluster) {
    std::vector<cv::Mat> const pictures =
        loadThumbnailsForSsim(cluster, thumbnails, threads, errors);
    // Cancellation is checked between the loading and the pairwise comparison.
    if (task.canceling()) throwDuplicatesCanceled();
    return std::make_pair(cluster, determineAdjacencyMap(pictures, limit, computeSSIMDistance,
                                                         static_cast<int>(threads), task,
                                                         /*reportProgress=*/false, 1.0F));
  });
  if (request.hasSourceImages() && request.hasDestinationImages()) {
    // When both source and destination images are given, clusters drawn from only one origin are
    // dropped before the single-member clusters are removed.
    result = removeClustersWithSingleOrigin(result);
  }
  return removeSingularClusters(result);
}

}  // namespace qor::tessiv::engine
