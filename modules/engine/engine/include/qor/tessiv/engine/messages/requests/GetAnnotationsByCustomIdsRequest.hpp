#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The annotations of photos named by custom id, optionally only those of some
// taggers.
class GetAnnotationsByCustomIdsRequest : public Request {
 public:
  explicit GetAnnotationsByCustomIdsRequest(std::vector<unsigned long long> const& customIds);
  ~GetAnnotationsByCustomIdsRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<unsigned long long>, customIds)
  QOR_MESSAGE_OPTIONAL_LIST(std::vector<std::string>, taggerTypes, setTaggerTypes, hasTaggerTypes)
};

}  // namespace qor::tessiv::engine::messages
