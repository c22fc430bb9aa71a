// Composition of the replies that carry regions or face results, and the
// conversion of one segmentation region into an API shape.

#include <string>
#include <utility>

#include "ApiTexts.hpp"
#include "CompositionSupport.hpp"
#include "qor/tessiv/api/ApiResponseComposer.hpp"
#include "qor/tessiv/engine/messages/AllReplies.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api {

namespace msg = engine::messages;
namespace seg = algorithms::segmentation;
using error_handling::TessivException;
using Pool = ApiResponseComposer::Pool;

namespace composition {

OutputFace::~OutputFace() = default;

FaceType regionTypeToFaceType(seg::RegionType type) {
  switch (type) {
    case seg::FACE_REGION_0:
      return FaceType::FACE_0;
    case seg::FACE_REGION_1:
      return FaceType::FACE_1;
    case seg::FACE_REGION_2:
      return FaceType::FACE_2;
    default:
      throw TessivException(error_handling::INTERNAL_ERROR,
                            std::string(texts::kRegionTypeToFaceType));
  }
}

namespace {

[[noreturn]] void _throwNotImplemented(std::string_view regionClass) {
  throw TessivException(error_handling::NOT_IMPLEMENTED, texts::regionNotImplemented(regionClass));
}

}  // namespace

std::shared_ptr<ImageRegion> convertImageRegion(
    std::shared_ptr<seg::ImageRegion const> const& region) {
  if (!region) _throwNotImplemented(texts::kImageRegion);
  // The face test comes first: a face is never handed out as a plain
  // rectangle. An upright region's residual angle is dropped.
  if (auto const* face = dynamic_cast<seg::FaceImageRegion const*>(region.get())) {
    FaceType const type = regionTypeToFaceType(face->getRegionType());
    if (face->isRotated()) {
      auto const [x, y] = face->getCenter();
      return std::make_shared<OutputFace>(x, y, face->getWidth(), face->getHeight(),
                                          face->getAngle(), type);
    }
    auto const [x, y] = face->getUpperLeft();
    return std::make_shared<OutputFace>(x, y, face->getWidth(), face->getHeight(), type);
  }
  if (auto const* rectangle = dynamic_cast<seg::RectangularImageRegion const*>(region.get())) {
    if (rectangle->isRotated()) {
      auto const [x, y] = rectangle->getCenter();
      return std::make_shared<Rectangle>(x, y, rectangle->getWidth(), rectangle->getHeight(),
                                         rectangle->getAngle());
    }
    auto const [x, y] = rectangle->getUpperLeft();
    return std::make_shared<Rectangle>(x, y, rectangle->getWidth(), rectangle->getHeight());
  }
  if (dynamic_cast<seg::CircularImageRegion const*>(region.get()) != nullptr) {
    _throwNotImplemented(texts::kCircularImageRegion);
  }
  if (dynamic_cast<seg::PolygonalImageRegion const*>(region.get()) != nullptr) {
    _throwNotImplemented(texts::kPolygonalImageRegion);
  }
  _throwNotImplemented(texts::kImageRegion);
}

}  // namespace composition

using composition::convertImageRegion;
using composition::poolWith;

namespace {

// The result R of `build`, or, when a region cannot be converted, R carrying
// that failure and nothing of what was built.
template <class R, class Build>
Pool _allOrNothing(Build&& build) {
  try {
    return build();
  } catch (TessivException const& e) {
    return poolWith<R>(StatusResult(e.statusCode(), e.description()));
  }
}

SimilarFacesImagesResult::FaceMatches _matches(
    msg::SimilarFacesImagesReply::Results const& results) {
  SimilarFacesImagesResult::FaceMatches matches;
  matches.reserve(results.size());
  for (engine::ImageRegionResult const& result : results) {
    matches.emplace_back(result.registeredImage().fileUri(), result.similarityValue(),
                         result.registeredImageRegions());
  }
  return matches;
}

}  // namespace

// Per photo (by custom id where it has one, else by file URI) and segmenter,
// the converted (region id, region) pairs; the single photo's map repeated.
Pool ApiResponseComposer::composeResponse(msg::RegionsReply const& reply) const {
  return _allOrNothing<RegionsResult>([&] {
    RegionsResult::ByFileUri byFileUri;
    RegionsResult::ByCustomId byCustomId;
    for (auto const& [image, segmenters] : reply.regions()) {
      for (auto const& [segmenter, stored] : segmenters) {
        RegionsResult::StoredRegions converted;
        converted.reserve(stored.size());
        for (auto const& [regionId, region] : stored) {
          converted.emplace_back(regionId, convertImageRegion(region));
        }
        if (image.hasCustomId()) {
          byCustomId[image.customId()][segmenter] = std::move(converted);
        } else {
          byFileUri[image.fileUri()][segmenter] = std::move(converted);
        }
      }
    }
    RegionsResult::SegmenterRegions single;
    if (byFileUri.empty() && byCustomId.size() == 1) single = byCustomId.begin()->second;
    if (byFileUri.size() == 1 && byCustomId.empty()) single = byFileUri.begin()->second;
    return poolWith<RegionsResult>(std::move(byFileUri), std::move(byCustomId), std::move(single));
  });
}

