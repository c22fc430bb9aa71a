/*
 * Turns the API's request data into engine objects for the request parser: keyword expressions
 * into engine term trees, face and rectangle shapes into segmentation regions, and properties,
 * aliases, photo references and per-photo extras into their engine forms. Extras are looked up by
 * file URI in maps, so an entry whose URI is not listed is never read. Every refusal goes through
 * `fail`, which throws a TessivException with a status code and a text. The keyword conversion
 * keeps its path in a heap vector instead of recursing, and `_enter` caps the depth at
 * kMaxTermDepth.
 */
#include "ParserSupport.hpp"

#include "ParserTexts.hpp"

namespace qor::tessiv::api::parsing {

namespace {

using algorithms::segmentation::FaceImageRegion;
using algorithms::segmentation::RectangularImageRegion;
using algorithms::segmentation::RegionPoint;
using EngineTerm = std::shared_ptr<engine::AnnotationTerm>;

// An inner node of the keyword tree on the path from the root to the node
// being converted, with its first operand once that is converted.
struct PendingNode {
  // Set only for AND or OR; `isOr` tells the two apart, because both are held through the shared
  // pair base.
  detail::AnnotationTermPair const* pair;  // AND or OR, else null
  bool isOr;
  AnnotationTermNot const* negation;  // NOT, else null
  // Null until the first operand of a pair is finished; the main loop reads it to decide whether
  // the subtree just converted is the first or the second operand.
  EngineTerm first;
};

// Checks `term`, which lies one level below the end of `path`. A leaf is
// converted at once; an inner node is pushed onto the path and null is
// returned.
EngineTerm _enter(AnnotationTerm const* term, std::vector<PendingNode>& path) {
  // A missing operand anywhere in the tree is refused, not skipped.
  if (term == nullptr) {
    fail(error_handling::INVALID_ARGUMENT, texts::kTermEmpty);
  }
  auto const* simple = dynamic_cast<AnnotationTermSimple const*>(term);
  auto const* conjunction = dynamic_cast<AnnotationTermAnd const*>(term);
  auto const* disjunction = dynamic_cast<AnnotationTermOr const*>(term);
  auto const* negation = dynamic_cast<AnnotationTermNot const*>(term);
  if (!simple && !conjunction && !disjunction && !negation) {
    fail(error_handling::INTERNAL_ERROR, texts::kTermUnknown);
  }
  // `path.size()` counts the pending ancestors, so `term` sits at level size+1. With a limit of 3,
  // a node under two pending ancestors is accepted and one under three is refused. The check comes
  // before the leaf case, so leaves count toward the depth too.
  if (path.size() + 1 > kMaxTermDepth) {
    fail(error_handling::INVALID_ARGUMENT, texts::kTermTooDeep);
  }
  if (simple) {
    return std::make_shared<engine::AnnotationTermSimple>(simple->annotation);
  }
  // The order of the tests matters only for the pushed entry. A negation keeps `pair` null, and
  // the loop relies on that.
  if (negation) {
    path.push_back({nullptr, false, negation, nullptr});
  } else if (conjunction) {
    path.push_back({conjunction, false, nullptr, nullptr});
  } else {
    path.push_back({disjunction, true, nullptr, nullptr});
  }
  // Null tells the caller that an inner node was pushed and its operands must still be entered.
  return nullptr;
}

}  // namespace

void fail(error_handling::StatusCodes code, std::string_view text) {
  throw TessivException(code, std::string(text));
}

// Depth first, operands in order, with the path kept on the heap: `converted`
// holds the subtree finished last, which belongs to the innermost pending
// node.
EngineTerm _convertAnnotationTerm(std::shared_ptr<AnnotationTerm> const& term) {
  // Trace for NOT(a AND b): the root pushes NOT; the loop enters AND, which is pushed; then leaf
  // a; a is stored as `first` and b is entered; AND(a,b) is built and popped; NOT wraps it and is
  // popped; the path is empty. A leaf root skips the loop.
  std::vector<PendingNode> path;
  EngineTerm converted = _enter(term.get(), path);
  while (!path.empty()) {
    PendingNode& node = path.back();
    // A null result means the top node was just pushed, so its first (or only) operand is entered
    // next.
    if (!converted) {
      converted = _enter(
          node.negation ? node.negation->annotationTerm.get() : node.pair->annotationTerm1.get(),
          path);
    } else if (node.negation) {
      converted = std::make_shared<engine::AnnotationTermNot>(std::move(converted));
      path.pop_back();
    } else if (!node.first) {
      node.first = std::move(converted);
      converted = _enter(node.pair->annotationTerm2.get(), path);
    } else if (node.isOr) {
      converted =
          std::make_shared<engine::AnnotationTermOr>(std::move(node.first), std::move(converted));
      path.pop_back();
    } else {
      converted =
          std::make_shared<engine::AnnotationTermAnd>(std::move(node.first), std::move(converted));
      path.pop_back();
    }
  }
  return converted;
}

algorithms::segmentation::RegionType _convertFaceTypeToRegionType(FaceType faceType) {
  // `number` compares unsigned, so a negative value wraps to a large one and is refused as well.
  if (number(faceType) > number(FaceType::FACE_2)) {
    fail(error_handling::INTERNAL_ERROR, texts::kFaceType);
  }
  // The region type is FACE_REGION_0 shifted by the face type's number, so a face type numbered 1
  // gives the region type just after FACE_REGION_0.
  return static_cast<algorithms::segmentation::RegionType>(algorithms::segmentation::FACE_REGION_0 +
                                                           static_cast<int>(faceType));
}

EngineRegion _parseImageRegion(std::shared_ptr<ImageRegion> const& region,
                               std::string const& segmenterName, int first, int second) {
  // A face passes `second` before `first`, and a rectangle passes them in the given order, so the
  // same call site yields the index order each constructor expects. A rotated shape is placed by
  // its center and angle, an unrotated one by its upper-left corner.
  if (auto const* face = dynamic_cast<Face const*>(region.get())) {
    auto const type = _convertFaceTypeToRegionType(face->faceType);
    if (face->isRotated()) {
      return std::make_shared<FaceImageRegion>(segmenterName, second, first,
                                               RegionPoint(face->centerX, face->centerY),
                                               face->width, face->height, face->angle, type);
    }
    return std::make_shared<FaceImageRegion>(
        segmenterName, second, first, RegionPoint(face->getUpperLeftX(), face->getUpperLeftY()),
        face->width, face->height, type);
  }
  if (auto const* rectangle = dynamic_cast<Rectangle const*>(region.get())) {
    if (rectangle->isRotated()) {
      return std::make_shared<RectangularImageRegion>(
          segmenterName, first, second, RegionPoint(rectangle->centerX, rectangle->centerY),
          rectangle->width, rectangle->height, rectangle->angle);
    }
    return std::make_shared<RectangularImageRegion>(
        segmenterName, first, second,
        RegionPoint(rectangle->getUpperLeftX(), rectangle->getUpperLeftY()), rectangle->width,
        rectangle->height);
  }
  // A null `region` fails both casts and ends here, like a shape of an unknown kind.
  fail(error_handling::INVALID_ARGUMENT, texts::kRegionNotImplemented);
}

engine::ImageProperties convertImageProperties(ImageProperties const& properties) {
  return engine::ImageProperties(static_cast<engine::ExifOrientation>(properties.exifOrientation),
                                 properties.convertToGrayscale);
}

engine::ImageAlias convertImageAlias(ImageAlias const& alias) {
  engine::ImageAlias converted(alias.fileUri);
  // Without `hasCustomId` the alias carries only the file URI, and `customId` is not read.
  if (alias.hasCustomId) {
    converted.setCustomId(alias.customId);
  }
  return converted;
}

engine::RegisteredImage namedImage(std::string const& fileUri, unsigned long long customId) {
  // An empty URI falls back to the custom id, even if that id is 0.
  return fileUri.empty() ? engine::RegisteredImage(customId) : engine::RegisteredImage(fileUri);
}

ImageRegions imageRegions(FileUriRegionIds const& fileUriRegionIds,
                          CustomIdRegionIds const& customIdRegionIds) {
  ImageRegions regions;
  // File-URI pairs come before custom-id pairs, each group in its map's iteration order.
  regions.reserve(fileUriRegionIds.size() + customIdRegionIds.size());
  for (auto const& [fileUri, regionId] : fileUriRegionIds) {
    regions.emplace_back(engine::RegisteredImage(fileUri), regionId);
  }
  for (auto const& [customId, regionId] : customIdRegionIds) {
    regions.emplace_back(engine::RegisteredImage(customId), regionId);
  }
  return regions;
}

void applyPropertiesAndRegion(engine::ImageBase& image, std::string const& fileUri,
                              ImagePropertiesByFileUri const& properties,
                              ImageRegionsByFileUri const& regions) {
  // A URI with no entry leaves the image's existing properties and region untouched.
  if (auto const* given = entryOf(properties, fileUri)) {
    image.setImageProperties(convertImageProperties(*given));
  }
  if (auto const* region = entryOf(regions, fileUri)) {
    // Regions handed with a photo get no segmenter name and the fixed index pair 10001 (local) and
    // 0 (global).
    image.setImageRegion(
        _parseImageRegion(*region, /*segmenterName=*/"", kImageRegionFirst, kImageRegionSecond));
  }
}

void applyExtras(engine::ImageBase& image, std::string const& fileUri,
                 CustomIdsByFileUri const& customIds, ImagePropertiesByFileUri const& properties,
                 ImageRegionsByFileUri const& regions) {
  applyPropertiesAndRegion(image, fileUri, properties, regions);
  if (auto const* customId = entryOf(customIds, fileUri)) {
    image.setCustomId(*customId);
  }
}

std::deque<engine::RegisteredImage> _parsePartiallyRegisteredImages(
    std::vector<std::string> const& fileUris, CustomIdsByFileUri const& customIds,
    ImagePropertiesByFileUri const& properties, ImageRegionsByFileUri const& regions) {
  // A deque, as the completion and update requests take one.
  std::deque<engine::RegisteredImage> images;
  for (auto const& fileUri : fileUris) {
    engine::RegisteredImage image(fileUri);
    applyExtras(image, fileUri, customIds, properties, regions);
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace qor::tessiv::api::parsing
