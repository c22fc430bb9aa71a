#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Removes everything stored for the named plug-ins.
class RemovePluginsRequest : public Request {
 public:
  RemovePluginsRequest(std::vector<std::string> const& segmenterTypes,
                       std::vector<std::string> const& featureTypes,
                       std::vector<std::string> const& bitcodeMapperTypes,
                       std::vector<std::string> const& taggerTypes);
  ~RemovePluginsRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<std::string>, segmenterTypes)
  QOR_MESSAGE_FIELD(std::vector<std::string>, featureTypes)
  QOR_MESSAGE_FIELD(std::vector<std::string>, bitcodeMapperTypes)
  QOR_MESSAGE_FIELD(std::vector<std::string>, taggerTypes)
};

}  // namespace qor::tessiv::engine::messages
