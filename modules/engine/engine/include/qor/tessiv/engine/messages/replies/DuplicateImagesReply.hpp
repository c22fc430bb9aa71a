#pragma once

#include <map>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImageResult.hpp"
#include "qor/tessiv/engine/Status.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// Groups of duplicate photos, with the photos that could not be compared.
class DuplicateImagesReply : public Reply {
 public:
  using Clusters = std::vector<std::vector<DuplicateImageResult>>;
  // image id -> why it could not be compared
  using StatusById = std::map<unsigned long long, Status>;

  ~DuplicateImagesReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, DuplicateImagesReply,
    (in, Clusters,   duplicateClusters)
    (in, StatusById, imageErrors))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
