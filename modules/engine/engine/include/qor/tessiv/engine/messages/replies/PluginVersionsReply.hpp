#pragma once

#include <map>
#include <string>
#include <utility>

#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The major and minor version of every plug-in.
class PluginVersionsReply : public Reply {
 public:
  // plug-in name -> (major, minor)
  using PluginVersions = std::map<std::string, std::pair<int, int>>;

  explicit PluginVersionsReply(PluginVersions const& pluginVersions);
  ~PluginVersionsReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(PluginVersions, pluginVersions)
};

}  // namespace qor::tessiv::engine::messages
