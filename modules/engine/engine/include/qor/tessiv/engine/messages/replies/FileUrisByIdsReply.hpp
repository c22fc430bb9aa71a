#pragma once

#include <map>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The file URIs of photos given by id.
class FileUrisByIdsReply : public Reply {
 public:
  // id -> file URI
  using FileUris = std::map<unsigned long long, std::string>;

  ~FileUrisByIdsReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, FileUrisByIdsReply,
    (in, FileUris, fileUris))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
