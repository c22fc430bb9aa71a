#pragma once

#include <vector>

#include "qor/tessiv/engine/ImageTaggingResultAssignment.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The recommended tags of photos, one entry per photo in the order added.
class RecommendedTagsReply : public Reply {
 public:
  RecommendedTagsReply();
  ~RecommendedTagsReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<ImageTaggingResultAssignment>, recommendedTags)

  // Appends at the end.
  void addRecommendedTags(ImageTaggingResultAssignment&& recommendedTags);
};

}  // namespace qor::tessiv::engine::messages
