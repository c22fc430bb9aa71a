#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Changes the file URI of one photo.
class UpdateFileUriOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateFileUriOperation,
    (in, RegisteredImage, registeredImage)
    (in, std::string,     targetFileUri))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
