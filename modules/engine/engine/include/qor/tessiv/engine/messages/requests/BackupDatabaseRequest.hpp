#pragma once

#include <string>

#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Copies the database to a file.
class BackupDatabaseRequest : public Request {
 public:
  explicit BackupDatabaseRequest(std::string const& destinationPath);
  ~BackupDatabaseRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::string, destinationPath)
};

}  // namespace qor::tessiv::engine::messages
