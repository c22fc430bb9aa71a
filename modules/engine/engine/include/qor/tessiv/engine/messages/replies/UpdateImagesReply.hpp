#pragma once

#include <map>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/Status.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::engine::messages {

// The outcome of an update per photo, with the mapping from each face region
// stored before the update to its counterpart found by the update, keyed by
// file URI or by custom id.
class UpdateImagesReply : public Reply {
 public:
  using StatusByFileUri = std::map<std::string, Status>;
  using StatusByCustomId = std::map<unsigned long long, Status>;
  // old face region id -> new face region id
  using FaceRegionMapping = std::map<unsigned long long, long long>;
  using FaceRegionsByFileUri = std::map<std::string, FaceRegionMapping>;
  using FaceRegionsByCustomId = std::map<unsigned long long, FaceRegionMapping>;

  ~UpdateImagesReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, UpdateImagesReply,
    (in, StatusByFileUri,       imagesStatus)
    (in, StatusByCustomId,      imagesStatusCustomId)
    (in, FaceRegionsByFileUri,  imagesFaceRegionsMap)
    (in, FaceRegionsByCustomId, imagesFaceRegionsMapCustomId))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
