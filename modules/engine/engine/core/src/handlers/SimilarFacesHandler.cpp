// Photos showing faces like example faces: stored faces of registered
// photos, or shapes drawn on registered or unregistered photos and described
// on the spot. With AND a photo must show a different matching face for every
// example (one list ranked by the summed distances); with OR every example
// gets its own list, one entry per photo with its closest face.

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ImageChecks.hpp"
#include "PhotoLoading.hpp"
#include "PluginInfo.hpp"
#include "RegionDescriptors.hpp"
#include "RegionFeatureRoutines.hpp"
#include "SearchConvention.hpp"
#include "SearchTexts.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/GetImageDataOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetSimilarFacesOperation.hpp"
#include "qor/tessiv/engine/database/results/ImageDataResult.hpp"
#include "qor/tessiv/engine/database/results/RegionRetrievalResult.hpp"
#include "qor/tessiv/engine/messages/replies/SimilarFacesImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarFacesRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using algorithms::misc::ImageWrapper;
using error_handling::TessivException;
using messages::GetSimilarFacesRequest;
using messages::SimilarFacesImagesReply;

namespace {

// (image id, region id, distance), by ascending distance.
using FaceRows = std::vector<std::tuple<unsigned long long, unsigned long long, float>>;

struct FaceMatch {
  unsigned long long imageId;
  std::vector<unsigned long long> regionIds;
  float distance;
};

// The photos showing a distinct face for every example, each example in turn
// claiming its closest face not claimed before, ranked by the summed
// distances; at most `limit` (0: all).
std::vector<FaceMatch> _combineAll(std::vector<FaceRows> const& perExample, unsigned int limit) {
  std::map<unsigned long long, std::vector<std::pair<unsigned long long, float>>> perImage;
  for (FaceRows const& rows : perExample) {
    std::set<unsigned long long> seen;
    for (auto const& [image, region, distance] : rows) {
      if (seen.count(image) != 0) continue;
      auto& faces = perImage[image];
      // A face an earlier example claimed: this example's next row for the
      // photo may claim another one.
      bool const claimed = std::any_of(faces.begin(), faces.end(),
                                       [&](auto const& face) { return face.first == region; });
      if (claimed) continue;
      faces.emplace_back(region, distance);
      seen.insert(image);
    }
  }
  std::vector<FaceMatch> matches;
  for (auto& [image, faces] : perImage) {
    if (faces.size() != perExample.size()) continue;
    std::stable_sort(faces.begin(), faces.end(),
                     [](auto const& a, auto const& b) { return a.second < b.second; });
    FaceMatch match{image, {}, 0.0F};
    for (auto const& [region, distance] : faces) {
      match.regionIds.push_back(region);
      match.distance += distance;
    }
    matches.push_back(std::move(match));
  }
  std::stable_sort(matches.begin(), matches.end(),
                   [](FaceMatch const& a, FaceMatch const& b) { return a.distance < b.distance; });
  if (limit != 0 && matches.size() > limit) matches.resize(limit);
  return matches;
}

// (file URI, custom id, thumbnail bytes) by image id.
using PhotoData = std::map<unsigned long long,
                           std::tuple<std::string, unsigned long long, std::vector<unsigned char>>>;

// The matches of photos still stored, in order.
SimilarFacesImagesReply::Results _resultsOf(std::vector<FaceMatch> const& matches,
                                            PhotoData const& data) {
  SimilarFacesImagesReply::Results results;
  for (FaceMatch const& match : matches) {
    auto const found = data.find(match.imageId);
    if (found == data.end()) continue;
    results.emplace_back(RegisteredImage(std::get<0>(found->second)), match.regionIds,
                         static_cast<double>(match.distance));
  }
  return results;
}

std::vector<FaceMatch> _matchesOf(FaceRows const& rows) {
  std::vector<FaceMatch> matches;
  for (auto const& [image, region, distance] : rows) matches.push_back({image, {region}, distance});
  return matches;
}

// The examples a search is given, before any is read: region ids only with
// their photos, at least one example, and with AND at most ten.
void _checkExamples(GetSimilarFacesRequest const& request) {
  if (request.hasRegisteredImageRegions() && !request.hasRegisteredImages()) {
    throw TessivException(error_handling::INVALID_ARGUMENT, _text(texts::kRegionsWithoutImages));
  }
  if (!request.hasRegisteredImageRegions() && !request.hasRegisteredImageUnregisteredRegions() &&
      !request.hasUnregisteredImageRegions()) {
    throw TessivException(error_handling::INVALID_ARGUMENT, _text(texts::kNoExampleRegion));
  }
  if (request.conjunction() != SimilarFacesConjunction::AND) return;
  std::size_t count = 0;
  for (auto const& [photo, ids] : request.registeredImageRegions()) count += ids.size();
  for (auto const& [photo, shapes] : request.registeredImageUnregisteredRegions()) {
    count += shapes.size();
  }
  for (auto const& [photo, shapes] : request.unregisteredImageRegions()) count += shapes.size();
  // Each example is one more database search and one more face every found
  // photo must show.
  if (count > 10) {
    throw TessivException(error_handling::TOO_MANY_EXAMPLE_FACES,
                          _text(texts::kTooManyExampleFaces));
  }
}

// The distance measure the settings assign to the feature type; 100 when
// they assign none.
std::string _distanceMeasureOf(std::string const& featureType) {
  auto const& measures = utility::Configuration::instance().distanceMeasuresAssignments();
  auto const measure = measures.find(featureType);
  if (measure == measures.end()) {
    throw TessivException(error_handling::INVALID_ARGUMENT,
                          texts::facesNoDistanceMeasure(featureType));
  }
  return measure->second;
}

// The examples' descriptors in query order (stored faces, shapes on
// registered photos, shapes on unregistered ones) and the keys their result
// lists are answered under, each key with an empty list.
struct ExampleQueries {
  SimilarFacesImagesReply::RegisteredImageResultLists storedKeys;
  SimilarFacesImagesReply::RegisteredImageResultLists registeredShapeKeys;
  SimilarFacesImagesReply::UnregisteredImageResultLists unregisteredShapeKeys;
  std::vector<std::vector<float>> queries;
};

// The stored faces named as examples, in (photo, region id) order.
void _addStoredFaces(GetSimilarFacesRequest const& request, EngineTransaction& transaction,
                     ExampleQueries& examples) {
  if (!request.hasRegisteredImageRegions()) return;
  StoredRegionFeaturesByImage const features = _getRegisteredRegionFeatures(
      request.registeredImageRegions(), request.featureTypeToGetSimilarFacesFor(),
      /*skipMissing=*/false, transaction);
  std::map<std::pair<RegisteredImage, unsigned long long>, std::vector<float>> stored;
  for (RegisteredImage const& photo : request.registeredImages()) {
    auto const found = features.find(photo);
    if (found == features.end()) continue;
    for (auto const& [regionId, descriptor] : found->second) {
      stored.emplace(std::make_pair(photo, regionId), descriptor);
    }
  }
  for (auto& [key, descriptor] : stored) {
    examples.storedKeys.emplace(key, SimilarFacesImagesReply::Results());
    examples.queries.push_back(std::move(descriptor));
  }
}

// The shapes drawn on one photo, described on the spot; with preprocessing
// the shapes' own segmenter (found by `segmenterOf`) runs first and its face
// region overlapping each shape most is described instead.
template <class SegmenterOf>
KeyedDescriptors _describeShapes(GetSimilarFacesRequest const& request, ImageBase const& photo,
                                 KeyedRegions const& shapes, std::string_view noShapes,
                                 algorithms::fe::FeatureExtractor const& extractor,
                                 SegmenterOf const& segmenterOf) {
  if (shapes.empty()) {
    throw TessivException(error_handling::INVALID_ARGUMENT,
                          requestPrefix<GetSimilarFacesRequest>() + _text(noShapes));
  }
  if (!photo.hasFileUri()) {
    throw TessivException(error_handling::INVALID_ARGUMENT, _text(texts::kShapesWithoutFileUri));
  }
  ImageWrapper wrapper(_loadPhoto(photo));
  if (!request.preprocessUnregisteredRegions()) {
    return _processImageRegions(wrapper, shapes, extractor, /*segmenter=*/nullptr, std::nullopt);
  }
  std::string const& segmenter = shapes.begin()->second->getSegmenter();
  for (auto const& [index, shape] : shapes) {
    if (shape->getSegmenter() != segmenter) {
      throw TessivException(error_handling::INVALID_ARGUMENT,
                            _text(texts::kShapesOfMixedSegmenters));
    }
  }
  return _processImageRegions(wrapper, shapes, extractor, segmenterOf(segmenter),
                              algorithms::segmentation::FACE_REGION_0);
}

// The shapes drawn on registered photos, then those on unregistered ones;
// 100 when the extractor does not describe regions of the searched segmenter.
template <class SegmenterOf>
void _addShapes(GetSimilarFacesRequest const& request,
                algorithms::fe::FeatureExtractor const& extractor, SegmenterOf const& segmenterOf,
                ExampleQueries& examples) {
  std::string const& segmenterType = request.segmenterTypeToGetSimilarFacesFor();
  if (!_contains(extractor.getSegmenterNames(), segmenterType)) {
    throw TessivException(error_handling::INVALID_ARGUMENT,
                          texts::segmenterUnknownToFeatureType(
                              segmenterType, request.featureTypeToGetSimilarFacesFor()));
  }
  std::vector<std::vector<float>> shapeQueries;
  auto const describeEach = [&](auto const& photos, auto& keys, std::string_view noShapes) {
    for (auto const& [photo, shapes] : photos) {
      for (auto& [index, descriptor] :
           _describeShapes(request, photo, shapes, noShapes, extractor, segmenterOf)) {
        keys.emplace(std::make_pair(photo, index), SimilarFacesImagesReply::Results());
        shapeQueries.push_back(std::move(descriptor));
      }
    }
  };
  describeEach(request.registeredImageUnregisteredRegions(), examples.registeredShapeKeys,
               texts::kNoShapesOfRegistered);
  describeEach(request.unregisteredImageRegions(), examples.unregisteredShapeKeys,
               texts::kNoShapesOfUnregistered);
  examples.queries.insert(examples.queries.end(), shapeQueries.begin(), shapeQueries.end());
}

// One database search per example, its rows in `perExample`. Answers 203
// when a search fails and, with AND, the empty list as soon as one example
// finds nothing; an empty reply when every search ran.
std::unique_ptr<messages::Reply> _searchEachExample(GetSimilarFacesRequest const& request,
                                                    std::vector<std::vector<float>> const& queries,
                                                    std::string const& measure,
                                                    EngineTransaction& transaction,
                                                    std::vector<FaceRows>& perExample) {
  bool const all = request.conjunction() == SimilarFacesConjunction::AND;
  bool const any = request.conjunction() == SimilarFacesConjunction::OR;
  bool const several = queries.size() >= 2;
  unsigned int const minFaceRegions = all && several ? static_cast<unsigned>(queries.size()) : 0;
  // With several examples the database bound is widened, as the summed
  // distances of a photo decide afterwards.
  float const distanceLimit = all && several && request.distanceLimit() > 0
                                  ? request.distanceLimit() * 1.5F
                                  : request.distanceLimit();
  for (std::vector<float> const& query : queries) {
    ops::RegionRetrievalResult rows;
    transaction(ops::GetSimilarFacesOperation(query, request.segmenterTypeToGetSimilarFacesFor(),
                                              request.featureTypeToGetSimilarFacesFor(), measure,
                                              distanceLimit, any ? request.limit() : 0,
                                              /*oneResultPerImage=*/any, minFaceRegions,
                                              request.regionAnnotations(), request.annotations(),
                                              request.restrictionCustomIds()),
                rows);
    if (!rows.status()) {
      return std::make_unique<messages::StatusReply>(
          error_handling::DATABASE_OPERATION_FAILED,
          _text(texts::kFaceSearchFailed) + rows.description());
    }
    if (all && rows.elements().empty()) {
      return std::make_unique<SimilarFacesImagesReply>(SimilarFacesImagesReply::Results());
    }
    perExample.emplace_back(rows.elements().begin(), rows.elements().end());
  }
  return nullptr;
}

// With OR one list per example, with AND the one combined list; 100 for any
// other conjunction.
std::vector<std::vector<FaceMatch>> _matchLists(GetSimilarFacesRequest const& request,
                                                std::vector<FaceRows> const& perExample) {
  std::vector<std::vector<FaceMatch>> lists;
  if (request.conjunction() == SimilarFacesConjunction::OR) {
    for (FaceRows const& rows : perExample) lists.push_back(_matchesOf(rows));
  } else if (request.conjunction() == SimilarFacesConjunction::AND) {
    lists.push_back(_combineAll(perExample, request.limit()));
  } else {
    throw TessivException(error_handling::INVALID_ARGUMENT,
                          _text(texts::kConjunctionNotImplemented));
  }
  return lists;
}

// The file URI, custom id and thumbnail of every photo the lists found.
PhotoData _photoDataOf(GetSimilarFacesRequest const& request,
                       std::vector<std::vector<FaceMatch>> const& lists,
                       EngineTransaction& transaction) {
  std::set<unsigned long long> found;
  for (auto const& list : lists) {
    for (FaceMatch const& match : list) found.insert(match.imageId);
  }
  PhotoData data;
  if (found.empty()) return data;
  ops::ImageDataResult rows;
  runOrThrow(transaction,
             ops::GetImageDataOperation(std::vector<unsigned long long>(found.begin(), found.end()),
                                        request.getThumbnail(), request.getCustomId()),
             rows, texts::kFacesImageDataFailed);
  for (auto const& [imageId, fileUri, customId, thumbnail] : rows.elements()) {
    data.emplace(imageId, std::make_tuple(fileUri, customId, thumbnail));
  }
  return data;
}

// The reply: with AND the one list, with OR each example's list under its
// key; custom ids and thumbnails when asked for.
std::unique_ptr<SimilarFacesImagesReply> _replyOf(GetSimilarFacesRequest const& request,
                                                  ExampleQueries& examples,
                                                  std::vector<std::vector<FaceMatch>> const& lists,
                                                  PhotoData const& data) {
  SimilarFacesImagesReply::CustomIds customIds;
  SimilarFacesImagesReply::Thumbnails thumbnails;
  for (auto const& [imageId, photo] : data) {
    auto const& [fileUri, customId, thumbnail] = photo;
    if (request.getCustomId()) customIds.emplace(fileUri, customId);
    if (request.getThumbnail()) thumbnails.emplace_back(fileUri, thumbnail);
  }
  std::unique_ptr<SimilarFacesImagesReply> reply;
  if (request.conjunction() == SimilarFacesConjunction::AND) {
    reply = std::make_unique<SimilarFacesImagesReply>(_resultsOf(lists.front(), data));
  } else {
    // The examples' lists in query order: stored faces, then shapes on
    // registered photos, then shapes on unregistered ones.
    auto list = lists.begin();
    for (auto* keys : {&examples.storedKeys, &examples.registeredShapeKeys}) {
      for (auto& [key, results] : *keys) results = _resultsOf(*list++, data);
    }
    for (auto& [key, results] : examples.unregisteredShapeKeys) {
      results = _resultsOf(*list++, data);
    }
    reply = std::make_unique<SimilarFacesImagesReply>(
        examples.storedKeys, examples.registeredShapeKeys, examples.unregisteredShapeKeys);
  }
  if (request.getCustomId()) reply->setCustomIds(customIds);
  if (request.getThumbnail()) reply->setThumbnails(thumbnails);
  return reply;
}

}  // namespace

