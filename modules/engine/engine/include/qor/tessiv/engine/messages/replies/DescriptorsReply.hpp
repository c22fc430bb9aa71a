#pragma once

#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// Descriptors computed for photos, per feature type and region, in the
// order added.
class DescriptorsReply : public Reply {
 public:
  using Descriptor = std::vector<float>;
  // (file URI, feature type, region id -> descriptor)
  using RegisteredImageAssignment =
      std::tuple<std::string, std::string, std::unordered_map<unsigned long long, Descriptor>>;
  // (file URI, feature type, local region index -> descriptor)
  using UnregisteredImageAssignment =
      std::tuple<std::string, std::string, std::unordered_map<int, Descriptor>>;
  using RegisteredImageAssignments = std::vector<RegisteredImageAssignment>;
  using UnregisteredImageAssignments = std::vector<UnregisteredImageAssignment>;

  ~DescriptorsReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, DescriptorsReply,
    // Each adder appends at the end.
    (append, RegisteredImageAssignments,   registeredImageExtractorResultAssignments,
                                           addRegisteredImageExtractorResultAssignment)
    (append, UnregisteredImageAssignments, unregisteredImageExtractorResultAssignments,
                                           addUnregisteredImageExtractorResultAssignment))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
