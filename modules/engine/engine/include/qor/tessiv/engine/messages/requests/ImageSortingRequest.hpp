#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Sorts photos by the confidences of given annotations.
class ImageSortingRequest : public Request {
 public:
  // custom id -> region id
  using Regions = std::unordered_map<unsigned long long, unsigned long long>;

  ~ImageSortingRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ImageSortingRequest,
    (in_copy, std::vector<unsigned long long>, registeredImageCustomIds)
    (in_copy, Regions,                         regions)
    (in_copy, std::vector<std::string>,        annotations))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
