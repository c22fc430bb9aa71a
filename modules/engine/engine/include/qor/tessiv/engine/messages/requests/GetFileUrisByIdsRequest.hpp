#pragma once

#include <vector>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The file URIs of photos given by id: custom ids when useCustomIds is true,
// database ids otherwise.
class GetFileUrisByIdsRequest : public Request {
 public:
  GetFileUrisByIdsRequest(std::vector<unsigned long long> const& ids, bool useCustomIds);
  ~GetFileUrisByIdsRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<unsigned long long>, ids)
  QOR_MESSAGE_FIELD(bool, useCustomIds)
};

}  // namespace qor::tessiv::engine::messages
