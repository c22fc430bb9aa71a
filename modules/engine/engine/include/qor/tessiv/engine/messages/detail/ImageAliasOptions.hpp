#pragma once

#include <map>
#include <string>

#include "qor/tessiv/engine/ImageAlias.hpp"

namespace qor::tessiv::engine::messages::detail {

// The alias part of the requests that register, complete or update photos: a
// photo whose file URI has an alias is read from the alias's URI, and while
// it is processed the engine locks the photo itself when store original is
// true (the default), else its alias.
class ImageAliasOptions {
 public:
  using ImageAliases = std::map<std::string, ImageAlias>;

  ImageAliases const& getImageAliases() const noexcept { return imageAliases_; }

  // Keeps the first alias given for a file URI; a later one is ignored.
  void setImageAlias(std::string const& fileUri, ImageAlias const& alias);

  bool storeOriginal() const noexcept { return storeOriginal_; }
  void setStoreOriginal(bool storeOriginal) noexcept { storeOriginal_ = storeOriginal; }

 protected:
  ImageAliasOptions() = default;
  ~ImageAliasOptions() = default;

 private:
  ImageAliases imageAliases_;
  bool storeOriginal_ = true;
};

}  // namespace qor::tessiv::engine::messages::detail
