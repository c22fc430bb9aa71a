#pragma once

#include <vector>

#include "qor/tessiv/engine/ImageResult.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// Narrows given duplicate groups by the digests of the photos' file contents.
// May run as an asynchronous task; a copy shares the clusters.
class FilterDuplicateImagesByFileHashesRequest : public Request {
 public:
  using Clusters = std::vector<std::vector<DuplicateImageResult>>;

  explicit FilterDuplicateImagesByFileHashesRequest(bool const& asynchronous);
  FilterDuplicateImagesByFileHashesRequest(FilterDuplicateImagesByFileHashesRequest const&);
  ~FilterDuplicateImagesByFileHashesRequest() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(bool, asynchronous)
  QOR_MESSAGE_SHARED(Clusters, clusters, setClusters, hasClusters)
};

}  // namespace qor::tessiv::engine::messages
