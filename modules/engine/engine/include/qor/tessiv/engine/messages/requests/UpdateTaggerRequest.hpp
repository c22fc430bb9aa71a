#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Brings the stored data of a tagger up to date, optionally after a change of
// its name (the old name; empty when unchanged).
class UpdateTaggerRequest : public Request {
 public:
  ~UpdateTaggerRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateTaggerRequest,
    (in,  std::string, taggerType)
    (set, std::string, oldName, setOldName))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
