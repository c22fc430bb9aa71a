#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The annotations known for a tagger, each with the number of its photos.
class AnnotationListReply : public Reply {
 public:
  // (annotation name, image count)
  using AnnotationStatistics = std::vector<std::tuple<std::string, unsigned long long>>;

  explicit AnnotationListReply(AnnotationStatistics&& annotationStatistics);
  ~AnnotationListReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(AnnotationStatistics, annotationStatistics)
};

}  // namespace qor::tessiv::engine::messages
