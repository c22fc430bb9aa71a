#pragma once

#include <map>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ExampleImageList.hpp"
#include "qor/tessiv/engine/RecommendedTagsMode.hpp"
#include "qor/tessiv/engine/messages/Request.hpp"

namespace qor::tessiv::engine::messages {

// Tags recommended by the taggers for photos.
class GetRecommendedTagsRequest : public Request {
 public:
  // Per registered photo, the photo whose pixels are analysed in its place.
  using ImagesToAnalyze = std::map<RegisteredImage, UnregisteredImage>;

  // The tagger types become this one type.
  GetRecommendedTagsRequest(ExampleImageList&& imagesToTag, RecommendedTagsMode const& mode,
                            std::string const& taggerType);
  ~GetRecommendedTagsRequest() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, GetRecommendedTagsRequest,
    (in,  ExampleImageList,         imagesToTag)
    (in,  RecommendedTagsMode,      mode)
    // Empty: every recommendation tagger.
    (set, std::vector<std::string>, taggerTypes,     setTaggerTypes)
    (set, ImagesToAnalyze,          imagesToAnalyze, setImagesToAnalyze))
  // clang-format on

  bool hasTaggerTypes() const noexcept { return !taggerTypes_.empty(); }

  // The smallest preview, in pixels, that the image loader accepts. Reading it
  // while unset stores 0 and marks it set.
  unsigned int minimumPreviewSquarePixel() const noexcept;
  void setMinimumPreviewSquarePixel(unsigned int minimumPreviewSquarePixel) noexcept;
  bool hasMinimumPreviewSquarePixel() const noexcept { return hasMinimumPreviewSquarePixel_; }

 private:
  mutable unsigned int minimumPreviewSquarePixel_ = 0;
  mutable bool hasMinimumPreviewSquarePixel_ = false;
};

}  // namespace qor::tessiv::engine::messages
