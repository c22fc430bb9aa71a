#pragma once

#include <string>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The image ids of photos named by file URI or by custom id. Exactly one of
// the two lists is filled, unless no photo was given.
// Both constructors throw TessivException 100 for a photo without identity; the
// list constructor also for a list that mixes file URIs and custom ids. The
// first photo decides the kind of the whole list, and a file URI wins over a
// custom id.
class GetImageIdsOperation : public DatabaseOperation {
 public:
  explicit GetImageIdsOperation(RegisteredImage const& image);
  explicit GetImageIdsOperation(std::vector<RegisteredImage> const& images);

  DEFINE_VISITABLE()

  std::vector<std::string> const& fileUris() const { return fileUris_; }
  std::vector<unsigned long long> const& customIds() const { return customIds_; }

 private:
  std::vector<std::string> fileUris_;
  std::vector<unsigned long long> customIds_;
};

}  // namespace qor::tessiv::engine::database::operations
