// Groups of near-duplicate photos (by equal or near codes, refined by
// descriptors or by the structural similarity of pictures handed in), and
// the filtering of such groups down to byte-identical files. Both run inline
// or as asynchronous tasks.

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "DuplicateClusters.hpp"
#include "HandlerConvention.hpp"
#include "ImageChecks.hpp"
#include "PluginInfo.hpp"
#include "SearchTexts.hpp"
#include "SsimRefinement.hpp"
#include "qor/algorithms/misc/HashMatching.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/operations/GetBitcodesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDescriptorsOperation.hpp"
#include "qor/tessiv/engine/database/results/BitcodesResult.hpp"
#include "qor/tessiv/engine/database/results/DescriptorsResult.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
#include "qor/tessiv/engine/messages/replies/AsyncTaskIdReply.hpp"
#include "qor/tessiv/engine/messages/replies/DuplicateImagesReply.hpp"
#include "qor/tessiv/engine/messages/requests/FilterDuplicateImagesByFileHashesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FindDuplicateImagesRequest.hpp"

namespace qor::tessiv::engine {

namespace ops = database::operations;

using error_handling::TessivException;
using messages::DuplicateImagesReply;
using messages::FilterDuplicateImagesByFileHashesRequest;
using messages::FindDuplicateImagesRequest;
using utility::Configuration;

namespace {

using CodeNames = std::map<std::string, std::string>;

// Every failure from these helpers carries the duplicates prefix before its own text.
[[noreturn]] void _fail(error_handling::StatusCodes code, std::string const& text) {
  throw TessivException(code, std::string(texts::kDuplicatesPrefix) + text);
}

// Fails with INVALID_ARGUMENT when the type is not among the loaded feature types.
void _checkLoaded(std::vector<std::string> const& featureTypes, std::string const& type) {
  if (!_contains(featureTypes, type)) {
    _fail(error_handling::INVALID_ARGUMENT, texts::duplicatesUnknownFeature(type));
  }
}

// Returns a reference into names, so the map must outlive the result. A type with no table name
// fails.
std::string const& _codeNameOf(CodeNames const& names, std::string const& type) {
  auto const found = names.find(type);
  if (found == names.end()) {
    _fail(error_handling::INVALID_ARGUMENT, texts::missingCodeAssignment(type));
  }
  return found->second;
}

// (C, Q) of the feature type's mapper assignment.
std::pair<unsigned, unsigned> _codeShapeOf(std::string const& type) {
  auto const& [mapper, measure, c, q] =
      Configuration::instance().bitcodeMapperAssignments().at(type);
  return {c, q};
}

// Photos without a custom id cannot be told apart by the grouping (all would
// count as id 0), so they take no part.
void _dropPhotosWithoutCustomId(ops::BitcodesResult& rows) {
  // Erase-remove keeps the remaining rows in their original order.
  auto& elements = rows.elements();
  elements.erase(std::remove_if(elements.begin(), elements.end(),
                                [](auto const& row) { return !row.first.hasCustomId(); }),
                 elements.end());
}

// Every code read for duplicates goes through here, so photos without a custom id never reach a
// clustering step.
ops::BitcodesResult _readCodes(EngineTransaction& transaction,
                               ops::GetBitcodesOperation const& operation) {
  ops::BitcodesResult rows;
  run(transaction, typeid(FindDuplicateImagesRequest), operation, rows);
  _dropPhotosWithoutCustomId(rows);
  return rows;
}

// Clusters with a single origin are removed only when both source and destination images are set.
// With one of them or neither, every cluster is kept.
ResultClusters _withOrigins(PhotoClusters const& clusters,
                            FindDuplicateImagesRequest const& request) {
  ResultClusters result = addOrigins(clusters, request.sourceImages(), request.destinationImages());
  if (request.hasSourceImages() && request.hasDestinationImages()) {
    result = removeClustersWithSingleOrigin(result);
  }
  return result;
}

// Progress is reported in four equal steps, each a quarter of weight times the span still open at
// entry. For example, progress 0 of 100 with weight 0.3 gives steps of 7.5, totalling 30. The bit
// count asked for may not exceed the mapper's C.
ResultClusters _findBitcodeClusters(AsyncTask& task, EngineTransaction& transaction,
                                    std::vector<std::string> const& featureTypes,
                                    CodeNames const& codeNames, float weight,
                                    FindDuplicateImagesRequest const& request) {
  auto const [progress, maximum] = task.progress();
  float const span = maximum - progress;
  std::string const& type = request.bitcodeFeatureType();
  _checkLoaded(featureTypes, type);
  std::string const& codeName = _codeNameOf(codeNames, type);
  unsigned const c = _codeShapeOf(type).first;
  if (request.numberOfBitsToUse() > c) {
    _fail(error_handling::INVALID_ARGUMENT, texts::tooManyBits(request.numberOfBitsToUse(), c));
  }
  float const step = span * weight * 0.25F;
  std::deque<unsigned long long> const restricted = determineRestrictedImageSet(request);
  task.addProgress(step);
  ops::BitcodesResult const rows =
      _readCodes(transaction, ops::GetBitcodesOperation(codeName, /*sortBitcodes=*/true, restricted,
                                                        request.numberOfBitsToUse()));
  task.addProgress(step);
  // With no codes, _checkHasRegisteredImages may fail first with its own error. If it does not,
  // the request fails with the no-codes text.
  if (rows.elements().empty()) {
    _checkHasRegisteredImages(/*analyzedOnly=*/true, transaction);
    _fail(error_handling::UNSPECIFIED_ERROR, _text(texts::kNoCodes));
  }
  // Code clusters are merged with clusters by capture time from the request's timestamps, then
  // given their origins.
  PhotoClusters const codeClusters = determineBitcodeClusters(rows);
  PhotoClusters const timeClusters = determineTimestampClusters(restricted, request.timestamps());
  task.addProgress(step);
  ResultClusters result = _withOrigins(combineClusters(codeClusters, timeClusters), request);
  task.addProgress(step);
  return result;
}

// Reads the unsorted codes with all bits and links photos whose codes lie within
// bitcodeDistanceLimit of each other. It then splits the connected components into groups, merges
// them with the timestamp clusters and adds origins.
ResultClusters _findDescriptorClusters(AsyncTask& task, EngineTransaction& transaction,
                                       std::vector<std::string> const& featureTypes,
                                       CodeNames const& codeNames, float weight,
                                       FindDuplicateImagesRequest const& request) {
  std::string const& type = request.bitcodeFeatureType();
  _checkLoaded(featureTypes, type);
  std::deque<unsigned long long> const restricted = determineRestrictedImageSet(request);
  std::string const& codeName = _codeNameOf(codeNames, type);
  auto const [c, q] = _codeShapeOf(type);
  ops::BitcodesResult const rows =
      _readCodes(transaction, ops::GetBitcodesOperation(codeName, /*sortBitcodes=*/false,
                                                        restricted, /*numberOfBitsToUse=*/0));
  // Codes are copied in row order, so the indexes in the adjacency map are indexes into
  // rows.elements(), as the lookup below relies on.
  std::vector<std::vector<char>> codes;
  codes.reserve(rows.elements().size());
  for (auto const& row : rows.elements()) codes.push_back(row.second);
  // The map step reports progress worth 0.9 of weight.
  AdjacencyMap const adjacency = determineCodeAdjacencyMap(
      codes, c, q, request.bitcodeDistanceLimit(), static_cast<int>(request.numThreads()), task,
      /*reportProgress=*/true, weight * 0.9F);
  // On the calling thread a cancel request ends the map early, which the
  // component walk does not notice when the map is empty.
  if (task.canceling()) throwDuplicatesCanceled();
  // The remaining 0.1 of weight is scaled by the fraction of the maximum still open. With weight
  // 1, maximum 100 and progress 72, the component walk receives 0.1 / 0.28, about 0.357.
  auto const [progress, maximum] = task.progress();
  float const rest = 1.0F - 0.9F;
  IndexClusters const components =
      findConnectedComponents(adjacency, &task, /*reportProgress=*/true,
                              (weight * rest) / ((maximum - progress) / maximum));
  PhotoClusters codeClusters;
  for (auto const& component : components) {
    // A component may come back as several groups. Empty groups are skipped, so no empty cluster
    // is produced.
    for (auto const& group : ensureConnectedness(component, adjacency, 0.05F, 5)) {
      if (group.empty()) continue;
      std::vector<RegisteredImage> cluster;
      for (int const index : group)
        cluster.push_back(rows.elements()[static_cast<std::size_t>(index)].first);
      codeClusters.push_back(std::move(cluster));
    }
  }
  PhotoClusters const timeClusters = determineTimestampClusters(restricted, request.timestamps());
  return _withOrigins(combineClusters(codeClusters, timeClusters), request);
}

// Reads the descriptors of one cluster's members and matches each row to the first member with the
// same custom id. A row that matches no member fails the read. Both returned vectors follow row
// order, and a member without a descriptor row is simply absent.
std::pair<std::vector<DuplicateImageResult>, std::vector<std::vector<float>>>
_getFeaturesFromDatabase(std::vector<DuplicateImageResult> const& members, std::string const& type,
                         EngineTransaction& transaction) {
  std::vector<RegisteredImage> photos;
  for (auto const& member : members) photos.push_back(member.registeredImage());
  ops::DescriptorsResult rows;
  runOrThrow(transaction, ops::GetDescriptorsOperation(type, photos), rows,
             _text(texts::kDuplicatesPrefix) + _text(texts::kReadDescriptorsFailed));
  std::pair<std::vector<DuplicateImageResult>, std::vector<std::vector<float>>> result;
  for (auto const& [photo, descriptor] : rows.elements()) {
    auto const member = std::find_if(members.begin(), members.end(), [&](auto const& candidate) {
      return candidate.registeredImage().customId() == photo.customId();
    });
    if (member == members.end()) {
      _fail(error_handling::DATABASE_OPERATION_FAILED,
            _text(texts::kReadDescriptorsFailed) + _text(texts::kUnmatchedDescriptor));
    }
    result.first.push_back(*member);
    result.second.push_back(descriptor);
  }
  return result;
}

// Each cluster is refined by linking members whose descriptors lie within limit. Progress is not
// reported per pair. Clusters left with a single member are removed afterwards.
ResultClusters _refineDuplicatesUsingDescriptors(ResultClusters const& clusters,
                                                 std::string const& type,
                                                 EngineTransaction& transaction, float const& limit,
                                                 unsigned const& threads, AsyncTask& task) {
  ResultClusters const result = refineEachCluster(clusters, task, [&](auto const& cluster) {
    auto [found, descriptors] = _getFeaturesFromDatabase(cluster, type, transaction);
    AdjacencyMap adjacency =
        determineAdjacencyMap(descriptors, limit, algorithms::misc::computeDistance,
                              static_cast<int>(threads), task, /*reportProgress=*/false, 1.0F);
    return std::make_pair(std::move(found), std::move(adjacency));
  });
  return removeSingularClusters(result);
}

// Refines by structural similarity when the request carries thumbnails, otherwise by descriptors.
// Single-origin clusters are removed under the same rule as in _withOrigins.
ResultClusters _refineDuplicates(AsyncTask& task, ResultClusters const& clusters,
                                 EngineTransaction& transaction,
                                 FindDuplicateImagesRequest const& request,
                                 DuplicateImagesReply::StatusById& errors) {
  ResultClusters result;
  if (request.hasThumbnailsForSsim()) {
    result = refineDuplicatesUsingSSIM(clusters, request.thumbnailsForSsim(),
                                       request.ssimDistanceLimit(), request.numThreads(), request,
                                       task, errors);
  } else {
    result = _refineDuplicatesUsingDescriptors(clusters, request.descriptorFeatureType(),
                                               transaction, request.descriptorDistanceLimit(),
                                               request.numThreads(), task);
  }
  if (request.hasSourceImages() && request.hasDestinationImages()) {
    result = removeClustersWithSingleOrigin(result);
  }
  return result;
}

// The descriptor type is needed, and so checked, only when no thumbnails for structural similarity
// are given.
void _checkDescriptorType(std::vector<std::string> const& featureTypes,
                          FindDuplicateImagesRequest const& request) {
  if (!request.hasThumbnailsForSsim()) _checkLoaded(featureTypes, request.descriptorFeatureType());
}

}  // namespace

// Runs inline or as a FIND_DUPLICATE_IMAGES task. The task works on its own copy of the request.
template <class Transaction>
auto RequestHandler<Transaction>::handle(FindDuplicateImagesRequest const& request) -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<FindDuplicateImagesRequest>, [&]() -> Reply {
        return inlineOrAsTask(*this, AsyncTaskType::FIND_DUPLICATE_IMAGES, request.asynchronous(),
                              [this, copy = FindDuplicateImagesRequest(request)](AsyncTask& task) {
                                return handleFindDuplicateImagesRequest(task, copy);
                              });
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handleFindDuplicateImagesRequest(
    AsyncTask& task, FindDuplicateImagesRequest const& request) -> Reply {
  ResultClusters clusters;
  DuplicateImagesReply::StatusById errors;
  // A maximum of 100 makes the weights passed to the helpers fractions of the whole run.
  task.setProgressMaximum(100.0F);
  switch (request.findDuplicatesMethod()) {
    // The descriptor type is checked before any code is read, so an unknown type fails without
    // database work. Code clusters take 0.3 of the progress and refinement the rest.
    case FindDuplicatesMethod::FAST:
      _checkDescriptorType(featureTypes_, request);
      clusters = _refineDuplicates(task,
                                   _findBitcodeClusters(task, transaction_, featureTypes_,
                                                        bitcodeTableNames_, 0.3F, request),
                                   transaction_, request, errors);
      break;
    // Code adjacency clusters take 0.8 of the progress, then are always refined by structural
    // similarity with the request's thumbnails.
    case FindDuplicatesMethod::ACCURATE:
      clusters =
          refineDuplicatesUsingSSIM(_findDescriptorClusters(task, transaction_, featureTypes_,
                                                            bitcodeTableNames_, 0.8F, request),
                                    request.thumbnailsForSsim(), request.ssimDistanceLimit(),
                                    request.numThreads(), request, task, errors);
      break;
    case FindDuplicatesMethod::BITCODE_CLUSTERS:
      // A photo alone at its capture time is no group of duplicates.
      clusters = removeSingularClusters(_findBitcodeClusters(task, transaction_, featureTypes_,
                                                             bitcodeTableNames_, 1.0F, request));
      break;
    case FindDuplicatesMethod::DESCRIPTOR_CLUSTERS:
      clusters = removeSingularClusters(_findDescriptorClusters(task, transaction_, featureTypes_,
                                                                bitcodeTableNames_, 1.0F, request));
      break;
    // Refines the clusters handed in with the request, without reading any codes.
    case FindDuplicatesMethod::REFINE_CLUSTERS:
      _checkDescriptorType(featureTypes_, request);
      clusters = _refineDuplicates(task, request.clusters(), transaction_, request, errors);
      break;
    // An unlisted method fails with the TASK_CANCELED code and the unknown-method text.
    default:
      _fail(error_handling::TASK_CANCELED, _text(texts::kUnknownMethod));
  }
  // Progress is set to the full maximum at the end, whatever the steps added.
  task.setProgress(100.0F);
  return std::make_unique<DuplicateImagesReply>(std::move(clusters), std::move(errors));
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(FilterDuplicateImagesByFileHashesRequest const& request)
    -> Reply {
  return answer(
      *this, sharedHold(gate_, mutex_), kGuardsOf<FilterDuplicateImagesByFileHashesRequest>,
      [&]() -> Reply {
        // The maximum is the total number of members, and each member adds 1 whether or not its
        // hash could be computed.
        auto const filter = [](AsyncTask& task,
                               FilterDuplicateImagesByFileHashesRequest const& r) -> Reply {
          ResultClusters const& input = r.clusters();
          float members = 0.0F;
          for (auto const& cluster : input) members += static_cast<float>(cluster.size());
          task.setProgressMaximum(members);
          ResultClusters output;
          DuplicateImagesReply::StatusById errors;
          std::unordered_map<std::string, std::vector<DuplicateImageResult>> groups;
          std::vector<std::string> order;
          for (auto const& cluster : input) {
            // Digests are grouped only within one input cluster, so identical files in different
            // clusters are never joined.
            groups.clear();
            order.clear();
            for (auto const& member : cluster) {
              RegisteredImage const& photo = member.registeredImage();
              try {
                std::string const digest = image_handler::computeFileHash(photo);
                // The first member with a digest creates its group. order records first
                // appearances, so the output follows input order rather than the hash map's order.
                auto [group, created] = groups.try_emplace(digest);
                if (created) order.push_back(digest);
                group->second.push_back(member);
              } catch (TessivException const& e) {
                // A file that cannot be read is no duplicate of another one.
                if (photo.hasCustomId())
                  errors.try_emplace(photo.customId(), e.statusCode(), e.description());
              }
              task.addProgress(1.0F);
            }
            for (std::string const& digest : order) {
              // Only digests shared by at least two members are output. For example, a cluster A,
              // B, C where only A and C have equal hashes yields the group A, C, and B is dropped.
              if (groups[digest].size() >= 2) output.push_back(std::move(groups[digest]));
            }
          }
          return std::make_unique<DuplicateImagesReply>(std::move(output), std::move(errors));
        };
        // The filter captures nothing and the task gets its own copy of the request, so nothing
        // refers back to the caller's objects.
        return inlineOrAsTask(
            *this, AsyncTaskType::FILTER_DUPLICATE_IMAGES_BY_FILE_HASHES, request.asynchronous(),
            [filter, copy = FilterDuplicateImagesByFileHashesRequest(request)](AsyncTask& task) {
              return filter(task, copy);
            });
      });
}

// Explicit instantiations for EngineTransaction of the three members defined in this file.
template auto RequestHandler<EngineTransaction>::handle(FindDuplicateImagesRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handleFindDuplicateImagesRequest(
    AsyncTask&, FindDuplicateImagesRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(
    FilterDuplicateImagesByFileHashesRequest const&) -> Reply;

}  // namespace qor::tessiv::engine
