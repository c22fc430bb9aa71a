/*
 * Holds the file URI, custom id and failure kind of a photo whose analysis failed; the constructor
 * copies all three, and the getters return references that stay valid while the object lives.
 */
#pragma once

#include <string>

#include "qor/tessiv/engine/ImageErrors.hpp"

namespace qor::tessiv::engine {

// A photo whose analysis failed, with the kind of failure.
class ErrorImage {
 public:
  ErrorImage(std::string const& fileUri, unsigned long long const& customId,
             ImageErrors const& errorCode)
      : fileUri_(fileUri), customId_(customId), errorCode_(errorCode) {}

  std::string const& fileUri() const { return fileUri_; }
  unsigned long long const& customId() const { return customId_; }
  ImageErrors const& errorCode() const { return errorCode_; }

 private:
  std::string fileUri_;
  // Unlike ImageBase, no flag records whether an id was given; the value is stored exactly as
  // passed.
  unsigned long long customId_;
  ImageErrors errorCode_;
};

}  // namespace qor::tessiv::engine
