#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/UninitializedPhoto.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Analyses a batch of registered photos again.
class UpdatePhotosRequest : public TypedRequest<UpdatePhotosRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, UpdatePhotosRequest,
    (set, std::vector<UninitializedPhoto>, photos,           setPhotos)
    // every plug-in, else a fixed set (unless an earlier update is incomplete)
    (set, bool,                            fullUpdate,       setFullUpdate,       false)
    // the batch processor keeps half its threads busy at most
    (set, bool,                            limitParallelism, setLimitParallelism, false))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
