#pragma once

#include <map>
#include <string>

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The file URIs of photos given by id.
class FileUrisByIdsReply : public Reply {
 public:
  // id -> file URI
  using FileUris = std::map<unsigned long long, std::string>;

  explicit FileUrisByIdsReply(FileUris const& fileUris);
  ~FileUrisByIdsReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(FileUris, fileUris)
};

}  // namespace qor::tessiv::engine::messages
