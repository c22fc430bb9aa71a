#pragma once

// Reading stored regions back: the region queries use these routines, and so
// do recommended tags, the photo update, face-region matching, region
// rotation, clustering and the searches. None writes; none takes a lock (the
// calling handler holds the handler lock). A failed database operation
// throws TessivException 203 with the operation's name before its
// description; a stored region that cannot be rebuilt throws 124. They run
// on the engine's transaction.

#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/algorithms/segmentation/RegionType.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/core/EngineTransaction.hpp"
#include "qor/tessiv/engine/messages/replies/RawRegionsReply.hpp"
#include "qor/tessiv/engine/messages/replies/RegionsReply.hpp"

namespace qor::tessiv::engine {

using RegionTypes = std::vector<algorithms::segmentation::RegionType>;
// Segmenter name -> (region id, region), of one photo.
using RegionsOfImage = std::unordered_map<std::string, messages::RegionsReply::StoredRegions>;
// Photo -> its regions, photos ordered as RegisteredImage orders them.
using RegionsByImage = messages::RegionsReply::Regions;
using RegionIdsByImage = std::map<RegisteredImage, std::vector<unsigned long long>>;
using RegionsById = messages::RawRegionsReply::Regions;

// The region of `regionType` rebuilt from its stored text. Without an image
// it carries global index -1 and the segmenter name the text holds; with one
// it gets the image's next global index, the given segmenter name unless the
// text names one, and is placed on the image. 124 "RequestHandler:
// segmentation::deserializeImageRegion: " + the reason when the type is
// unknown or the text unreadable.
messages::SharedRegion _deserializeImageRegion(unsigned int regionType,
                                               std::string const& regionText,
                                               std::string const& segmenterName,
                                               algorithms::misc::ImageWrapper* image = nullptr);

// Finds the requested photo a stored row belongs to: in request order, a
// photo with a custom id matches rows of that custom id, one without matches
// rows of exactly its file URI; the first match wins. Built once per list.
class RequestedImages {
 public:
  explicit RequestedImages(std::vector<RegisteredImage> const& images);
  // The matching requested photo, or nullptr.
  RegisteredImage const* find(std::string const& fileUri, unsigned long long customId) const;

 private:
  std::vector<RegisteredImage> const& images_;
  std::unordered_map<unsigned long long, std::size_t> byCustomId_;
  std::unordered_map<std::string, std::size_t> byFileUri_;
};

// Per photo, the region ids of one segmenter. An empty list: every photo
// with at least one such region (203 "GetImageRegionIdsOperation: ...");
// otherwise every listed photo, also without regions, a photo listed twice
// keeping its first list (203 "GetRegionIdsOperation: ...").
RegionIdsByImage _getRegisteredImageRegionIds(std::vector<RegisteredImage> const& images,
                                              std::string const& segmenterType,
                                              EngineTransaction& transaction);

// The stored regions of the photos, each carrying every listed annotation,
// from a listed segmenter, of a listed type (empty lists do not narrow), per
// photo and segmenter in row order; with an image, each is placed on it. A
// requested segmenter that processed a photo but kept no region under the
// filters is listed with no regions; one that never processed it is absent.
// 203 "RequestHandler: GetRegionsOperation: ..." or "RequestHandler:
// GetImagesPluginsOperation: ...", 124.
RegionsByImage _getRegisteredRegions(std::vector<RegisteredImage> const& images,
                                     std::vector<std::string> const& annotations,
                                     std::vector<std::string> const& segmenterTypes,
                                     RegionTypes const& regionTypes, EngineTransaction& transaction,
                                     algorithms::misc::ImageWrapper* image = nullptr);

// The same for one photo: its entry, or nothing.
RegionsOfImage _getRegisteredRegions(RegisteredImage const& registeredImage,
                                     std::vector<std::string> const& annotations,
                                     std::vector<std::string> const& segmenterTypes,
                                     RegionTypes const& regionTypes, EngineTransaction& transaction,
                                     algorithms::misc::ImageWrapper* image = nullptr);

// The stored regions of the ids that exist. 203 "GetRegionsByIdsOperation:
// ...", 124.
RegionsById _getRegisteredRegionsByIds(std::vector<unsigned long long> const& regionIds,
                                       EngineTransaction& transaction);

// The one region id stored for a segmenter that makes one region for every
// photo (the whole-image segmenter). 203 "GetRegionIdsOperation: ..."; when
// the segmenter has no id or several, 128 or 132 when no photo is registered
// or analysed, else 100 "Given segmenter invalid.".
unsigned long long _getRegionIdOfSingleRegionSegmenter(std::string const& segmenterType,
                                                       EngineTransaction& transaction);

}  // namespace qor::tessiv::engine
