#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImageResult.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Narrows given duplicate groups by the digests of the photos' file contents.
// May run as an asynchronous task; a copy shares the clusters.
class FilterDuplicateImagesByFileHashesRequest : public Request {
 public:
  using Clusters = std::vector<std::vector<DuplicateImageResult>>;

  FilterDuplicateImagesByFileHashesRequest(FilterDuplicateImagesByFileHashesRequest const&);
  ~FilterDuplicateImagesByFileHashesRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, FilterDuplicateImagesByFileHashesRequest,
    (in,     bool,     asynchronous)
    (shared, Clusters, clusters, setClusters, hasClusters))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
