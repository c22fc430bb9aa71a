#pragma once

#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The descriptors of many photos by file URI or by custom id; at most one of
// the two lists is filled. The first photo decides the kind of the whole list,
// and a custom id wins over a file URI. Throws TessivException 100 for a photo
// that does not fit that kind.
class GetDescriptorsOperation : public DatabaseOperation {
 public:
  GetDescriptorsOperation(std::string const& featureName,
                          std::vector<RegisteredImage> const& registeredImages);

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, GetDescriptorsOperation,
    (in, std::string,                     featureName)
    (in, std::vector<std::string>,        fileUris)
    (in, std::vector<unsigned long long>, customIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
