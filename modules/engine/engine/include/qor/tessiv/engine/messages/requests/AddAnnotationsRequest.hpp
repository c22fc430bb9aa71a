#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Attaches user annotations either to whole photos (of one segmenter's
// region) or to given regions of photos; the other list stays empty.
class AddAnnotationsRequest : public Request {
 public:
  using ImageRegions = std::vector<std::pair<RegisteredImage, unsigned long long>>;
  // (annotation text, tagger type)
  using Annotations = std::vector<std::pair<std::string, std::string>>;

  AddAnnotationsRequest(std::vector<RegisteredImage> const& registeredImages,
                        Annotations const& annotations, std::string const& segmenterType);
  // No photos and an empty segmenter type.
  AddAnnotationsRequest(ImageRegions const& registeredImageRegions, Annotations const& annotations);
  ~AddAnnotationsRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(private, AddAnnotationsRequest,
    (in, std::vector<RegisteredImage>, registeredImages)
    (in, ImageRegions,                 registeredImageRegions)
    (in, Annotations,                  annotations)
    (in, std::string,                  segmenterType))
  // clang-format on
};

}  // namespace qor::tessiv::engine::messages
