/*
 * Sorts the photos of a culling cluster by the request's criteria using the engine's image
 * sorting. Photo ids are converted to custom ids and then to file URIs, with a length check after
 * each step, so the engine's ordered file URIs can be mapped back to photo ids. For people
 * subcollections, the stored face regions of the listed photos are passed along. Criteria whose
 * scores no photo carries are dropped. Failures thrown inside the lambda are answered by
 * answerFailures.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerSortCullingClusterPhotos.hpp"

#include <algorithm>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "culling/CullingFailures.hpp"
#include "culling/CullingHandlerTexts.hpp"
#include "culling/EngineCall.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/lrplugin/database/operations/GetRegionsOperation.hpp"
#include "qor/lrplugin/database/results/RegionsResult.hpp"
#include "qor/lrplugin/request_handling/request_handler/AnalysisHelper.hpp"
#include "qor/lrplugin/request_handling/request_handler/CullingHelper.hpp"
#include "qor/lrplugin/request_handling/responses/PhotosResponse.hpp"
#include "qor/tessiv/api/TessivApi.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace api = qor::tessiv::api;
namespace helper = culling_helper;
using model::PhotoSortingCriterion;

std::unique_ptr<BaseResponse> RequestHandlerSortCullingClusterPhotos::handleRequest(
    SortCullingClusterPhotosRequest const& request) {
  checkInitialized();
  // Database failures count as any other failure here.
  FailureShape const shape{std::nullopt, __LINE__, culling_texts::kDuringSorting};
  return answerFailures(request, getName(), shape, [&]() -> std::unique_ptr<BaseResponse> {
    std::vector<int> const& photoIds = request.photoIds();
    std::vector<std::uint64_t> const customIds = helper::photoIdsToCustomIds(photoIds);
    // Each converted list's length is compared with the list it came from before photoOf is built
    // from file URIs and photo ids.
    helper::checkLengths(culling_texts::kCustomIdCount, customIds.size(), photoIds.size());
    std::vector<std::string> const fileUris = helper::customIdsToFileUrisVector(customIds);
    helper::checkLengths(culling_texts::kFileUriCount, customIds.size(), fileUris.size());
    // photoOf maps each file URI back to its photo id and is used to read the engine's order.
    auto const photoOf = helper::createMapping(fileUris, photoIds);

    api::ImageSortingData::Regions regions;
    std::vector<std::string> names;
    // Regions are read only for people subcollections and only for photos in the request; both the
    // photo and the region ids go through customIdOf.
    bool const people = request.subcollectionType() == model::CullingSubcollectionType::PEOPLE;
    if (people) {
      database::RegionsResult stored;
      database_->executeOperation(
          database::GetRegionsOperation(request.projectName(), request.clusterName()), stored);
      std::unordered_set<int> const listed(photoIds.begin(), photoIds.end());
      for (auto const& [photo, region] : stored.regions()) {
        if (listed.count(photo) != 0) {
          regions[customIdOf(photo)] = customIdOf(region);
        }
      }
    }
    auto const& criterionNames = model::SORTING_CRITERION_TO_ASSOCIATIVE_INDEX;
    // Face-related criteria are named first and the others after, whatever their order in the
    // request. Outside people subcollections, a face criterion's name is mapped to its overall
    // counterpart. For example, criteria [C1 (not face), F1 (face)] give names [name(F1),
    // name(C1)].
    for (PhotoSortingCriterion const criterion : request.sortingCriteria()) {
      if (model::FACE_RELATED_CRITERIA.count(criterion) == 0) continue;
      std::string const& name = independent::checkedAt(criterionNames, criterion);
      names.push_back(people ? name
                             : independent::checkedAt(
                                   model::ASSOCIATIVE_INDEX_TO_OVERALL_ASSOCIATIVE_INDEX, name));
    }
    for (PhotoSortingCriterion const criterion : request.sortingCriteria()) {
      if (model::FACE_RELATED_CRITERIA.count(criterion) != 0) continue;
      names.push_back(independent::checkedAt(criterionNames, criterion));
    }

    // A name no photo of the cluster carries (a score no trained network
    // gives here) would put every photo last at -1: the sort goes without
    // it, and without any name left the photos keep their order.
    std::vector<std::string> const missing =
        helper::namesNotCarried(names, helper::carriedAnnotationNames(fileUris));
    if (!missing.empty()) {
      helper::logScoresNotCarried(culling_texts::kSortingPrefix, missing);
      std::erase_if(names, [&](std::string const& name) {
        return std::find(missing.begin(), missing.end(), name) != missing.end();
      });
      // With every name removed, the request's own photo order is returned without calling the
      // engine.
      if (names.empty()) return respond<PhotosResponse>(request, photoIds);
    }

    // Copies the custom ids into the element type the engine sorting data takes.
    std::vector<unsigned long long> const engineIds(customIds.begin(), customIds.end());
    auto const sorted = api::sortImages(api::ImageSortingData(engineIds, regions, names));
    helper::succeeded(sorted, "sortImages");
    // Only the overall list is read, and its absence is thrown as an empty-list failure.
    auto const overall = sorted->resultLists.find(std::string(culling_texts::kOverallList));
    if (overall == sorted->resultLists.end())
      throw std::runtime_error(std::string(culling_texts::kEmptyList));
    std::vector<int> ordered;
    // The order follows the list's iteration order and the scores are ignored. A file URI with no
    // photo id fails the whole sort rather than being skipped.
    for (auto const& [fileUri, score] : overall->second) {
      auto const photo = photoOf.find(fileUri);
      if (photo == photoOf.end()) {
        throw std::runtime_error(culling_texts::noPhotoId(fileUri));
      }
      ordered.push_back(photo->second);
    }
    return respond<PhotosResponse>(request, std::move(ordered));
  });
}

}  // namespace qor::lrplugin::request_handling::request_handler
