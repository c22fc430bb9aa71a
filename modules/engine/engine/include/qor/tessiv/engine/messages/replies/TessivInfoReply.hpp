#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The number of registered photos and the number of photos per annotation.
class TessivInfoReply : public Reply {
 public:
  // (annotation name, image count)
  using AnnotationStatistics = std::vector<std::tuple<std::string, unsigned long long>>;

  ~TessivInfoReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, TessivInfoReply,
    (in, unsigned long long,   imageCount)
    (in, AnnotationStatistics, annotationStatistics))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