template <class Transaction>
auto RequestHandler<Transaction>::handle(GetSimilarFacesRequest const& request) -> Reply {
  return answerSearch(
      *this, sharedHold(gate_, mutex_), kGuardsOf<GetSimilarFacesRequest>,
      requestPrefix<GetSimilarFacesRequest>(), /*prefixEveryFailure=*/true, [&]() -> Reply {
        std::string const& featureType = request.featureTypeToGetSimilarFacesFor();
        checkSegmenterType(request.segmenterTypeToGetSimilarFacesFor());
        checkFeatureTypes({featureType});
        _checkExamples(request);
        _checkHasRegisteredImages(/*analyzedOnly=*/true, transaction_);
        std::string const measure = _distanceMeasureOf(featureType);
        for (RegisteredImage const& photo : request.registeredImages()) {
          _checkImageAnalyzed(photo, /*eachIdentifier=*/false, transaction_);
        }
        ExampleQueries examples;
        _addStoredFaces(request, transaction_, examples);
        if (request.hasUnregisteredImageRegions() ||
            request.hasRegisteredImageUnregisteredRegions()) {
          auto const segmenterOf = [this](std::string const& type) { return *findSegmenter(type); };
          _addShapes(request, **findFeatureExtractor(featureType), segmenterOf, examples);
        }
        std::vector<FaceRows> perExample;
        if (Reply early =
                _searchEachExample(request, examples.queries, measure, transaction_, perExample)) {
          return early;
        }
        std::vector<std::vector<FaceMatch>> const lists = _matchLists(request, perExample);
        return _replyOf(request, examples, lists, _photoDataOf(request, lists, transaction_));
      });
}

template auto RequestHandler<EngineTransaction>::handle(GetSimilarFacesRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
