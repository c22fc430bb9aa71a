/*
 * Keeps example photos in two lists, one for registered and one for unregistered photos, each
 * allocated only on first use. Adders and readers both create a missing list, so a reader always
 * gets a real vector, empty if nothing was added.
 */
#include "qor/tessiv/engine/ExampleImageList.hpp"

#include <utility>

namespace qor::tessiv::engine {

namespace {

// Allocates the vector only when the pointer is empty and never replaces an existing one.
template <class Image>
std::vector<Image>& _createdList(std::unique_ptr<std::vector<Image>>& list) {
  if (!list) {
    list = std::make_unique<std::vector<Image>>();
  }
  return *list;
}

}  // namespace

void ExampleImageList::addRegisteredImage(RegisteredImage&& image) {
  _createdList(registeredImages_).push_back(std::move(image));
}

void ExampleImageList::addUnregisteredImage(UnregisteredImage&& image) {
  _createdList(unregisteredImages_).push_back(std::move(image));
}

// Counts without allocating; an absent list counts as 0.
std::size_t ExampleImageList::size() const {
  return (registeredImages_ ? registeredImages_->size() : 0) +
         (unregisteredImages_ ? unregisteredImages_->size() : 0);
}

std::vector<RegisteredImage> const& ExampleImageList::registeredImages() const {
  return _createdList(registeredImages_);
}

std::vector<UnregisteredImage> const& ExampleImageList::unregisteredImages() const {
  return _createdList(unregisteredImages_);
}

}  // namespace qor::tessiv::engine
