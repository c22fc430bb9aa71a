#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ExampleImageList.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Descriptors of photos computed by the feature extractors.
class GetDescriptorsRequest : public Request {
 public:
  ~GetDescriptorsRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetDescriptorsRequest,
    (in,  ExampleImageList,         imagesToProcess)
    // Empty: every feature extractor.
    (set, std::vector<std::string>, featureTypes, setFeatureTypes))
  // clang-format on

  bool hasFeatureTypes() const noexcept { return !featureTypes_.empty(); }
};

}  // namespace qor::tessiv::engine::messages
