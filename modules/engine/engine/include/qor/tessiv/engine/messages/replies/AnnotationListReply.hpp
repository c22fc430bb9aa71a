#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The annotations known for a tagger, each with the number of its photos.
class AnnotationListReply : public Reply {
 public:
  // (annotation name, image count)
  using AnnotationStatistics = std::vector<std::tuple<std::string, unsigned long long>>;

  ~AnnotationListReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AnnotationListReply,
    (in, AnnotationStatistics, annotationStatistics))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
