#pragma once

// What sets one edition's engine settings apart from the others: every
// edition builder is the one builder below driven by such a description.

#include <cstdint>
#include <string_view>
#include <vector>

#include "qor/tessiv/api/data/InitializationData.hpp"
#include "qor/tessiv/configuration/ApiInitializer.hpp"

namespace qor::tessiv::api::initialization {

struct Edition {
  // Where the resource files lie: pluginPath + "/data/", or pluginPath itself.
  enum class DataFolder { PLUGIN_PATH_DATA, PLUGIN_PATH };
  // The face-identity network, with the thresholds file that belongs to it.
  enum class FaceIdentity { RES_NET, EFFICIENT_NET };

  DataFolder dataFolder;
  // A line written to standard output and flushed before anything else; none
  // when empty.
  std::string_view announcement;
  // The network tables are made before the thresholds paths (else after).
  bool networksFirst;
  FaceIdentity faceIdentity;
  std::vector<std::string_view> segmenters;
  std::vector<std::string_view> recommendationTaggers;
  // The re-sort assignments of the shared tables are set.
  bool reSort;
  bool lazyResourceCreation;
  // Resource loading uses as many threads as the hardware reports (else 1).
  bool threadsFromHardware;
  std::uint32_t minimumPreviewDimensionRaw;
  std::uint32_t minimumPreviewDimensionDng;
  bool shallCreateThumbnails;
};

// The settings of `edition` for `data`. The plug-in parameters, network
// assignments and tasks of the shared tables are kept for the plug-ins the
// edition loads (those of its lists); the network parameters are those of the
// networks it assigns.
ApiInitializer buildApiInitializer(Edition const& edition, InitializationData const& data);

}  // namespace qor::tessiv::api::initialization
