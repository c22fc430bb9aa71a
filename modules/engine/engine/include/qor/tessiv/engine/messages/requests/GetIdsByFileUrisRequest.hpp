#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// The ids of photos given by file URI: answered with custom ids when
// useCustomIds is true, with database ids otherwise.
class GetIdsByFileUrisRequest : public Request {
 public:
  ~GetIdsByFileUrisRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetIdsByFileUrisRequest,
    (in, std::vector<std::string>, fileUris)
    (in, bool,                     useCustomIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
