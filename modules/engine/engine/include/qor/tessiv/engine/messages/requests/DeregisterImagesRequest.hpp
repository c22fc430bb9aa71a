#pragma once

#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/Directory.hpp"
#include "qor/tessiv/engine/ImageListMessage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Removes photos, or every photo of some folders, from the database. Built
// either from photos (no folders) or from folders (no photos).
class DeregisterImagesRequest : public Request, public ImageListMessage {
 public:
  explicit DeregisterImagesRequest(std::vector<RegisteredImage> const& registeredImages);
  explicit DeregisterImagesRequest(std::vector<RegisteredImage>&& registeredImages);
  explicit DeregisterImagesRequest(std::vector<Directory> const& directoriesToDeregister);
  explicit DeregisterImagesRequest(std::vector<Directory>&& directoriesToDeregister);
  ~DeregisterImagesRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, DeregisterImagesRequest,
    (field, std::vector<Directory>, directoriesToDeregister))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
