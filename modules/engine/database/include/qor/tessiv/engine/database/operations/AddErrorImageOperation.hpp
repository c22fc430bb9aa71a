#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImageErrors.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// Records a photo whose loading or analysis failed, with its error code.
class AddErrorImageOperation : public DatabaseOperation {
 public:
  AddErrorImageOperation(UnregisteredImage const& image, ImageErrors const& errorCode)
      : AddErrorImageOperation(image.fileUri(), image.hasCustomId() ? image.customId() : 0,
                               image.hasCustomId(), errorCode) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, AddErrorImageOperation,
    (in, std::string,        fileUri)
    // 0 when the photo has none.
    (in, unsigned long long, customId)
    (in, bool,               hasCustomId)
    (in, ImageErrors,        errorCode))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
