#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The annotations of photos named by custom id, optionally only those of some
// taggers.
class GetAnnotationsByCustomIdsRequest : public Request {
 public:
  ~GetAnnotationsByCustomIdsRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetAnnotationsByCustomIdsRequest,
    (in,            std::vector<unsigned long long>, customIds)
    (optional_list, std::vector<std::string>,        taggerTypes, setTaggerTypes, hasTaggerTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
