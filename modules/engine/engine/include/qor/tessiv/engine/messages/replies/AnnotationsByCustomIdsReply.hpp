#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The annotations of photos named by custom id.
class AnnotationsByCustomIdsReply : public Reply {
 public:
  // custom id -> annotation names
  using AnnotationsByCustomIds = std::unordered_map<unsigned long long, std::vector<std::string>>;

  ~AnnotationsByCustomIdsReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, AnnotationsByCustomIdsReply,
    (in, AnnotationsByCustomIds, annotationsByCustomIds))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
