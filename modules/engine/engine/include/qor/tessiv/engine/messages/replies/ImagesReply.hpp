#pragma once

#include <deque>
#include <map>
#include <string>
#include <utility>

#include "qor/independent/PlainData.hpp"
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
  using Thumbnails = std::deque<Thumbnail>;
  // file URI -> custom id
  using CustomIds = std::map<std::string, unsigned long long>;

  ~ImagesReply() override;
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, ImagesReply,
    (in,      ImageResults,         overallList)
    (section, SpecificFeatureLists, specificFeatureLists, hasSpecificFeatureList)
    (section, Thumbnails,           thumbnails,           hasThumbnail)
    (section, CustomIds,            customIds,            hasCustomIds))
  // clang-format on

  // Keeps the first list given for a feature type.
  void addSpecificFeatureList(std::string const& featureType, ImageResults const& list);
  // Appends a copy.
  void addThumbnail(Thumbnail const& thumbnail);
  // Keeps the first id given for a file URI.
  void addCustomId(std::pair<std::string, unsigned long long> const& customId);
};

}  // namespace qor::tessiv::engine::messages
