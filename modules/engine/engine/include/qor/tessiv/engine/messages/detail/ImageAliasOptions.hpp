#pragma once

#include <map>
#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/ImageAlias.hpp"

namespace qor::tessiv::engine::messages::detail {

// The alias part of the requests that register, complete or update photos: a
// photo whose file URI has an alias is read from the alias's URI, and while
// it is processed the engine locks the photo itself when store original is
// true (the default), else its alias.
class ImageAliasOptions {
 public:
  using ImageAliases = std::map<std::string, ImageAlias>;

  // clang-format off
  QOR_PLAIN_DATA(public, ImageAliasOptions,
    // The adder keeps the first alias given for a file URI; a later one is
    // ignored.
    (insert,   ImageAliases, getImageAliases, setImageAlias)
    (set_copy, bool,         storeOriginal,   setStoreOriginal, true))
  // clang-format on

 protected:
  ImageAliasOptions() = default;
  ~ImageAliasOptions() = default;
};

}  // namespace qor::tessiv::engine::messages::detail
