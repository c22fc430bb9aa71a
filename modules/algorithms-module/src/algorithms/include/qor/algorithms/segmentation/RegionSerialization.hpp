#pragma once

// The stored text form of image regions (the region_data column of the engine
// database). Both functions hold no state and may be called from any thread.

#include <memory>
#include <string>

#include "qor/algorithms/segmentation/ImageRegion.hpp"

namespace qor::algorithms::segmentation {

/// The region as a text archive with the archive version written as "12"
/// (the version every stored region carries, whatever library wrote it).
/// Throws std::runtime_error "could not determine boost serialization::archive
/// class version!" for an empty pointer, "invalid boost
/// serialization::archive class version!" when the serialisation library is
/// newer than any reader of the stored text can accept, "could not serialize
/// image region: geometry is not finite!" when a coordinate, size or angle is
/// NaN or infinite (the text could not be read back), and the library's
/// archive exception when writing fails.
std::string serializeImageRegion(std::shared_ptr<const ImageRegion> const& region);

/// A new region of the class that `type` names (1 rectangle, 2 circle,
/// 3 polygon, 4 to 6 face) read from `text`. Segmenter name, local index and
/// region type come from the text (the type as stored, unchecked); the global
/// index is `globalIndex`; `segmenter` and `localIndex` are only defaults.
/// Throws std::runtime_error "invalid region type." for a type outside 1..6
/// and boost::archive::archive_exception for malformed, truncated or
/// mismatched text; nothing is returned then.
std::shared_ptr<ImageRegion> deserializeImageRegion(RegionType const& type, std::string const& text,
                                                    std::string const& segmenter,
                                                    int const& localIndex, int const& globalIndex);

}  // namespace qor::algorithms::segmentation
