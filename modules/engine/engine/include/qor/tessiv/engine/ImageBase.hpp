#pragma once

#include <memory>
#include <string>

#include "qor/tessiv/engine/ImageProperties.hpp"

namespace qor::algorithms::segmentation {
class ImageRegion;
}

namespace qor::tessiv::engine {

// A photo as the engine names it: by file URI, by the caller's numeric custom
// id, or by both; plus how to load it and which part of it to analyse.
//
// Plain value, copied member-wise (a copy shares the region object). Nothing
// is validated: an empty URI or an id of 0 is stored as given. Not locked;
// owners move or copy it between threads.
class ImageBase {
 public:
  // Named by URI: has-file-URI true, custom id 0, has-custom-id false.
  explicit ImageBase(std::string const& fileUri);
  // Named by id: empty URI, has-file-URI false, has-custom-id true.
  explicit ImageBase(unsigned long long const& customId);
  // Named by both; both flags true.
  ImageBase(std::string const& fileUri, unsigned long long const& customId);

  ImageBase(ImageBase const&) = default;
  ImageBase(ImageBase&&) noexcept = default;
  ImageBase& operator=(ImageBase const&) = default;
  ImageBase& operator=(ImageBase&&) noexcept = default;
  virtual ~ImageBase() = default;

  std::string const& fileUri() const { return fileUri_; }
  unsigned long long const& customId() const { return customId_; }
  bool hasFileUri() const { return hasFileUri_; }
  bool hasCustomId() const { return hasCustomId_; }

  // Stores the id and marks it present; an id once given is never cleared.
  void setCustomId(unsigned long long const& customId);

  ImageProperties const& imageProperties() const { return imageProperties_; }
  void setImageProperties(ImageProperties const& imageProperties);
  void setImageProperties(ImageProperties&& imageProperties);

  // The part of the photo to analyse; empty means the whole photo.
  std::shared_ptr<algorithms::segmentation::ImageRegion> const& imageRegion() const {
    return imageRegion_;
  }
  void setImageRegion(std::shared_ptr<algorithms::segmentation::ImageRegion> const& region);
  void setImageRegion(std::shared_ptr<algorithms::segmentation::ImageRegion>&& region);

  // The name used in texts: the custom id in decimal when there is one,
  // otherwise the file URI in double quotes.
  std::string getName() const;

  // The order of the image lock set and of image-keyed maps: every image with
  // a custom id comes first, in numeric order of the ids; then every image
  // without one, in byte order of the URIs (unsigned bytes, a proper prefix
  // first). Images with equal ids are equivalent whatever their URIs. A strict
  // weak ordering for every input, including empty URIs and URIs that begin
  // with a digit; for URIs that begin with a scheme letter it agrees with
  // comparing an id's decimal text against a URI.
  bool operator<(ImageBase const& other) const;

 private:
  std::string fileUri_;
  unsigned long long customId_ = 0;
  bool hasFileUri_ = false;
  bool hasCustomId_ = false;
  ImageProperties imageProperties_;
  std::shared_ptr<algorithms::segmentation::ImageRegion> imageRegion_;
};

}  // namespace qor::tessiv::engine
