#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Removes everything stored for the named plug-ins.
class RemovePluginsRequest : public Request {
 public:
  ~RemovePluginsRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RemovePluginsRequest,
    (in, std::vector<std::string>, segmenterTypes)
    (in, std::vector<std::string>, featureTypes)
    (in, std::vector<std::string>, bitcodeMapperTypes)
    (in, std::vector<std::string>, taggerTypes))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
