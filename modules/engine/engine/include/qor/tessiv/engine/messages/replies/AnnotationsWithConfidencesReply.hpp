#pragma once

#include <vector>

#include "qor/tessiv/engine/RegisteredAnnotatedImageWithTaggerAndConfidence.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The annotations of registered photos with tagger and confidence.
class AnnotationsWithConfidencesReply : public Reply {
 public:
  using AnnotatedImages = std::vector<RegisteredAnnotatedImageWithTaggerAndConfidence>;

  explicit AnnotationsWithConfidencesReply(
      AnnotatedImages&& registeredAnnotatedImagesWithTaggerAndConfidence);
  ~AnnotationsWithConfidencesReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(AnnotatedImages, registeredAnnotatedImagesWithTaggerAndConfidence)
};

}  // namespace qor::tessiv::engine::messages
