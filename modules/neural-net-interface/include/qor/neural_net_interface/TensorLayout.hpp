#pragma once

#include <cstdint>
#include <string>

#include "qor/neural_net_interface/Export.hpp"

namespace qor::neural_net_interface {

// How the four dimensions of an image batch are ordered.
enum class TensorLayout : std::int32_t {
  NonAnImage = 0,  // a tensor that is not an image batch
  NCHW = 1,        // batch, channels, height, width
  NHWC = 2,        // batch, height, width, channels
};

// "NonAnImage", "NCHW", "NHWC", "unknown" for any other value. Never throws.
QOR_NEURAL_NET_INTERFACE_API std::string tensorLayoutToString(const TensorLayout& layout);

}  // namespace qor::neural_net_interface
