#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The regions of a photo that the user removed, for a segmenter.
class GetRegionsDetachmentsOperation : public DatabaseOperation {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetRegionsDetachmentsOperation,
    (in, RegisteredImage, registeredImage)
    (in, std::string,     segmenterType))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