Pool ApiResponseComposer::composeResponse(msg::RawRegionsReply const& reply) const {
  return _allOrNothing<RawRegionsResult>([&] {
    RawRegionsResult::Regions regions;
    for (auto const& [regionId, region] : reply.regions()) {
      regions[regionId] = convertImageRegion(region);
    }
    return poolWith<RawRegionsResult>(std::move(regions));
  });
}

// Every file URI of the reply is a key, also with no regions.
Pool ApiResponseComposer::composeResponse(msg::UnregisteredRegionsReply const& reply) const {
  return _allOrNothing<UnregisteredRegionsResult>([&] {
    UnregisteredRegionsResult::Regions regions;
    for (auto const& [fileUri, shapes] : reply.unregisteredRegions()) {
      auto& converted = regions[fileUri];
      for (auto const& region : shapes) converted.push_back(convertImageRegion(region));
    }
    return poolWith<UnregisteredRegionsResult>(std::move(regions));
  });
}

// Per image key and tagger, one entry per region; the tag triples name the
// tagger of the map's key. A later record for the same key replaces an
// earlier one.
Pool ApiResponseComposer::composeResponse(msg::RecommendedTagsReply const& reply) const {
  return _allOrNothing<RecommendedTagsResult>([&] {
    RecommendedTagsResult::RecommendedTags byImage;
    RecommendedTagsResult::RecommendedTagsPerImage allTags;
    for (engine::ImageTaggingResultAssignment const& record : reply.recommendedTags()) {
      RecommendedTagsResult::ByTagger byTagger;
      std::vector<TagTriple> flat;
      for (auto const& [tagger, localized] : record.taggerResults) {
        auto& entries = byTagger[tagger];
        for (engine::LocalizedTaggingResults const& region : localized) {
          std::vector<TagTriple> triples;
          triples.reserve(region.taggingResults.size());
          for (engine::TaggingResult const& result : region.taggingResults) {
            triples.emplace_back(result.annotation, tagger, result.confidence);
          }
          flat.insert(flat.end(), triples.begin(), triples.end());
          std::shared_ptr<ImageRegion> converted = convertImageRegion(region.region);
          entries.emplace_back(region.region->getSegmenter(), std::move(converted),
                               static_cast<long long>(region.regionId), std::move(triples));
        }
      }
      byImage[record.fileUri] = std::move(byTagger);
      allTags[record.fileUri] = std::move(flat);
    }
    return poolWith<RecommendedTagsResult>(std::move(byImage), std::move(allTags));
  });
}

// The overall list when the reply has one; otherwise the lists per example
// face, keyed by the registered photos' custom ids when the first of them has
// one, else by their file URIs. The lists of shapes drawn on registered
// photos join the unregistered examples' lists under the photo's file URI in
// both cases: the result has no map keyed (custom id, shape index), and
// dropping them would lose answers the caller asked for.
Pool ApiResponseComposer::composeResponse(msg::SimilarFacesImagesReply const& reply) const {
  ThumbnailsByFileUri thumbnails;
  if (reply.hasThumbnail()) thumbnails = composition::thumbnailsOf(reply.thumbnails());
  CustomIdsByFileUri customIds;
  if (reply.hasCustomIds()) customIds.insert(reply.customIds().begin(), reply.customIds().end());
  if (reply.hasOverallResultList()) {
    return poolWith<SimilarFacesImagesResult>(_matches(reply.overallResultList()),
                                              std::move(thumbnails), std::move(customIds));
  }
  SimilarFacesImagesResult::ByFileUri shapes;
  for (auto const& [key, results] : reply.unregisteredImageUnregisteredRegionResultLists()) {
    shapes.try_emplace({key.first.fileUri(), key.second}, _matches(results));
  }
  for (auto const& [key, results] : reply.registeredImageUnregisteredRegionResultLists()) {
    shapes.try_emplace({key.first.fileUri(), key.second}, _matches(results));
  }
  auto const& registered = reply.registeredImageRegisteredRegionResultLists();
  if (registered.empty() || !registered.begin()->first.first.hasCustomId()) {
    SimilarFacesImagesResult::ByFileUri byFileUri;
    for (auto const& [key, results] : registered) {
      byFileUri.try_emplace({key.first.fileUri(), key.second}, _matches(results));
    }
    return poolWith<SimilarFacesImagesResult>(std::move(byFileUri), std::move(shapes),
                                              std::move(thumbnails), std::move(customIds));
  }
  SimilarFacesImagesResult::ByCustomId byCustomId;
  for (auto const& [key, results] : registered) {
    byCustomId.try_emplace({key.first.customId(), key.second}, _matches(results));
  }
  return poolWith<SimilarFacesImagesResult>(std::move(byCustomId), std::move(shapes),
                                            std::move(thumbnails), std::move(customIds));
}

}  // namespace qor::tessiv::api
