#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "ImageDecoding.hpp"
#include "qor/raw/Raw.hpp"

// The RAW decoding with its reader factory as a parameter, so that the order
// of back ends and the fallbacks between preview and development can be
// exercised with scripted readers.
namespace qor::tessiv::engine::image_handler::detail {

using RawReaderFactory =
    std::function<std::pair<raw::StatusResult, std::unique_ptr<raw::RawReader>>(
        std::string const& path, raw::ProviderMode mode)>;

// As _decodeRawImage, creating every reader through `makeReader`.
cv::Mat _decodeRawImageWith(RawReaderFactory const& makeReader, std::string const& type,
                            std::string const& uri, Region const& region,
                            ImageProperties const& properties, std::uint32_t minImageDimension,
                            std::uint32_t minPreviewDimensionRaw,
                            std::uint32_t minPreviewDimensionDng,
                            std::optional<std::uint32_t> minSquarePixels);

}  // namespace qor::tessiv::engine::image_handler::detail
