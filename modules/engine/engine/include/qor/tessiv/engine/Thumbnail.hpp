#pragma once

#include <string>
#include <vector>

namespace qor::tessiv::engine {

// The encoded thumbnail of a photo.
class Thumbnail {
 public:
  // Empty URI, no bytes.
  Thumbnail() = default;
  Thumbnail(std::string const& fileUri, std::vector<unsigned char> const& thumbnailData)
      : fileUri_(fileUri), thumbnailData_(thumbnailData) {}

  std::string const& fileUri() const { return fileUri_; }
  std::vector<unsigned char> const& thumbnailData() const { return thumbnailData_; }

  // Replaces URI and bytes by copies of the arguments.
  void reset(std::string const& fileUri, std::vector<unsigned char> const& thumbnailData) {
    fileUri_ = fileUri;
    thumbnailData_ = thumbnailData;
  }

 private:
  std::string fileUri_;
  std::vector<unsigned char> thumbnailData_;
};

}  // namespace qor::tessiv::engine
