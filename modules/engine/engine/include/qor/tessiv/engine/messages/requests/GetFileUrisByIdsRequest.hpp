#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The file URIs of photos given by id: custom ids when useCustomIds is true,
// database ids otherwise.
class GetFileUrisByIdsRequest : public Request {
 public:
  ~GetFileUrisByIdsRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetFileUrisByIdsRequest,
    (in, std::vector<unsigned long long>, ids)
    (in, bool,                            useCustomIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
