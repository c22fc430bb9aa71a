// Every parse member on random request data: out-of-range enumerations, null
// and unknown shapes and keyword nodes, empty and long lists. Each call must
// hand out a request or throw TessivException; a duplicate-search object whose
// type names another variant may also fail its checked cast.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "ParserTestSupport.hpp"
#include "qor/tessiv/engine/messages/requests/AddAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/AddRegionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/AddUpdateStepRequest.hpp"
#include "qor/tessiv/engine/messages/requests/BackupDatabaseRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CalculateRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CancelAsyncTaskRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CompleteImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ConfirmAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ConvertDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/DeregisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FilterDuplicateImagesByFileHashesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FindDuplicateImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationListRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsByCustomIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsWithConfidencesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskResultRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAsyncTaskStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDescriptorsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetEntireImageRegionIdRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetErrorImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetFileUrisByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetIdsByFileUrisRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesByTextDescriptionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesInDirectoryRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesWithSpecialStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetNumberOfImagesRequiringBitcodeRepairRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetPluginVersionInformationRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRecommendedTagsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsByIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarFacesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetTessivInfoRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetThumbnailsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ImageClusteringRequest.hpp"
#include "qor/tessiv/engine/messages/requests/ImageSortingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/PerformAutoCullingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationRelationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveFaceRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemovePluginsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RenameCustomAnnotationRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RepairBitcodesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RotateRegionsForImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUriRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateFileUrisRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateTaggerRequest.hpp"

namespace qor::tessiv::api {
namespace randomized_parser_test {

using Term = std::shared_ptr<AnnotationTerm>;
using Shape = std::shared_ptr<ImageRegion>;
using Strings = std::vector<std::string>;
using Ids = std::vector<unsigned long long>;

// Each of the 54 members is called this many times with fresh data, so one run makes 2160 parse
// calls, and all of them draw from a single random sequence.
constexpr int kRoundsPerMember = 40;

// These empty subclasses have a dynamic type outside the concrete shapes (Rectangle, Face) and
// keyword nodes (Simple, Not, And, Or) that the generator otherwise builds, so they reach the
// parser as a variant outside that set.
class UnknownShape : public ImageRegion {};
class UnknownTerm : public AnnotationTerm {};

// Random request data. File URIs and custom ids come from small pools, so the
// per-photo maps name the listed photos often.
class Generator {
 public:
  // The whole data stream follows from the seed alone. The same seed and the same member order
  // reproduce a run draw for draw.
  explicit Generator(std::uint64_t seed) : random_(seed) {}

  // coin(0.3) is true about three times in ten. The default gives a fair flip.
  bool coin(double p = 0.5) { return std::bernoulli_distribution(p)(random_); }
  // Draws from 0 to n - 1 inclusive. n must be at least 1, because n - 1 wraps around to the
  // largest 32-bit value for zero.
  std::uint32_t below(std::uint32_t n) {
    return std::uniform_int_distribution<std::uint32_t>(0, n - 1)(random_);
  }

  // Mostly a few, sometimes none, now and then a long list.
  std::size_t count() {
    // Ten equal rolls: 0 to 2 give an empty list (30%), 3 to 8 give 1 to 4 items (60%), and 9
    // gives 300 items (10%).
    auto const roll = below(10);
    return roll < 3 ? 0 : roll < 9 ? 1 + below(4) : 300;
  }

  std::string uri() { return below(8) == 0 ? "" : "file:///" + std::to_string(below(5)) + ".jpg"; }
  // One draw in six is empty. The rest are one of n0 to n3.
  std::string name() { return below(6) == 0 ? "" : "n" + std::to_string(below(4)); }
  // Ids lie in 0 to 5, the same small range that every map and list uses, so ids repeat and match
  // across fields.
  unsigned long long id() { return below(6); }
  // Four draws in five are uniform in [-1, 2), which already covers negatives and values above
  // one. The rest pick one of the five edge values: zero, a negative half, a tiny positive,
  // infinity or NaN.
  float number() {
    static const float kOdd[] = {0.0f, -0.5f, 1e-7f, std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN()};
    return coin(0.8) ? std::uniform_real_distribution<float>(-1.0f, 2.0f)(random_) : kOdd[below(5)];
  }

