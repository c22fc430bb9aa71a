#pragma once

// The text-encoder plug-in interface (loaded from "encoderPlugins").

#include <cstdint>
#include <string>

#include "qor/algorithms/Module.hpp"
#include "qor/algorithms/fe/Descriptor.hpp"

namespace qor::algorithms::text_encoder {

/// Turns a text prompt into a descriptor comparable with the image
/// descriptors of the feature extractor the configuration assigns to it.
class TextEncoder : public Module {
 public:
  TextEncoder(const std::string& name, const std::int32_t& majorVersion,
              const std::int32_t& minorVersion);
  ~TextEncoder() override;

  /// Const and callable for several prompts at once.
  virtual fe::Descriptor<float> encode(const std::string& text) const = 0;
};

}  // namespace qor::algorithms::text_encoder
