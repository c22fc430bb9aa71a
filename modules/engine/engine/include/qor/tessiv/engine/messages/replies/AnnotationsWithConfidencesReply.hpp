#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredAnnotatedImageWithTaggerAndConfidence.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The annotations of registered photos with tagger and confidence.
class AnnotationsWithConfidencesReply : public Reply {
 public:
  using AnnotatedImages = std::vector<RegisteredAnnotatedImageWithTaggerAndConfidence>;

  ~AnnotationsWithConfidencesReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AnnotationsWithConfidencesReply,
    (in, AnnotatedImages, registeredAnnotatedImagesWithTaggerAndConfidence))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
