#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/ExampleImageList.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Descriptors of photos computed by the feature extractors.
class GetDescriptorsRequest : public Request {
 public:
  explicit GetDescriptorsRequest(ExampleImageList&& imagesToProcess);
  ~GetDescriptorsRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(ExampleImageList, imagesToProcess)
  // Empty: every feature extractor.
  QOR_MESSAGE_FIELD(std::vector<std::string>, featureTypes)

  void setFeatureTypes(std::vector<std::string> const& featureTypes);
  bool hasFeatureTypes() const noexcept { return !featureTypes_.empty(); }
};

}  // namespace qor::tessiv::engine::messages
