#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/UninitializedPhoto.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Registers and analyses a batch of photos; an entry may carry an alias.
class InitializePhotosRequest : public TypedRequest<InitializePhotosRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, InitializePhotosRequest,
    (set, std::vector<UninitializedPhoto>, photos,           setPhotos)
    // the batch processor keeps half its threads busy at most
    (set, bool,                            limitParallelism, setLimitParallelism, false))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
