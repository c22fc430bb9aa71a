#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/UninitializedPhoto.hpp"
#include "qor/lrplugin/request_handling/requests/RequestList.hpp"

namespace qor::lrplugin::request_handling {

// Completes the analysis of a batch of registered photos.
class CompletePhotosRequest : public TypedRequest<CompletePhotosRequest> {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CompletePhotosRequest,
    (set, std::vector<UninitializedPhoto>, photos,           setPhotos)
    // the batch processor keeps half its threads busy at most
    (set, bool,                            limitParallelism, setLimitParallelism, false))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
