#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// Clusters of photo regions: each member is a photo, named by file URI or by
// custom id, and the id of its stored region whose descriptor was clustered.
// A kind of cluster no constructor or setter gave stays empty.
class ImageClusteringReply : public Reply {
 public:
  using ClustersFileUri = std::vector<std::vector<std::pair<std::string, unsigned long long>>>;
  using ClustersCustomId =
      std::vector<std::vector<std::pair<unsigned long long, unsigned long long>>>;

  explicit ImageClusteringReply(ClustersFileUri const& clustersFileUri);
  explicit ImageClusteringReply(ClustersCustomId const& clustersCustomId);
  ImageClusteringReply(ClustersFileUri const& clustersFileUri,
                       ClustersCustomId const& clustersCustomId);
  ~ImageClusteringReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ImageClusteringReply,
    // Each setter replaces its kind of clusters.
    (set, ClustersFileUri,  clustersFileUri,  setClusters)
    (set, ClustersCustomId, clustersCustomId, setClusters))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
