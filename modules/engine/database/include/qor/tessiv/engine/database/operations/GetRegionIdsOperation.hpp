/*
 * Holds what a region-id lookup needs: one segmenter type and, optionally, a photo given by file
 * URI and custom id, each with a flag telling whether it is set.
 */
#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperation.hpp"

namespace qor::tessiv::engine::database::operations {

// The region ids of one photo (or of every photo) for a segmenter.
class GetRegionIdsOperation : public DatabaseOperation {
 public:
  // Copies the identity fields and their has-flags out of the photo, so the lookup sees exactly
  // which of the two the photo carries.
  GetRegionIdsOperation(RegisteredImage const& image, std::string const& segmenterType)
      : GetRegionIdsOperation(image.fileUri(), image.customId(), image.hasFileUri(),
                              image.hasCustomId(), segmenterType) {}
  // Both flags are false and the values are left empty or zero, so no photo is named.
  explicit GetRegionIdsOperation(std::string const& segmenterType)
      : GetRegionIdsOperation(std::string(), 0, false, false, segmenterType) {}

  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, GetRegionIdsOperation,
    (in, std::string,        fileUri)
    (in, unsigned long long, customId)
    (in, bool,               hasFileUri)
    (in, bool,               hasCustomId)
    (in, std::string,        segmenterType))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
