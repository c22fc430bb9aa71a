#pragma once

#include <map>
#include <string>
#include <utility>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The major and minor version of every plug-in.
class PluginVersionsReply : public Reply {
 public:
  // plug-in name -> (major, minor)
  using PluginVersions = std::map<std::string, std::pair<int, int>>;

  ~PluginVersionsReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, PluginVersionsReply,
    (in, PluginVersions, pluginVersions))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
