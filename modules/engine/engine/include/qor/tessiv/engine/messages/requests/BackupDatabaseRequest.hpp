#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Copies the database to a file.
class BackupDatabaseRequest : public Request {
 public:
  ~BackupDatabaseRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, BackupDatabaseRequest,
    (in, std::string, destinationPath))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
