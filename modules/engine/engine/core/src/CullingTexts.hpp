#pragma once

// Every fixed text of the automatic culling, word for word: callers match on
// them. A text that ends in a value is written up to that value.

#include <string_view>

namespace qor::tessiv::engine::texts {

// clang-format off
inline constexpr std::string_view kCulling                    = "RequestHandler: PerformAutoCullingRequest: ";
inline constexpr std::string_view kCullingAmountSettings      = "RequestHandler: PerformAutoCullingRequest: Either hasNumImagesPerScene or hasPercentageOfImagesPerScene must be true, but not both.";
inline constexpr std::string_view kCullingNumberZero          = "RequestHandler: PerformAutoCullingRequest: number of images per scene must not be zero!";
inline constexpr std::string_view kCullingPercentageRange     = "RequestHandler: PerformAutoCullingRequest: percentageOfImagesPerScene must be in (0, 1].";
inline constexpr std::string_view kCullingNoInput             = "RequestHandler: PerformAutoCullingRequest: input collections must not be empty!";
inline constexpr std::string_view kCullingNoCollections       = "RequestHandler: PerformAutoCullingRequest: combineCollections: No collections provided!";
inline constexpr std::string_view kCullingEmptyScene          = "RequestHandler: PerformAutoCullingRequest: determineBestImages: Encountered empty collection!";
// clang-format on

}  // namespace qor::tessiv::engine::texts
