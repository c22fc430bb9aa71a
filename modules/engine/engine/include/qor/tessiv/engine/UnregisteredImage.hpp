#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qor/tessiv/engine/ImageBase.hpp"

namespace qor::tessiv::engine {

// A photo that is analysed without (or before) being registered, optionally
// carrying its encoded file contents.
//
// The bytes live in a vector shared by every copy made after the vector came
// into being (first read or first addImageData): bytes stored through one such
// copy are seen by all. A copy made before that keeps its own, later vector.
class UnregisteredImage : public ImageBase {
 public:
  explicit UnregisteredImage(std::string const& fileUri) : ImageBase(fileUri) {}

  // The bytes; creates the (empty, shared) vector first when there is none,
  // so the call never fails.
  std::vector<unsigned char> const& imageData() const;

  // Creates the shared vector with a copy of the bytes, or replaces the
  // contents of the existing shared vector.
  void addImageData(std::vector<unsigned char> const& imageData);

  // True when the vector exists and is not empty.
  bool hasImageData() const;

  // Orders by file URI alone (unsigned bytes, a proper prefix first); custom
  // ids play no part.
  bool operator<(UnregisteredImage const& other) const { return fileUri() < other.fileUri(); }

 private:
  mutable std::shared_ptr<std::vector<unsigned char>> imageData_;
};

}  // namespace qor::tessiv::engine
