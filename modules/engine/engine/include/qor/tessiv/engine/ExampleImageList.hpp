#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"

namespace qor::tessiv::engine {

// The positive or negative examples of a similarity search (or the photos a
// request acts on): registered and unregistered photos, each list created on
// first use, so that "no list" and "an empty list" stay distinguishable.
// Move-only.
class ExampleImageList {
 public:
  ExampleImageList() = default;
  ExampleImageList(ExampleImageList&&) noexcept = default;
  ExampleImageList& operator=(ExampleImageList&&) noexcept = default;

  // Create the list when absent, then append by move.
  void addRegisteredImage(RegisteredImage&& image);
  void addUnregisteredImage(UnregisteredImage&& image);

  // True only while neither list exists; a created but empty list counts.
  bool empty() const { return !registeredImages_ && !unregisteredImages_; }
  // True when the list exists, whatever its length.
  bool hasRegisteredImages() const { return static_cast<bool>(registeredImages_); }
  bool hasUnregisteredImages() const { return static_cast<bool>(unregisteredImages_); }
  // The summed lengths of the lists that exist.
  std::size_t size() const;

  // The list, created empty first when absent (afterwards it exists).
  std::vector<RegisteredImage> const& registeredImages() const;
  std::vector<UnregisteredImage> const& unregisteredImages() const;

 private:
  mutable std::unique_ptr<std::vector<RegisteredImage>> registeredImages_;
  mutable std::unique_ptr<std::vector<UnregisteredImage>> unregisteredImages_;
};

}  // namespace qor::tessiv::engine
