#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImageTaggingResultAssignment.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The recommended tags of photos, one entry per photo in the order added.
class RecommendedTagsReply : public Reply {
 public:
  using RecommendedTags = std::vector<ImageTaggingResultAssignment>;

  ~RecommendedTagsReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, RecommendedTagsReply,
    // The adder appends at the end.
    (append, RecommendedTags, recommendedTags, addRecommendedTags))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
