#pragma once

// Every fixed text the request and reply messages raise. Callers and the
// engine API's status results carry them unchanged, so they change only
// together with those.

#include <string_view>

namespace qor::tessiv::engine::messages::texts {

// clang-format off
// TessivException 100 of UpdateImagesRequest::setTaggerUpdateAnnotationsMode
// while no tagger types are set.
inline constexpr std::string_view kTaggerModeInFullUpdate   = "set TaggerUpdateAnnotationsMode is not allowed in full update";

// std::invalid_argument of the count-mode constructors given false.
inline constexpr std::string_view kImagesCountModeOff       = "GetImagesRequest: getCount=false not implemented";
inline constexpr std::string_view kSimilarImagesCountModeOff = "GetSimilarImagesRequest: getCount=false not allowed";
// clang-format on

}  // namespace qor::tessiv::engine::messages::texts
