#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The number of registered photos and the number of photos per annotation.
class TessivInfoReply : public Reply {
 public:
  // (annotation name, image count)
  using AnnotationStatistics = std::vector<std::tuple<std::string, unsigned long long>>;

  TessivInfoReply(unsigned long long const& imageCount,
                  AnnotationStatistics const& annotationStatistics);
  ~TessivInfoReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(unsigned long long, imageCount)
  QOR_MESSAGE_FIELD(AnnotationStatistics, annotationStatistics)
};

}  // namespace qor::tessiv::engine::messages
