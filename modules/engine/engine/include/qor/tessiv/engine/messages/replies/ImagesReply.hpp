#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>

#include "qor/tessiv/engine/ImageResult.hpp"
#include "qor/tessiv/engine/Thumbnail.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"
#include "qor/tessiv/engine/messages/detail/MessageFields.hpp"

namespace qor::tessiv::engine::messages {

// The answer of photo retrieval: the overall ranking, optionally a ranking
// per feature type, thumbnails and the custom ids of the photos. The three
// optional sections are created on first use; reading one creates it empty,
// and its presence test stays false until something is added.
class ImagesReply : public Reply {
 public:
  using ImageResults = std::deque<ImageResult>;
  // feature type -> ranking
  using SpecificFeatureLists = std::map<std::string, ImageResults>;
  // file URI -> custom id
  using CustomIds = std::map<std::string, unsigned long long>;

  explicit ImagesReply(ImageResults const& overallList);
  ~ImagesReply() override;
  DEFINE_VISITABLE()

  QOR_MESSAGE_FIELD(ImageResults, overallList)

  SpecificFeatureLists const& specificFeatureLists() const { return specificFeatureLists_.get(); }
  std::deque<Thumbnail> const& thumbnails() const { return thumbnails_.get(); }
  CustomIds const& customIds() const { return customIds_.get(); }

  // Keeps the first list given for a feature type.
  void addSpecificFeatureList(std::string const& featureType, ImageResults const& list);
  // Appends a copy.
  void addThumbnail(Thumbnail const& thumbnail);
  // Keeps the first id given for a file URI.
  void addCustomId(std::pair<std::string, unsigned long long> const& customId);

  bool hasSpecificFeatureList() const { return specificFeatureLists_.has(); }
  bool hasThumbnail() const { return thumbnails_.has(); }
  bool hasCustomIds() const { return customIds_.has(); }

 private:
  detail::LazyContainer<SpecificFeatureLists, std::unique_ptr> specificFeatureLists_;
  detail::LazyContainer<std::deque<Thumbnail>, std::unique_ptr> thumbnails_;
  detail::LazyContainer<CustomIds, std::unique_ptr> customIds_;
};

}  // namespace qor::tessiv::engine::messages
