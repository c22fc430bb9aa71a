#pragma once

// What the request parser's members share: conversions of photos, regions,
// keyword expressions, properties and aliases, and the checks of the
// enumerations. Internal to the parser.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/tessiv/api/data/AnnotationTerm.hpp"
#include "qor/tessiv/api/data/ApiDataTypes.hpp"
#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/ImageAlias.hpp"
#include "qor/tessiv/engine/ImageProperties.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api::parsing {

using error_handling::TessivException;
using EngineRegion = std::shared_ptr<algorithms::segmentation::ImageRegion>;
using ImageRegions = std::vector<std::pair<engine::RegisteredImage, unsigned long long>>;

// Nesting the keyword conversion accepts; the root is level 1.
inline constexpr std::size_t kMaxTermDepth = MAX_ANNOTATION_TERM_DEPTH;

// Index pair of a region handed with a photo: local 10001, global 0 for a
// rectangle (the face region takes them the other way round).
inline constexpr int kImageRegionFirst = 10001;
inline constexpr int kImageRegionSecond = 0;

[[noreturn]] void fail(error_handling::StatusCodes code, std::string_view text);

// The number of an enumeration as texts show it: the signed 32-bit value.
template <class Enum>
std::string numberText(Enum value) {
  return std::to_string(static_cast<std::int32_t>(value));
}

template <class Enum>
std::uint32_t number(Enum value) {
  return static_cast<std::uint32_t>(value);
}

// The engine's keyword tree of the same shape as `term`, built without
// recursion; null, unknown and too deeply nested nodes are refused.
std::shared_ptr<engine::AnnotationTerm> _convertAnnotationTerm(
    std::shared_ptr<AnnotationTerm> const& term);

// The framework region of a shape; `first` and `second` are the local and
// global index of a rectangle, the global and local index of a face. A null
// shape is refused like an unknown one.
EngineRegion _parseImageRegion(std::shared_ptr<ImageRegion> const& region,
                               std::string const& segmenterName, int first, int second);

algorithms::segmentation::RegionType _convertFaceTypeToRegionType(FaceType faceType);

engine::ImageProperties convertImageProperties(ImageProperties const& properties);
engine::ImageAlias convertImageAlias(ImageAlias const& alias);

// The photos of both lists, file URIs first, in a vector or a deque.
template <class Images = std::vector<engine::RegisteredImage>>
Images registeredImages(std::vector<std::string> const& fileUris,
                        std::vector<unsigned long long> const& customIds = {}) {
  Images images;
  if constexpr (requires { images.reserve(0); }) {
    images.reserve(fileUris.size() + customIds.size());
  }
  for (auto const& fileUri : fileUris) {
    images.emplace_back(fileUri);
  }
  for (auto const& customId : customIds) {
    images.emplace_back(customId);
  }
  return images;
}

// The photo named by its file URI when that is not empty, else by custom id.
engine::RegisteredImage namedImage(std::string const& fileUri, unsigned long long customId);

// (photo, region id) pairs, file-URI pairs first.
ImageRegions imageRegions(FileUriRegionIds const& fileUriRegionIds,
                          CustomIdRegionIds const& customIdRegionIds);

// The entry of `key` in `map`, or null.
template <class Map, class Key>
auto const* entryOf(Map const& map, Key const& key) {
  auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

// Sets the properties and the region (indices 10001, 0) given for `fileUri`.
void applyPropertiesAndRegion(engine::ImageBase& image, std::string const& fileUri,
                              ImagePropertiesByFileUri const& properties,
                              ImageRegionsByFileUri const& regions);

// The registered photos of completion and update: one per file URI with its
// properties, region (indices 10001, 0) and custom id.
std::deque<engine::RegisteredImage> _parsePartiallyRegisteredImages(
    std::vector<std::string> const& fileUris, CustomIdsByFileUri const& customIds,
    ImagePropertiesByFileUri const& properties, ImageRegionsByFileUri const& regions);

// The extras of one photo of registration, completion and update: its
// properties, region and custom id.
void applyExtras(engine::ImageBase& image, std::string const& fileUri,
                 CustomIdsByFileUri const& customIds, ImagePropertiesByFileUri const& properties,
                 ImageRegionsByFileUri const& regions);

// Hands the alias of every listed file URI that has one to the request.
template <class Request>
void setImageAliases(Request& request, std::vector<std::string> const& fileUris,
                     ImageAliasesByFileUri const& aliases) {
  for (auto const& fileUri : fileUris) {
    if (auto const* alias = entryOf(aliases, fileUri)) {
      request.setImageAlias(fileUri, convertImageAlias(*alias));
    }
  }
}

// A copy of `values` in a container of another type, element by element.
template <class Target, class Source>
Target copied(Source const& values) {
  return Target(values.begin(), values.end());
}

}  // namespace qor::tessiv::api::parsing
