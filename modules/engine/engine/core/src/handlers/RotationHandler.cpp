// Turning the stored faces of photos whose orientation changed.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HandlerConvention.hpp"
#include "ImageChecks.hpp"
#include "QueryTexts.hpp"
#include "RegionRoutines.hpp"
#include "RegistrationTexts.hpp"
#include "qor/algorithms/segmentation/RegionSerialization.hpp"
#include "qor/tessiv/engine/RegionInfo.hpp"
#include "qor/tessiv/engine/core/RegionRotation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateImageRegionsOperation.hpp"
#include "qor/tessiv/engine/database/results/IdsResult.hpp"
#include "qor/tessiv/engine/database/results/RegionsResult.hpp"
#include "qor/tessiv/engine/messages/replies/UpdatedRegionsReply.hpp"
#include "qor/tessiv/engine/messages/requests/RotateRegionsForImagesRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using error_handling::TessivException;
using messages::RotateRegionsForImagesRequest;
using messages::UpdatedRegionsReply;

template <class Transaction>
auto RequestHandler<Transaction>::handle(RotateRegionsForImagesRequest const& request) -> Reply {
  // Turns the stored faces of the given photos from each photo's old orientation to its new one,
  // and replies with each old region id mapped to its new id.
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<RotateRegionsForImagesRequest>, [&]() -> Reply {
        std::vector<RegisteredImage> images;
        std::map<std::string, ImageRotationInfo const*> infoByFileUri;
        for (ImageRotationInfo const& info : request.imageRotationInfos()) {
          // Every photo is checked as registered before any region is read.
          _checkImageRegistered(info.registeredImage, /*byFileUri=*/false, transaction_);
          images.push_back(info.registeredImage);
          // Photos given only by custom id have no URI, so their rows are skipped below. When two
          // entries share a URI, emplace keeps the first.
          if (info.registeredImage.hasFileUri()) {
            infoByFileUri.emplace(info.registeredImage.fileUri(), &info);
          }
        }
        ops::RegionsResult rows;
        // Only regions of the face segmenter are read.
        runOrThrow(transaction_,
                   ops::GetRegionsOperation(images, {}, {_text(texts::kFaceRegionSegmenter)}, {}),
                   rows, texts::kRotateReadFailed);
        // Rows grouped by file URI, in ascending order, each group in read order.
        ops::UpdateImageRegionsOperation::RegionIdsByFileUri oldIds;
        ops::UpdateImageRegionsOperation::RegionsByFileUri turned;
        for (auto const& [fileUri, customId, regionId, segmenter, number, data, type] :
             rows.elements()) {
          auto const info = infoByFileUri.find(fileUri);
          if (info == infoByFileUri.end()) continue;
          // The turn is the difference between the old and new orientation, applied together with
          // the photo's aspect ratio.
          ExifOrientation const delta = computeExifOrientationDelta(info->second->oldOrientation,
                                                                    info->second->newOrientation);
          auto const region = rotateRegion(_deserializeImageRegion(type, data, segmenter), delta,
                                           info->second->aspectRatio);
          // One face that cannot be turned aborts the whole request before anything is written.
          if (region == nullptr) {
            throw TessivException(error_handling::UNSPECIFIED_ERROR,
                                  texts::rotateFailed(fileUri, regionId, type));
          }
          // Ids and turned regions are appended in step, so the same position in both lists refers
          // to the same face.
          oldIds[fileUri].push_back(regionId);
          turned[fileUri].emplace_back(region);
        }
        auto reply = std::make_unique<UpdatedRegionsReply>(UpdatedRegionsReply::UpdatedRegions{});
        // With no faces found, an empty reply is returned without writing.
        if (oldIds.empty()) return reply;

        std::vector<std::string> fileUris;
        std::size_t expected = 0;
        // The map is walked in ascending URI order, and `expected` sums every old id. For example,
        // {"a": [5, 7], "b": [9]} gives 3.
        for (auto const& [fileUri, ids] : oldIds) {
          fileUris.push_back(fileUri);
          expected += ids.size();
        }
        // The code tables go with the feature tables, so turned faces keep their
        // codes as well as their descriptors.
        ops::IdsResult newIds;
        runOrThrow(transaction_,
                   ops::UpdateImageRegionsOperation(fileUris, oldIds, turned, featureTypes_,
                                                    bitcodeMapperTypes_),
                   newIds, texts::kRotateStoreFailed);
        // The count is checked before pairing, so `*next++` below cannot run past the end of the
        // new ids.
        if (newIds.elements().size() != expected) {
          throw TessivException(error_handling::INTERNAL_ERROR,
                                texts::rotateCountMismatch(newIds.elements().size(), expected));
        }
        UpdatedRegionsReply::UpdatedRegions updated;
        auto next = newIds.elements().begin();
        for (auto const& [fileUri, ids] : oldIds) {
          // New ids are paired in the same order as oldIds is walked. For example, oldIds {"a":
          // [5, 7], "b": [9]} with new ids [21, 22, 23] give a: {5→21, 7→22} and b: {9→23}.
          for (unsigned long long const id : ids) updated[fileUri][id] = *next++;
        }
        return std::make_unique<UpdatedRegionsReply>(updated);
      });
}

// Explicit instantiation for EngineTransaction, so this template body can be linked from other
// units.
template auto RequestHandler<EngineTransaction>::handle(RotateRegionsForImagesRequest const&)
    -> Reply;

}  // namespace qor::tessiv::engine
