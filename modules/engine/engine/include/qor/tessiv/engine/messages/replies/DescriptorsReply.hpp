#pragma once

#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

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

  DescriptorsReply();
  ~DescriptorsReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(std::vector<RegisteredImageAssignment>,
                    registeredImageExtractorResultAssignments)
  QOR_MESSAGE_FIELD(std::vector<UnregisteredImageAssignment>,
                    unregisteredImageExtractorResultAssignments)

  // Each appends at the end.
  void addRegisteredImageExtractorResultAssignment(RegisteredImageAssignment&& assignment);
  void addUnregisteredImageExtractorResultAssignment(UnregisteredImageAssignment&& assignment);
};

}  // namespace qor::tessiv::engine::messages
