#pragma once

#include <vector>

#include "qor/tessiv/engine/ImageListMessage.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The annotations of registered photos, per region.
class AnnotationsReply : public Reply, public AnnotatedImageListMessage {
 public:
  explicit AnnotationsReply(std::vector<RegisteredAnnotatedImage>&& registeredAnnotatedImages);
  ~AnnotationsReply() override;
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::messages
