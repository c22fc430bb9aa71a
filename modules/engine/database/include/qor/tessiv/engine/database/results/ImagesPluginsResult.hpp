#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResult.hpp"

namespace qor::tessiv::engine::database::operations {

// The plug-ins (name and (major, minor) version) that analysed photos, keyed by
// file URI and by image id, with the photos' custom ids.
class ImagesPluginsResult : public DatabaseOperationResult {
 public:
  using PluginEntry = std::pair<std::string, std::pair<int, int>>;
  using PluginEntries = std::deque<PluginEntry>;
  // file URI -> plug-in entries
  using PluginsByFileUri = std::map<std::string, PluginEntries>;
  // image id -> plug-in entries
  using PluginsByImageId = std::map<unsigned long long, PluginEntries>;
  // file URI -> custom id
  using CustomIds = std::map<std::string, unsigned long long>;

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ImagesPluginsResult,
    (field, PluginsByFileUri, imagesPlugins)
    (field, PluginsByImageId, imagesPluginsByImageId)
    (field, CustomIds,        customIds))
  // clang-format on

  // Appends (pluginName, version) to the entries of the image id and to those
  // of the file URI, keeping call order; nothing is merged, so a plug-in named
  // twice appears twice. A custom id other than 0 is recorded unless the file
  // URI has one already; 0 is never recorded.
  void addImagePlugin(unsigned long long const& imageId, std::string const& fileUri,
                      unsigned long long const& customId, std::string const& pluginName,
                      std::pair<int, int> const& version);
};

}  // namespace qor::tessiv::engine::database::operations
