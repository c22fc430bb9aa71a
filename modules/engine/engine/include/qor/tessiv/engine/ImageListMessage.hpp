#pragma once

#include <utility>
#include <vector>

#include "qor/tessiv/engine/RegisteredAnnotatedImage.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"

namespace qor::tessiv::engine {

namespace detail {

// A polymorphic carrier of one list of images: the second base of messages
// that act on such a list.
template <class Image>
class ImageListCarrier {
 public:
  explicit ImageListCarrier(std::vector<Image> const& images) : images_(images) {}
  explicit ImageListCarrier(std::vector<Image>&& images) : images_(std::move(images)) {}
  virtual ~ImageListCarrier() = default;

 protected:
  ImageListCarrier(ImageListCarrier const&) = default;
  ImageListCarrier(ImageListCarrier&&) = default;
  ImageListCarrier& operator=(ImageListCarrier const&) = default;
  ImageListCarrier& operator=(ImageListCarrier&&) = default;

  std::vector<Image> const& images() const { return images_; }

 private:
  std::vector<Image> images_;
};

}  // namespace detail

// Second base of the requests that act on a list of registered photos.
class ImageListMessage : public detail::ImageListCarrier<RegisteredImage> {
 public:
  using ImageListCarrier::ImageListCarrier;
  std::vector<RegisteredImage> const& registeredImages() const { return images(); }
};

// Second base of the replies that carry annotated photos.
class AnnotatedImageListMessage : public detail::ImageListCarrier<RegisteredAnnotatedImage> {
 public:
  using ImageListCarrier::ImageListCarrier;
  std::vector<RegisteredAnnotatedImage> const& registeredAnnotatedImages() const {
    return images();
  }
};

}  // namespace qor::tessiv::engine
