#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// The file URIs of the photos in a folder.
class ImagesInDirectoryResult : public DatabaseOperationResult {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ImagesInDirectoryResult,
    // The adder appends without any check: duplicates stay, in call order.
    (append, std::vector<std::string>, registeredImageFileUris, addImage))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