  // A valid value most of the time, else any 32-bit number.
  template <class Enum>
  Enum enumeration(std::uint32_t first, std::uint32_t last) {
    // Seventy percent land inside [first, last]. For ExifOrientation with (0, 8) that is first +
    // below(9), so one of 0 to 8.
    if (coin(0.7)) {
      return static_cast<Enum>(first + below(last - first + 1));
    }
    // Otherwise, half the time the value is just past the range (last + 1 to last + 3, e.g. 3 to 5
    // for (0, 2)). The other half it is the low 32 bits of a raw engine draw, which may also fall
    // inside the range.
    return static_cast<Enum>(coin() ? last + 1 + below(3) : static_cast<std::uint32_t>(random_()));
  }

  // The element type is whatever make returns, and the length comes from count(), so a list may be
  // empty or 300 long.
  template <class Make>
  auto listOf(Make make) {
    std::vector<decltype(make())> values;
    for (auto n = count(); n > 0; --n) {
      values.push_back(make());
    }
    return values;
  }
  Strings uris() {
    return listOf([&] { return uri(); });
  }
  Strings names() {
    return listOf([&] { return name(); });
  }
  Ids ids() {
    return listOf([&] { return id(); });
  }

  // Keys always come from uri(), so a map holds at most six distinct keys: the five URIs and the
  // empty one. insert_or_assign lets a later draw replace an earlier value, so even 300 draws
  // collapse to six entries or fewer.
  template <class Map, class MakeValue>
  Map mapOf(MakeValue makeValue) {
    Map map;
    for (auto n = count(); n > 0; --n) {
      map.insert_or_assign(uri(), makeValue());
    }
    return map;
  }

  // Six equally likely cases: a null pointer, an UnknownShape, a Rectangle or a Face, each of the
  // last two through its four-number and its five-number constructor. Every number may be an edge
  // value, and the face type may be out of range.
  Shape shape() {
    switch (below(6)) {
      case 0:
        return nullptr;
      case 1:
        return std::make_shared<UnknownShape>();
      case 2:
        return std::make_shared<Rectangle>(number(), number(), number(), number());
      case 3:
        return std::make_shared<Rectangle>(number(), number(), number(), number(), number());
      case 4:
        return std::make_shared<Face>(number(), number(), number(), number(),
                                      enumeration<FaceType>(0, 2));
      default:
        return std::make_shared<Face>(number(), number(), number(), number(), number(),
                                      enumeration<FaceType>(0, 2));
    }
  }
  // The orientation is drawn over 0 to 8, plus the out-of-range draws that enumeration adds.
  ImageProperties properties() {
    return ImageProperties(enumeration<ExifOrientation>(0, 8), coin());
  }

  // A small tree with now and then a null or unknown node, or a chain too
  // deep to convert.
  Term term(int depth = 0) {
    // Only at the root, about one time in twenty, this returns a term built from 1001 copies of
    // one annotation, before any other draw is made.
    if (depth == 0 && below(20) == 0) {
      return AnnotationTerm::createFromAnnotations(Strings(1001, "deep"), coin(), {}, false);
    }
    // Below depth 5 all eight cases are open. Deeper, only the first three remain (null, maybe
    // unknown, simple), so no node recurses past that level and the tree stays finite.
    auto const roll = below(depth > 4 ? 3 : 8);
    switch (roll) {
      case 0:
        return nullptr;
      case 1:
        // Three times in four this case also yields null, so an UnknownTerm comes from about one
        // roll in 32 when all eight cases are open.
        return below(4) == 0 ? std::make_shared<UnknownTerm>() : nullptr;
      case 2:
      case 3:
        // Keys run from k0 to k8.
        return std::make_shared<AnnotationTermSimple>("k" + std::to_string(below(9)));
      case 4:
        // The operand is built one level deeper and made non-null, then orNull may clear it again
        // after construction.
        return orNull(std::make_shared<AnnotationTermNot>(nonNull(depth)));
      case 5:
        // Both operands are drawn independently. Only the second one can be cleared by orNull.
        return orNull(std::make_shared<AnnotationTermAnd>(nonNull(depth), nonNull(depth)));
      default:
        return orNull(std::make_shared<AnnotationTermOr>(nonNull(depth), nonNull(depth)));
    }
  }

