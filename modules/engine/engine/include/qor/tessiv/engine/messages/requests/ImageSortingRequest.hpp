#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Sorts photos by the confidences of given annotations.
class ImageSortingRequest : public Request {
 public:
  // custom id -> region id
  using Regions = std::unordered_map<unsigned long long, unsigned long long>;

  ImageSortingRequest(std::vector<unsigned long long> const& registeredImageCustomIds,
                      Regions const& regions, std::vector<std::string> const& annotations);
  ~ImageSortingRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_VALUE(std::vector<unsigned long long>, registeredImageCustomIds)
  QOR_MESSAGE_VALUE(Regions, regions)
  QOR_MESSAGE_VALUE(std::vector<std::string>, annotations)
};

}  // namespace qor::tessiv::engine::messages
