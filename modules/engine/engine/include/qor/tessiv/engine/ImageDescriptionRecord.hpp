#pragma once

// Descriptions of a photo for a similarity search: (feature type, descriptor)
// pairs in the order given, optionally with the photo they describe.
//
// The feature type is a reference to a name the record does not own: whoever
// builds a record keeps those strings alive as long as the record or any
// clone of it is used. Descriptors are owned. A feature type may occur more
// than once.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"

namespace qor::tessiv::engine {

class ImageDescriptionRecord {
 public:
  using Description = std::pair<std::reference_wrapper<std::string>, std::vector<float>>;
  using Descriptions = std::vector<Description>;
  using iterator = Descriptions::iterator;
  using const_iterator = Descriptions::const_iterator;

  // Copies the pairs (the references are copied, the descriptors duplicated).
  explicit ImageDescriptionRecord(Descriptions const& descriptions) : descriptions_(descriptions) {}
  // Takes the pairs over, leaving the argument empty.
  explicit ImageDescriptionRecord(Descriptions&& descriptions)
      : descriptions_(std::move(descriptions)) {}
  virtual ~ImageDescriptionRecord() = default;

  // Checked access: throws std::out_of_range for an index not below size().
  Description& at(std::size_t index) { return descriptions_.at(index); }
  Description const& at(std::size_t index) const { return descriptions_.at(index); }
  // Unchecked access; the caller guarantees index < size().
  Description& operator[](std::size_t index) { return descriptions_[index]; }
  Description const& operator[](std::size_t index) const { return descriptions_[index]; }

  iterator begin() { return descriptions_.begin(); }
  iterator end() { return descriptions_.end(); }
  const_iterator cbegin() const { return descriptions_.cbegin(); }
  const_iterator cend() const { return descriptions_.cend(); }
  std::size_t size() const { return descriptions_.size(); }

  void push_back(Description const& description) { descriptions_.push_back(description); }
  void push_back(Description&& description) { descriptions_.push_back(std::move(description)); }

  // A new record of the same class that takes everything over by move: the
  // pairs and, for an image-bound record, the whole image. This record is left
  // with no pairs, an empty file URI and empty region and byte pointers, so
  // call it only on a record about to be discarded. The caller owns the
  // result.
  virtual std::unique_ptr<ImageDescriptionRecord> clone() = 0;

 protected:
  ImageDescriptionRecord() = default;
  ImageDescriptionRecord(ImageDescriptionRecord const&) = default;
  ImageDescriptionRecord(ImageDescriptionRecord&&) = default;
  ImageDescriptionRecord& operator=(ImageDescriptionRecord const&) = default;
  ImageDescriptionRecord& operator=(ImageDescriptionRecord&&) = default;

  Descriptions&& releaseDescriptions() { return std::move(descriptions_); }

 private:
  Descriptions descriptions_;
};

// Descriptions of one photo (Image is RegisteredImage or UnregisteredImage).
template <class Image>
class DescriptionRecord : public ImageDescriptionRecord {
 public:
  // Copies the image (sharing its region and byte vector); no pairs yet.
  explicit DescriptionRecord(Image const& image) : image_(image) {}
  // Takes the image and the pairs over.
  DescriptionRecord(Image&& image, Descriptions&& descriptions)
      : ImageDescriptionRecord(std::move(descriptions)), image_(std::move(image)) {}

  Image const& image() const { return image_; }

  std::unique_ptr<ImageDescriptionRecord> clone() override {
    return std::make_unique<DescriptionRecord>(std::move(image_), releaseDescriptions());
  }

 private:
  Image image_;
};

extern template class DescriptionRecord<RegisteredImage>;
extern template class DescriptionRecord<UnregisteredImage>;

// Descriptions tied to no photo: the query description combined from a
// search's examples.
class IndeterminateDescriptionRecord : public ImageDescriptionRecord {
 public:
  using ImageDescriptionRecord::ImageDescriptionRecord;

  std::unique_ptr<ImageDescriptionRecord> clone() override {
    return std::make_unique<IndeterminateDescriptionRecord>(releaseDescriptions());
  }
};

}  // namespace qor::tessiv::engine