 private:
  // Constructors refuse empty operands, so nulls enter through the fields.
  Term nonNull(int depth) {
    Term term = this->term(depth + 1);
    // A null child is swapped for the simple term x. An UnknownTerm is kept, since it is not null.
    return term ? term : std::make_shared<AnnotationTermSimple>("x");
  }
  Term orNull(Term term) {
    // One time in six the finished node loses an operand. An And or Or, through their shared base
    // detail::AnnotationTermPair, drops its second operand, and a Not drops its only one. Any
    // other node is returned unchanged.
    if (below(6) == 0) {
      if (auto* pair = dynamic_cast<detail::AnnotationTermPair*>(term.get())) {
        pair->annotationTerm2.reset();
      } else if (auto* negation = dynamic_cast<AnnotationTermNot*>(term.get())) {
        negation->annotationTerm.reset();
      }
    }
    return term;
  }

  std::mt19937_64 random_;
};

// One parser serves every call, so each parse member is called on a const object.
const ApiRequestParser kParser;

// Builds the data, parses it and tells whether a request came back.
using Call = std::function<bool(Generator&, bool& castMayFail)>;

// Builds one of six duplicate-search variants, chosen evenly. groups, times and thumbnails are
// drawn before the choice whether or not the chosen variant uses them, so every round consumes
// those draws.
std::unique_ptr<FindDuplicateImagesData> duplicateData(Generator& g, bool& castMayFail) {
  std::unique_ptr<FindDuplicateImagesData> data;
  // For the descriptor and SSIM variants built through images, search decides which of the two id
  // lists gets the random ids; the other list is passed empty.
  auto const search = g.coin();
  auto const images = [&](auto make) {
    return search ? make(g.ids(), Ids{}) : make(Ids{}, g.ids());
  };
  // Groups are lists of (id, number widened to double, flag, flag) tuples. An empty outer or inner
  // list is possible.
  auto const groups = g.listOf([&] {
    return g.listOf(
        [&] { return std::make_tuple(g.id(), double(g.number()), g.coin(), g.coin()); });
  });
  // Both keys are random ids from 0 to 5 and may coincide.
  CaptureTimes times{{g.id(), -1}, {g.id(), 1}};
  ThumbnailFileUris thumbnails{{g.id(), g.uri()}};
  switch (g.below(6)) {
    case 0:
      data = std::make_unique<FindDuplicateImagesFastWithBitcodesData>("B", g.below(70), g.ids(),
                                                                       times, g.below(9));
      break;
    case 1:
      data = images([&](Ids a, Ids b) {
        return std::make_unique<FindDuplicateImagesWithDescriptorsData>("B", g.below(70), a, b,
                                                                        times, g.below(9));
      });
      break;
    case 2:
      data = std::make_unique<RefineDuplicatesWithSsimData>(groups, g.number(), thumbnails,
                                                            g.below(9));
      break;
    case 3:
      data = images([&](Ids a, Ids b) {
        return std::make_unique<FindDuplicateImagesFastWithSsimData>(
            "B", g.below(70), g.number(), a, b, thumbnails, times, g.below(9));
      });
      break;
    case 4:
      data = std::make_unique<FindDuplicateImagesFastWithDescriptorsData>(
          "B", "D", g.below(70), g.number(), g.ids(), times, g.below(9));
      break;
    default:
      data = std::make_unique<FindDuplicateImagesAccurateData>("B", g.below(70), g.number(),
                                                               g.ids(), thumbnails, times, 1);
  }
  // Three times in ten the type tag is overwritten by a value from enumeration. It can then name
  // another of the six variants or lie outside them.
  if (g.coin(0.3)) {
    auto const own = data->type;
    data->type = g.enumeration<FindDuplicateImagesDataType>(0, 5);
    // castMayFail is raised only when the tag really changed. Redrawing the object's own type
    // leaves it false, so a std::bad_cast then counts as a failure. It is never lowered here; the
    // test resets it each round.
    castMayFail = data->type != own;
  }
  return data;
}

// One call of every parse member with data from the generator.
std::vector<std::pair<std::string, Call>> members() {
  using RegionsByKey = GetSimilarFacesData::Regions;
  // These helper lambdas are copied into the member lambdas that capture with [=]. Each one draws
  // a fresh map or list per call.
  auto regions = [](Generator& g) {
    return g.mapOf<ImageRegionsByFileUri>([&] { return g.shape(); });
  };
  auto properties = [](Generator& g) {
    return g.mapOf<ImagePropertiesByFileUri>([&] { return g.properties(); });
  };
  auto customIds = [](Generator& g) { return g.mapOf<CustomIdsByFileUri>([&] { return g.id(); }); };
  // Half the aliases carry only a URI, the other half a URI and an id.
  auto aliases = [](Generator& g) {
    return g.mapOf<ImageAliasesByFileUri>(
        [&] { return g.coin() ? ImageAlias(g.uri()) : ImageAlias(g.uri(), g.id()); });
  };
  // The drawn names are copied into the PluginNames container through its iterator-range
  // constructor.
  auto plugins = [](Generator& g) {
    auto const names = g.names();
    return UpdateImagesData::PluginNames(names.begin(), names.end());
  };
  auto uriRegions = [](Generator& g) {
    return g.listOf([&] { return std::make_pair(g.uri(), g.id()); });
  };
  auto idRegions = [](Generator& g) {
    return g.listOf([&] { return std::make_pair(g.id(), g.id()); });
  };
  // Keyed by id, so there are at most six entries, with later draws replacing earlier ones.
  auto shapesByKey = [](Generator& g) {
    RegionsByKey shapes;
    for (auto n = g.count(); n > 0; --n) {
      shapes.insert_or_assign(g.id(), g.shape());
    }
    return shapes;
  };
  // The test walks this list in order. With one shared generator, that order fixes which draws
  // each member sees, and the test checks the count of 54.
  return {
      {"RegisterImages",
       [=](Generator& g, bool&) {
         // Every field is filled, and each may be empty, hold null or unknown shapes, or be 300
         // long.
         RegisterImagesData data(g.uris(), customIds(g));
         data.imageAliases = aliases(g);
         data.imageProperties = properties(g);
         data.imageRegions = regions(g);
         return kParser.parseRegisterImagesData(data) != nullptr;
       }},
      {"CompleteImages",
       [=](Generator& g, bool&) {
         CompleteImagesData data(g.uris(), customIds(g));
         data.imageProperties = properties(g);
         data.imageRegions = regions(g);
         return kParser.parseCompleteImagesData(data) != nullptr;
       }},
      {"UpdateImages",
       [=](Generator& g, bool&) {
         UpdateImagesData data(g.uris(), customIds(g));
         // setPlugins takes two independently drawn lists. plugins(g) runs four times in this
         // lambda.
         data.setPlugins(plugins(g), plugins(g));
         data.setTaggerTypesToRemove(plugins(g));
         data.imageAliases = aliases(g);
         data.imageProperties = properties(g);
         data.imageRegions = regions(g);
         // The mode is 0 or 1, or out of range.
         data.setTaggerUpdateAnnotationsMode(g.enumeration<TaggerUpdateAnnotationsMode>(0, 1),
                                             plugins(g));
         return kParser.parseUpdateImagesData(data) != nullptr;
       }},
      {"DeregisterImages",
       [](Generator& g, bool&) {
         DeregisterImagesData data(g.uris());
         data.customIds = g.ids();
         // Directories are (uri, flag) pairs, and the URI may be empty.
         data.directoriesToDeregister = g.listOf([&] { return std::make_pair(g.uri(), g.coin()); });
         return kParser.parseDeregisterImagesData(data) != nullptr;
       }},
      {"GetFileUrisByIds",
       [](Generator& g, bool&) {
         return kParser.parseGetFileUrisByIdsData({g.ids(), g.coin()}) != nullptr;
       }},
      {"GetIdsByFileUris",
       [](Generator& g, bool&) {
         return kParser.parseGetIdsByFileUrisData({g.uris(), g.coin()}) != nullptr;
       }},
      {"GetImagesInDirectory",
       [](Generator& g, bool&) {
         return kParser.parseGetImagesInDirectoryData({g.uri(), g.coin()}) != nullptr;
       }},
      {"GetThumbnails",
       [](Generator& g, bool&) {
         GetThumbnailsData data(g.uris());
         data.customIds = g.ids();
         return kParser.parseGetThumbnailsData(data) != nullptr;
       }},
      {"UpdateFileUris",
       [](Generator& g, bool&) {
         return kParser.parseUpdateFileUrisData({g.uri(), g.uri(), g.coin(), g.uris()}) != nullptr;
       }},
      {"UpdateFileUri",
       [](Generator& g, bool&) {
         UpdateFileUriData data(g.uri(), g.uri());
         data.customId = g.id();
         return kParser.parseUpdateFileUriData(data) != nullptr;
       }},
      {"GetErrorImages",
       [](Generator& g, bool&) {
         // Half the time the data is default-constructed. Otherwise it carries an error value from
         // 0 to 4, or one out of range.
         return kParser.parseGetErrorImagesData(
                    g.coin() ? GetErrorImagesData()
                             : GetErrorImagesData(g.enumeration<ImageErrors>(0, 4))) != nullptr;
       }},
      {"GetImagesWithSpecialStatus",
       [](Generator& g, bool&) {
         return kParser.parseGetImagesWithSpecialStatusData(
                    {g.enumeration<ImagesSpecialStatus>(0, 1), g.ids()}) != nullptr;
       }},
      {"GetDescriptors",
       [](Generator& g, bool&) {
         GetDescriptorsData data;
         // Both URI lists and the feature types are set through setters, not the constructor.
         data.setRegisteredImageFileUris(g.uris());
         data.setUnregisteredImageFileUris(g.uris());
         data.setFeatureTypes(g.names());
         return kParser.parseGetDescriptorsData(data) != nullptr;
       }},
      {"GetTessivInfo",
       [](Generator&, bool&) { return kParser.parseGetTessivInfoData() != nullptr; }},
      {"GetPluginVersionInformation",
       [](Generator&, bool&) { return kParser.parseGetPluginVersionInformationData() != nullptr; }},
      {"AddAnnotations",
       [=](Generator& g, bool&) {
         // Annotations are (name, name) pairs, and either name may be empty.
         AddAnnotationsData data(uriRegions(g),
                                 g.listOf([&] { return std::make_pair(g.name(), g.name()); }));
         data.fileUris = g.uris();
         data.customIds = g.ids();
         data.customIdRegionIds = idRegions(g);
         return kParser.parseAddAnnotationsData(data) != nullptr;
       }},
      {"RemoveAnnotationRelations",
       [=](Generator& g, bool&) {
         RemoveAnnotationRelationsData data(idRegions(g), g.names(), g.name());
         data.fileUris = g.uris();
         data.customIds = g.ids();
         data.fileUriRegionIds = uriRegions(g);
         return kParser.parseRemoveAnnotationRelationsData(data) != nullptr;
       }},
      {"ConfirmAnnotations",
       [](Generator& g, bool&) {
         ConfirmAnnotationsData data(g.uris(), g.names(), g.name());
         data.customIds = g.ids();
         return kParser.parseConfirmAnnotationsData(data) != nullptr;
       }},
      {"RenameCustomAnnotation",
       [](Generator& g, bool&) {
         return kParser.parseRenameCustomAnnotationData({g.name(), g.name()}) != nullptr;
       }},
      {"RemoveAnnotations",
       [](Generator& g, bool&) {
         return kParser.parseRemoveAnnotationsData(RemoveAnnotationsData(g.names())) != nullptr;
       }},
      {"GetAnnotations",
       [](Generator& g, bool&) {
         return kParser.parseGetAnnotationsData({g.uris(), g.names()}) != nullptr;
       }},
      {"GetAnnotationsByCustomIds",
       [](Generator& g, bool&) {
         return kParser.parseGetAnnotationsByCustomIdsData({g.ids(), g.names()}) != nullptr;
       }},
      {"GetAnnotationList",
       [](Generator& g, bool&) {
         return kParser.parseGetAnnotationListData(GetAnnotationListData(g.name())) != nullptr;
       }},
      {"AddRegion",
       [](Generator& g, bool&) {
         AddRegionData data(g.uri(), g.uri(), g.shape(), g.name());
         data.customId = g.id();
         return kParser.parseAddRegionData(data) != nullptr;
       }},
      {"RemoveFaceRegions",
       [](Generator& g, bool&) {
         RemoveFaceRegionsData data(g.uri(), g.ids());
         data.customId = g.id();
         return kParser.parseRemoveFaceRegionsData(data) != nullptr;
       }},
      {"RotateRegionsForImages",
       [](Generator& g, bool&) {
         return kParser.parseRotateRegionsForImagesData(RotateRegionsForImagesData(g.listOf([&] {
           // Each entry is (uri, orientation, orientation, number), and each orientation may
           // independently be out of range.
           return std::make_tuple(g.uri(), g.enumeration<ExifOrientation>(0, 8),
                                  g.enumeration<ExifOrientation>(0, 8), g.number());
         }))) != nullptr;
       }},
      {"CalculateRegions",
       [](Generator& g, bool&) {
         return kParser.parseCalculateRegionsData({g.uri(), g.names()}) != nullptr;
       }},
      {"GetRegionsByIds",
       [](Generator& g, bool&) {
         return kParser.parseGetRegionsByIdsData(GetRegionsByIdsData(g.ids())) != nullptr;
       }},
      {"GetRegions",
       [](Generator& g, bool&) {
         GetRegionsData data(g.uris(), g.names(), g.names(),
                             g.listOf([&] { return g.enumeration<RegionType>(1, 6); }));
         data.customIds = g.ids();
         return kParser.parseGetRegionsData(data) != nullptr;
       }},
      {"GetRegionsIds",
       [](Generator& g, bool&) {
         GetRegionsIdsData data(g.ids(), g.names(), g.names(),
                                g.listOf([&] { return g.enumeration<RegionType>(1, 6); }));
         data.fileUris = g.uris();
         return kParser.parseGetRegionsIdsData(data) != nullptr;
       }},
      {"GetRecommendedTags",
       [=](Generator& g, bool&) {
         GetRecommendedTagsData data(g.uris(), g.uris(), g.enumeration<RecommendedTagsMode>(0, 3),
                                     g.names());
         // fileUrisToAnalyze maps a URI to another drawn URI.
         data.fileUrisToAnalyze =
             g.mapOf<std::map<std::string, std::string>>([&] { return g.uri(); });
         data.imageProperties = properties(g);
         data.imageRegions = regions(g);
         data.imageData = g.mapOf<std::map<std::string, std::vector<unsigned char>>>(
             [&] { return std::vector<unsigned char>(g.below(3), 7); });
         // Either 0 or 4096.
         data.setMinimumPreviewSquarePixel(g.below(2) * 4096);
         return kParser.parseGetRecommendedTagsData(data) != nullptr;
       }},
      {"GetImages",
       [](Generator& g, bool&) {
         // g.term() may return a null, unknown, partly cleared or 1001-deep term, here and in
         // every member that takes one.
         GetImagesData data(g.below(100), g.coin(), g.coin(), g.coin(), g.term(), g.ids());
         data.setInvertSortOrder(g.coin());
         return kParser.parseGetImagesData(data) != nullptr;
       }},
      {"GetImagesCount",
       [](Generator& g, bool&) {
         return kParser.parseGetImagesCountData({g.term(), g.ids()}) != nullptr;
       }},
      {"GetSimilarImages",
       [](Generator& g, bool&) {
         // Fixed single-entry maps sit next to drawn lists. Only their keys and number are random.
         GetSimilarImagesData data(g.below(50), g.coin(), g.coin(), g.coin(), g.name(), g.uris(),
                                   g.uris(), {{g.uri(), {1, 2}}}, g.term(), g.names(),
                                   {{g.name(), g.number()}}, g.ids());
         data.registeredImageCustomIds = g.ids();
         data.featureData = g.listOf([&] { return g.number(); });
         return kParser.parseGetSimilarImagesData(data) != nullptr;
       }},
      {"GetSimilarImagesCount",
       [](Generator& g, bool&) {
         GetSimilarImagesCountData data(g.coin(), g.name(), g.ids(), g.term(), g.name(), g.number(),
                                        g.ids());
         data.featureData = g.listOf([&] { return g.number(); });
         data.featureTypes = g.names();
         return kParser.parseGetSimilarImagesCountData(data) != nullptr;
       }},
      {"GetImagesByTextDescription",
       [](Generator& g, bool&) {
         return kParser.parseGetImagesByTextDescriptionData({g.name(), g.name(), g.below(9),
                                                             g.coin(), g.coin(), g.term(),
                                                             g.number(), g.ids()}) != nullptr;
       }},
      {"GetSimilarFaces",
       [=](Generator& g, bool&) {
         // Two independently drawn terms go in, and the region map nests an id-keyed shape map
         // under each URI.
         GetSimilarFacesData data(
             g.below(9), g.number(), g.enumeration<SimilarFacesConjunction>(0, 1), g.coin(),
             g.coin(), g.name(), g.name(), g.uris(), g.uris(),
             g.mapOf<GetSimilarFacesData::RegionIdsByFileUri>([&] { return g.ids(); }),
             g.mapOf<GetSimilarFacesData::RegionsByFileUri>([&] { return shapesByKey(g); }),
             g.coin(), g.term(), g.term(), g.ids());
         data.registeredImageCustomIds = g.ids();
         data.registeredImageRegionsByCustomId = {{g.id(), g.ids()}};
         return kParser.parseGetSimilarFacesData(data) != nullptr;
       }},
      {"GetDistanceLimit",
       [](Generator& g, bool&) {
         return kParser.parseGetDistanceLimitData(
                    {g.name(), g.enumeration<DistanceLimitLevel>(1, 3), g.coin(),
                     g.enumeration<DistanceLimitApplication>(0, 2)}) != nullptr;
       }},
      {"ConvertDistanceLimit",
       [](Generator& g, bool&) {
         return kParser.parseConvertDistanceLimitData(
                    {g.number(), g.coin(), g.name(), g.coin(),
                     g.enumeration<DistanceLimitApplication>(0, 2)}) != nullptr;
       }},
      {"ImageClustering",
       [](Generator& g, bool&) {
         ImageClusteringData data(
             g.uris(), g.name(), g.name(),
             g.mapOf<ImageClusteringData::Timestamps>([&] { return -1; }),
             g.mapOf<ImageClusteringData::AssignmentsByFileUri>([&] { return 2; }), g.number(),
             g.below(9), g.coin());
         data.customIds = g.ids();
         // A single custom-id assignment of -3.
         data.userDefinedClusterAssignmentsCustomId = {{g.id(), -3}};
         return kParser.parseImageClusteringData(data) != nullptr;
       }},
      {"FindDuplicateImages",
       [](Generator& g, bool& castMayFail) {
         // This may raise castMayFail. The unique_ptr owns the object for the whole parse.
         auto const data = duplicateData(g, castMayFail);
         return kParser.parseFindDuplicateImagesData(*data, g.coin()) != nullptr;
       }},
      {"FilterDuplicateImagesByFileHashes",
       [](Generator& g, bool&) {
         FilterDuplicateImagesByFileHashesData data(g.listOf([&] {
           return g.listOf([&] { return std::make_tuple(g.id(), 0.5, g.coin(), g.coin()); });
         }),
                                                    {});
         // Each id from 0 to 5 gets a URI with chance 0.9, so the ids in the groups usually, but
         // not always, have one.
         for (unsigned long long id = 0; id < 6; ++id) {
           if (g.coin(0.9)) {
             data.fileUris.emplace(id, g.uri());
           }
         }
         return kParser.parseFilterDuplicateImagesByFileHashesData(data, g.coin()) != nullptr;
       }},
      {"PerformAutoCulling",
       [](Generator& g, bool&) {
         // There is one set per draw of count(), so possibly none or 300, and each set holds one
         // (uri, id) pair.
         PerformAutoCullingData::InputCollectionsWithRegions withRegions(g.count());
         for (auto& set : withRegions) {
           set.emplace(g.uri(), g.id());
         }
         PerformAutoCullingData data(
             {{{g.uri(), g.uri()}}}, withRegions, {{g.uri(), {{g.name(), g.number()}}}},
             {{{g.uri(), g.id()}, {{g.name(), g.number()}}}}, g.coin(), g.coin());
         // The two optional setters are used independently, so neither, either or both may be set.
         if (g.coin()) {
           data.setNumImagesPerScene(g.below(5));
         }
         if (g.coin()) {
           data.setPercentageOfImagesPerScene(g.number());
         }
         return kParser.parsePerformAutoCullingData(data) != nullptr;
       }},
      {"ImageSorting",
       [](Generator& g, bool&) {
         return kParser.parseImageSortingData({g.ids(), {{g.id(), g.id()}}, g.names()}) != nullptr;
       }},
      {"GetAsyncTaskStatus",
       [](Generator& g, bool&) {
         return kParser.parseGetAsyncTaskStatusData(GetAsyncTaskStatusData(g.id())) != nullptr;
       }},
      {"GetAsyncTaskResult",
       [](Generator& g, bool&) {
         // The task type is drawn from 0 to 3 only, never out of range.
         return kParser.parseGetAsyncTaskResultData(
                    GetAsyncTaskResultData(g.id()),
                    static_cast<engine::AsyncTaskType>(g.below(4))) != nullptr;
       }},
      {"CancelAsyncTask",
       [](Generator& g, bool&) {
         return kParser.parseCancelAsyncTaskData(CancelAsyncTaskData(g.id())) != nullptr;
       }},
      {"RepairBitcodes",
       [](Generator& g, bool&) { return kParser.parseRepairBitcodesData(g.coin()) != nullptr; }},
      {"GetNumberOfImagesRequiringBitcodeRepair",
       [](Generator&, bool&) {
         return kParser.parseGetNumberOfImagesRequiringBitcodeRepair() != nullptr;
       }},
      {"GetEntireImageRegionId",
       [](Generator&, bool&) { return kParser.parseGetEntireImageRegionId() != nullptr; }},
      {"BackupDatabase",
       [](Generator& g, bool&) {
         return kParser.parseBackupDatabaseData(BackupDatabaseData(g.uri())) != nullptr;
       }},
      {"AddUpdateStep",
       [](Generator& g, bool&) {
         return kParser.parseAddUpdateStepData(AddUpdateStepData(g.name())) != nullptr;
       }},
      {"UpdateTagger",
       [](Generator& g, bool&) {
         UpdateTaggerData data(g.name());
         data.setOldName(g.name());
         return kParser.parseUpdateTaggerData(data) != nullptr;
       }},
      {"RemovePlugins",
       [](Generator& g, bool&) {
         // Four independently drawn name lists.
         return kParser.parseRemovePluginsData({g.names(), g.names(), g.names(), g.names()}) !=
                nullptr;
       }},
  };
}

TEST(RandomizedParsing, EveryMemberBuildsARequestOrThrowsItsException) {
  // QOR_TEST_SEED repeats a run that failed.
  char const* given = std::getenv("QOR_TEST_SEED");
  // Without QOR_TEST_SEED each run takes a new seed from std::random_device. A value that
  // std::stoull cannot read throws before any round, outside the try below.
  const std::uint64_t seed = given ? std::stoull(given) : std::random_device{}();
  // Every failure reported in this scope carries the seed, which is the value QOR_TEST_SEED needs
  // to repeat the run.
  SCOPED_TRACE("seed " + std::to_string(seed));
  Generator generator(seed);
  auto const calls = members();
  // Stops the test at once if a member was added or dropped without updating this count.
  ASSERT_EQ(calls.size(), 54u);
  for (auto const& [member, call] : calls) {
    // Members run in list order, 40 rounds each, all on the same generator.
    for (int round = 0; round < kRoundsPerMember; ++round) {
      // Reset every round, because only duplicateData sets it and only ever to true.
      bool castMayFail = false;
      try {
        // A call that returns normally must hand out a non-null request.
        EXPECT_TRUE(call(generator, castMayFail)) << member;
      } catch (error_handling::TessivException const& error) {
        // Only these two status codes count as an expected refusal.
        EXPECT_TRUE(error.statusCode() == error_handling::INVALID_ARGUMENT ||
                    error.statusCode() == error_handling::INTERNAL_ERROR)
            << member << ": " << error.what();
      } catch (std::bad_cast const& error) {
        // A failed checked cast passes only when duplicateData changed the type tag this round.
        EXPECT_TRUE(castMayFail) << member << ": " << error.what();
      } catch (std::exception const& error) {
        // Handlers are tried in order, so std::bad_cast, itself a std::exception, is caught above.
        // Any other standard exception fails the test and reports its dynamic type name.
        ADD_FAILURE() << member << " threw " << typeid(error).name() << ": " << error.what();
      }
    }
  }
}

}  // namespace randomized_parser_test
}  // namespace qor::tessiv::api
