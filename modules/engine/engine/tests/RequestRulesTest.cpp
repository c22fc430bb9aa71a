/*
 * Checks the rules that request classes apply to their inputs. It covers which calls are refused
 * and with which exception and text, what count-mode constructors switch off, when an optional
 * field counts as present, and which addition wins when a key repeats. It also covers how
 * either-or constructors leave the other input empty and how copies of the duplicate-search
 * requests share their input containers. Tables of callables (Refusal, OptionalField, SharedInput)
 * let one loop apply the same checks to many request kinds. Typed suites run shared rules over
 * every request class that offers them.
 */
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "qor/tessiv/engine/AnnotationTerm.hpp"
#include "qor/tessiv/engine/messages/MessageTexts.hpp"
#include "qor/tessiv/engine/messages/requests/AddAnnotationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/CompleteImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/DeregisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FilterDuplicateImagesByFileHashesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/FindDuplicateImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsByCustomIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetAnnotationsWithConfidencesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesByTextDescriptionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesWithSpecialStatusRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRecommendedTagsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsIdsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetRegionsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarFacesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/PerformAutoCullingRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/RemoveAnnotationRelationsRequest.hpp"
#include "qor/tessiv/engine/messages/requests/UpdateImagesRequest.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine::messages {
namespace {

// Builds an example list from URIs, registered images first; with both vectors empty nothing is
// added, so the list stays untouched.
ExampleImageList examples(std::vector<std::string> const& registered,
                          std::vector<std::string> const& unregistered = {}) {
  ExampleImageList list;
  for (auto const& uri : registered) {
    list.addRegisteredImage(RegisteredImage(uri));
  }
  for (auto const& uri : unregistered) {
    list.addUnregisteredImage(UnregisteredImage(uri));
  }
  return list;
}

// Pins each constant to its literal wording, so a change to a text fails here as well as in the
// refusal cases below, which repeat the same literals.
TEST(MessageTexts, AreTheTextsCallersCompare) {
  EXPECT_EQ(texts::kTaggerModeInFullUpdate,
            "set TaggerUpdateAnnotationsMode is not allowed in full update");
  EXPECT_EQ(texts::kImagesCountModeOff, "GetImagesRequest: getCount=false not implemented");
  EXPECT_EQ(texts::kSimilarImagesCountModeOff,
            "GetSimilarImagesRequest: getCount=false not allowed");
}

// What a refused construction or setter call must raise.
struct Refusal {
  std::string what;
  std::function<void()> call;
  bool isTessivException;  // else std::invalid_argument
  std::string text;
};

// The first two cases show that the annotations mode is refused whenever no tagger types were
// requested: either setPlugins was never called, or it was called with feature types only.
TEST(RequestRules, RefusedInputsRaiseTheirTexts) {
  const std::vector<Refusal> cases = {
      {"annotations mode on a new update (no tagger types)",
       [] {
         UpdateImagesRequest request({RegisteredImage("file:///a.jpg")});
         request.setTaggerUpdateAnnotationsMode(TaggerUpdateAnnotationsMode::KEEP_ALL_BUT_EXCLUDED,
                                                {"SceneContentTagger"});
       },
       true, "set TaggerUpdateAnnotationsMode is not allowed in full update"},
      {"annotations mode after setPlugins with feature types only",
       [] {
         UpdateImagesRequest request({});
         request.setPlugins({"SceneEmbeddingExtractor"}, {});
         request.setTaggerUpdateAnnotationsMode(
             TaggerUpdateAnnotationsMode::UPDATE_REQUESTED_TAGGERS, {});
       },
       true, "set TaggerUpdateAnnotationsMode is not allowed in full update"},
      {"GetImagesRequest in count mode without count", [] { GetImagesRequest request(false); },
       false, "GetImagesRequest: getCount=false not implemented"},
      {"GetSimilarImagesRequest from examples in count mode without count",
       [] { GetSimilarImagesRequest request(examples({"file:///a.jpg"}), "Seg", true, false); },
       false, "GetSimilarImagesRequest: getCount=false not allowed"},
      {"GetSimilarImagesRequest from a descriptor in count mode without count",
       [] {
         // The descriptor form of the constructor applies the same count check as the examples
         // form.
         GetSimilarImagesRequest request({0.5f, 0.25f}, "Seg", "Feature", false, false);
       },
       false, "GetSimilarImagesRequest: getCount=false not allowed"},
  };
  for (auto const& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      c.call();
      // Reached only if the call returned; an exception of some other type leaves the loop and
      // fails the test as a whole.
      ADD_FAILURE() << "nothing was raised";
    } catch (error_handling::TessivException const& e) {
      EXPECT_TRUE(c.isTessivException);
      // A refused call reported through TessivException must carry the INVALID_ARGUMENT status
      // along with its text.
      EXPECT_EQ(e.statusCode(), error_handling::INVALID_ARGUMENT);
      EXPECT_EQ(e.description(), c.text);
    } catch (std::invalid_argument const& e) {
      EXPECT_FALSE(c.isTessivException);
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
}

// Shows the check happens before anything is stored: after the refused call, the mode and the
// excluded set are still the ones from the accepted call.
TEST(RequestRules, RefusedAnnotationsModeKeepsThePreviousMode) {
  UpdateImagesRequest request({RegisteredImage("file:///a.jpg")});
  request.setPlugins({}, {"SceneContentTagger"});
  // Accepted because the previous setPlugins named a tagger type.
  request.setTaggerUpdateAnnotationsMode(TaggerUpdateAnnotationsMode::KEEP_ALL_BUT_EXCLUDED,
                                         {"PortraitTagger"});
  EXPECT_EQ(request.taggerUpdateAnnotationsMode(),
            TaggerUpdateAnnotationsMode::KEEP_ALL_BUT_EXCLUDED);

  // Replacing the plugins with feature types only is what makes the next call refused; it does not
  // reset the mode already set.
  request.setPlugins({"SceneEmbeddingExtractor"}, {});
  EXPECT_THROW(request.setTaggerUpdateAnnotationsMode(
                   TaggerUpdateAnnotationsMode::UPDATE_REQUESTED_TAGGERS, {"BrightnessTagger"}),
               error_handling::TessivException);
  EXPECT_EQ(request.taggerUpdateAnnotationsMode(),
            TaggerUpdateAnnotationsMode::KEEP_ALL_BUT_EXCLUDED);
  EXPECT_EQ(request.taggerUpdateAnnotationsModeExcludedTaggerTypes(),
            std::set<std::string>{"PortraitTagger"});
}

// Count mode answers with a number, so nothing about listing photos may
// remain switched on.
TEST(RequestRules, CountModeConstructorsSwitchListingOff) {
  // Count mode answers a number, so quantity is 0 and every listing flag is off, while useReSort
  // stays on.
  const GetImagesRequest images(true);
  EXPECT_TRUE(images.getCount());
  EXPECT_EQ(images.quantity(), 0u);
  EXPECT_FALSE(images.getThumbnail() || images.getCustomId() || images.randomize() ||
               images.invertSortOrder());
  EXPECT_TRUE(images.useReSort());

  // The same two constructors that refused getCount=false above accept it when it is true.
  const GetSimilarImagesRequest fromExamples(examples({"file:///a.jpg"}), "Seg", true, true);
  const GetSimilarImagesRequest fromDescriptor({0.5f}, "Seg", "Feature", false, true);
  for (auto const* request : {&fromExamples, &fromDescriptor}) {
    EXPECT_TRUE(request->getCount());
    EXPECT_EQ(request->limit(), 0u);
    EXPECT_FALSE(request->getThumbnail() || request->getCustomId());
  }
  // The examples form sets no feature types, while the descriptor form takes its own type as the
  // only one.
  EXPECT_FALSE(fromExamples.hasFeatureTypes());
  EXPECT_EQ(fromDescriptor.featureTypes(), std::vector<std::string>{"Feature"});
  EXPECT_TRUE(fromDescriptor.positiveExampleImages().empty());
}

TEST(RequestRules, DescriptorSearchTakesItsFeatureTypeAsTheOnlyOne) {
  // This overload takes a limit and is not the count-mode one, so getCount stays false here.
  const GetSimilarImagesRequest fromDescriptor({0.5f}, "Seg", "Feature", 10, true, false, true);
  EXPECT_EQ(fromDescriptor.featureTypes(), std::vector<std::string>{"Feature"});
  EXPECT_FALSE(fromDescriptor.getCount());

  const GetSimilarImagesRequest fromExamples(examples({"file:///a.jpg"}), "Seg", 10, true, false,
                                             true);
  EXPECT_FALSE(fromExamples.hasFeatureTypes());
  // The examples form carries no positive feature data, since its input is images, not
  // descriptors.
  EXPECT_TRUE(fromExamples.positiveExampleFeatureData().empty());
}

// One optional field of some request: how to set it (empty or not), read it
// and ask for it.
struct OptionalField {
  std::string what;
  std::function<void(bool nonEmpty)> set;
  std::function<void()> read;
  std::function<bool()> has;
};

// One request of each kind with optional fields, fresh for every case.
struct FreshRequests {
  // Every member starts with its optional fields unset; a new FreshRequests per case keeps one
  // case's setters from leaking into the next.
  GetImagesRequest images{10, false, false, false};
  GetImagesByTextDescriptionRequest text{"dog", "Feature", 10, 0.5f, false, false};
  GetSimilarImagesRequest similar{examples({"file:///a.jpg"}), "Seg", 10, false, false, false};
  GetAnnotationsByCustomIdsRequest byCustomIds{{1, 2}};
  GetAnnotationsWithConfidencesRequest withConfidences{{RegisteredImage("file:///a.jpg")}};
  GetRegionsRequest regions{std::vector<RegisteredImage>{}};
  GetImagesWithSpecialStatusRequest special{ImagesSpecialStatus::NOT_ANNOTATED};
  FindDuplicateImagesRequest duplicates{false};
  GetRecommendedTagsRequest recommended{examples({"file:///a.jpg"}),
                                        RecommendedTagsMode::CALCULATE};

  // The returned callables capture this, so they act on this object's members and are valid only
  // while it lives.
  std::vector<OptionalField> fields();
};

std::vector<OptionalField> FreshRequests::fields() {
  // One element or none: the empty result is the input that must make has() false again after a
  // non-empty one.
  auto ids = [](bool nonEmpty) {
    return nonEmpty ? std::deque<unsigned long long>{7} : std::deque<unsigned long long>{};
  };
  auto names = [](bool nonEmpty) {
    return nonEmpty ? std::vector<std::string>{"x"} : std::vector<std::string>{};
  };
  return {
      {"GetImagesRequest search images", [this, ids](bool n) { images.setSearchImages(ids(n)); },
       [this] { images.searchImages(); }, [this] { return images.hasSearchImages(); }},
      {"GetImagesByTextDescriptionRequest search images",
       [this, ids](bool n) { text.setSearchImages(ids(n)); }, [this] { text.searchImages(); },
       [this] { return text.hasSearchImages(); }},
      {"GetSimilarImagesRequest search images",
       [this, ids](bool n) { similar.setSearchImages(ids(n)); }, [this] { similar.searchImages(); },
       [this] { return similar.hasSearchImages(); }},
      {"GetSimilarImagesRequest feature types",
       [this, names](bool n) { similar.setFeatureTypes(names(n)); },
       [this] { similar.featureTypes(); }, [this] { return similar.hasFeatureTypes(); }},
      {"GetSimilarImagesRequest distance limits",
       [this](bool n) {
         // One distance limit or an empty map.
         similar.setDistanceLimits(n ? GetSimilarImagesRequest::DistanceLimits{{"f", 1.0f}}
                                     : GetSimilarImagesRequest::DistanceLimits{});
       },
       [this] { similar.distanceLimits(); }, [this] { return similar.hasDistanceLimits(); }},
      {"GetSimilarImagesRequest negative examples",
       [this](bool n) {
         // Adding replaces the whole negative list (see the test below), so an empty
         // ExampleImageList clears it.
         similar.addNegativeExampleImages(n ? examples({}, {"file:///n.jpg"}) : ExampleImageList());
       },
       [this] { similar.negativeExampleImages(); },
       [this] { return similar.hasNegativeExampleImages(); }},
      {"GetAnnotationsByCustomIdsRequest tagger types",
       [this, names](bool n) { byCustomIds.setTaggerTypes(names(n)); },
       [this] { byCustomIds.taggerTypes(); }, [this] { return byCustomIds.hasTaggerTypes(); }},
      {"GetAnnotationsWithConfidencesRequest tagger types",
       [this, names](bool n) { withConfidences.setTaggerTypes(names(n)); },
       [this] { withConfidences.taggerTypes(); },
       [this] { return withConfidences.hasTaggerTypes(); }},
      {"GetRegionsRequest annotations", [this, names](bool n) { regions.setAnnotations(names(n)); },
       [this] { regions.annotations(); }, [this] { return regions.hasAnnotations(); }},
      {"GetRegionsRequest segmenter types",
       [this, names](bool n) { regions.setSegmenterTypes(names(n)); },
       [this] { regions.segmenterTypes(); }, [this] { return regions.hasSegmenterTypes(); }},
      {"GetRegionsRequest region types",
       [this](bool n) {
         // One region type or an empty set.
         regions.setRegionTypes(
             n ? GetRegionsRequest::RegionTypes{algorithms::segmentation::FACE_REGION_0}
               : GetRegionsRequest::RegionTypes{});
       },
       [this] { regions.regionTypes(); }, [this] { return regions.hasRegionTypes(); }},
      {"GetImagesWithSpecialStatusRequest restriction",
       [this](bool n) {
         // One restriction id or an empty vector.
         special.setRestrictionCustomIds(n ? std::vector<unsigned long long>{3}
                                           : std::vector<unsigned long long>{});
       },
       [this] { special.restrictionCustomIds(); },
       [this] { return special.hasRestrictionCustomIds(); }},
      {"FindDuplicateImagesRequest search images",
       [this, ids](bool n) { duplicates.setSearchImages(ids(n)); },
       [this] { duplicates.searchImages(); }, [this] { return duplicates.hasSearchImages(); }},
      {"FindDuplicateImagesRequest timestamps",
       [this](bool n) {
         // One timestamp entry keyed by id 7, or an empty map.
         duplicates.setTimestamps(n ? FindDuplicateImagesRequest::Timestamps{{7, 1600000000L}}
                                    : FindDuplicateImagesRequest::Timestamps{});
       },
       [this] { duplicates.timestamps(); }, [this] { return duplicates.hasTimestamps(); }},
      {"GetRecommendedTagsRequest tagger types",
       [this, names](bool n) { recommended.setTaggerTypes(names(n)); },
       [this] { recommended.taggerTypes(); }, [this] { return recommended.hasTaggerTypes(); }},
  };
}

// An absent field and a present but empty one are alike: neither counts;
// reading an absent field never makes it count.
TEST(RequestRules, OptionalFieldsCountOnlyWhenNotEmpty) {
  // The temporary only supplies the number of fields; its callables are never invoked.
  const std::size_t count = FreshRequests().fields().size();
  for (std::size_t i = 0; i < count; ++i) {
    // Rebuilt for each field so the i-th field is tested on untouched requests.
    FreshRequests fresh;
    // Copied out of the returned vector; its lambdas still point into fresh, which outlives them
    // here.
    OptionalField const field = fresh.fields()[i];
    SCOPED_TRACE(field.what);
    EXPECT_FALSE(field.has()) << "new request";
    // Reading must not make a field count, even if it sets up storage; compare the preview-size
    // test below, where reading does.
    field.read();
    EXPECT_FALSE(field.has()) << "after reading";
    field.set(true);
    EXPECT_TRUE(field.has()) << "after setting a non-empty value";
    field.set(false);
    // A present but empty value counts the same as an absent one.
    EXPECT_FALSE(field.has()) << "after setting an empty value";
  }
}

TEST(RequestRules, AddDistanceLimitKeepsTheFirstLimitPerFeature) {
  GetSimilarImagesRequest request(examples({"file:///a.jpg"}), "Seg", 10, false, false, false);
  request.addDistanceLimit("SceneEmbeddingExtractor", 1.0f);
  // The second limit for the same feature is ignored, so SceneEmbeddingExtractor keeps 1.0.
  request.addDistanceLimit("SceneEmbeddingExtractor", 2.0f);
  request.addDistanceLimit("ColorHistogramExtractor", 3.0f);
  EXPECT_EQ(request.distanceLimits(),
            (std::map<std::string, float>{{"SceneEmbeddingExtractor", 1.0f},
                                          {"ColorHistogramExtractor", 3.0f}}));

  // setDistanceLimits replaces the whole map, dropping both earlier entries.
  request.setDistanceLimits({{"FaceIdentityExtractor", 0.5f}});
  EXPECT_EQ(request.distanceLimits(),
            (std::map<std::string, float>{{"FaceIdentityExtractor", 0.5f}}));
}

TEST(RequestRules, AddNegativeExampleImagesKeepsOnlyTheLastList) {
  GetSimilarImagesRequest request(examples({"file:///a.jpg"}), "Seg", 10, false, false, false);
  request.addNegativeExampleImages(examples({"file:///n1.jpg", "file:///n2.jpg"}));
  // The second add replaces the first list, so n1 and n2 are gone and only the unregistered n3
  // remains.
  request.addNegativeExampleImages(examples({}, {"file:///n3.jpg"}));

  ExampleImageList const& negatives = request.negativeExampleImages();
  EXPECT_TRUE(negatives.registeredImages().empty());
  ASSERT_EQ(negatives.unregisteredImages().size(), 1u);
  EXPECT_EQ(negatives.unregisteredImages()[0].fileUri(), "file:///n3.jpg");
}

// A typed fixture with no body; it exists so one test can run on each of the three request classes
// listed below.
template <class RequestT>
class ImageAliases : public ::testing::Test {};

using AliasedRequests =
    ::testing::Types<RegisterImagesRequest, CompleteImagesRequest, UpdateImagesRequest>;
TYPED_TEST_SUITE(ImageAliases, AliasedRequests);

TYPED_TEST(ImageAliases, FirstAliasPerFileUriWins) {
  // Built from an empty image list; storing the original is expected to be on by default.
  TypeParam request({});
  EXPECT_TRUE(request.storeOriginal());
  request.setImageAlias("file:///a.dng", ImageAlias("file:///a-preview.jpg"));
  // A second alias for the same URI is ignored, so a.dng keeps the preview alias.
  request.setImageAlias("file:///a.dng", ImageAlias("file:///a-other.jpg"));
  request.setImageAlias("file:///b.dng", ImageAlias("file:///b-preview.jpg"));
  ASSERT_EQ(request.getImageAliases().size(), 2u);
  EXPECT_EQ(request.getImageAliases().at("file:///a.dng").fileUri(), "file:///a-preview.jpg");
}

template <class RequestT>
class RegionFilters : public ::testing::Test {};

using RegionRequests = ::testing::Types<GetRegionsRequest, GetRegionsIdsRequest>;
TYPED_TEST_SUITE(RegionFilters, RegionRequests);

// Each adder creates its filter on first use and appends to it, for both region request classes.
TYPED_TEST(RegionFilters, AddersCreateTheFilterAndAppend) {
  TypeParam request(std::vector<RegisteredImage>{RegisteredImage("file:///a.jpg")});
  request.addSegmenterTypes("FaceRegionSegmenter");
  request.addSegmenterTypes("WholeImageSegmenter");
  request.addAnnotation("dog");
  request.addRegionType(algorithms::segmentation::FACE_REGION_1);
  EXPECT_EQ(request.segmenterTypes(),
            (std::vector<std::string>{"FaceRegionSegmenter", "WholeImageSegmenter"}));
  EXPECT_EQ(request.annotations(), std::vector<std::string>{"dog"});
  EXPECT_EQ(request.regionTypes(),
            typename TypeParam::RegionTypes{algorithms::segmentation::FACE_REGION_1});

  // Setting an empty list makes the filter absent, and the next add starts a new list holding only
  // "cat".
  request.setAnnotations({});
  EXPECT_FALSE(request.hasAnnotations());
  request.addAnnotation("cat");
  EXPECT_EQ(request.annotations(), std::vector<std::string>{"cat"});
}

TEST(RequestRules, MinimumPreviewSizeCountsAsSetOnceRead) {
  GetRecommendedTagsRequest request(examples({"file:///a.jpg"}), RecommendedTagsMode::CALCULATE);
  EXPECT_FALSE(request.hasMinimumPreviewSquarePixel());
  // Unlike the optional fields above, one read of the size returns 0 and makes the field count as
  // set from then on.
  EXPECT_EQ(request.minimumPreviewSquarePixel(), 0u);
  EXPECT_TRUE(request.hasMinimumPreviewSquarePixel());

  GetRecommendedTagsRequest set(examples({"file:///a.jpg"}), RecommendedTagsMode::READ);
  set.setMinimumPreviewSquarePixel(250000);
  EXPECT_TRUE(set.hasMinimumPreviewSquarePixel());
  EXPECT_EQ(set.minimumPreviewSquarePixel(), 250000u);
}

TEST(RequestRules, RestrictionIdsKeepRepeats) {
  // Built from one unregistered image with no regions, so the registered inputs all stay absent.
  GetSimilarFacesRequest request(10, 0.5f, SimilarFacesConjunction::OR, false, false,
                                 std::vector<UnregisteredImage>{UnregisteredImage("file:///f.jpg")},
                                 GetSimilarFacesRequest::UnregisteredImageRegions{}, false,
                                 "FaceRegionSegmenter", "FaceIdentityExtractor");
  request.addRestrictionCustomId(4);
  // Repeats are kept, with no removal of duplicates, giving {4, 4}.
  request.addRestrictionCustomId(4);
  EXPECT_EQ(request.restrictionCustomIds(), (std::deque<unsigned long long>{4, 4}));
  EXPECT_TRUE(request.hasUnregisteredImages());
  EXPECT_FALSE(request.hasRegisteredImages() || request.hasRegisteredImageRegions() ||
               request.hasRegisteredImageUnregisteredRegions());
}

// The constructors that take either photos or something else leave the other
// input empty.
TEST(RequestRules, EitherOrConstructorsLeaveTheOtherInputEmpty) {
  const RegisteredImage photo("file:///a.jpg");
  // The folder form leaves the photo list empty, and the photo form leaves the folder list empty.
  const DeregisterImagesRequest byFolder(std::vector<Directory>{{"file:///photos/", true}});
  EXPECT_TRUE(byFolder.registeredImages().empty());
  const DeregisterImagesRequest byPhoto(std::vector<RegisteredImage>{photo});
  EXPECT_TRUE(byPhoto.directoriesToDeregister().empty());

  // The region form takes no segmenter type, so that field stays empty; the photo form names its
  // segmenter explicitly.
  const AddAnnotationsRequest byRegion({{photo, 12}}, {{"dog", "CustomTagger"}});
  EXPECT_TRUE(byRegion.registeredImages().empty());
  EXPECT_TRUE(byRegion.segmenterType().empty());
  const AddAnnotationsRequest byPhotoAdd({photo}, {{"dog", "CustomTagger"}}, "WholeImageSegmenter");
  EXPECT_TRUE(byPhotoAdd.registeredImageRegions().empty());

  const RemoveAnnotationRelationsRequest removeByRegion({{photo, 12}}, {"dog"}, {"CustomTagger"});
  EXPECT_TRUE(removeByRegion.registeredImages().empty());
  const RemoveAnnotationRelationsRequest removeByPhoto({photo}, {"dog"}, {"CustomTagger"});
  EXPECT_TRUE(removeByPhoto.registeredImageRegions().empty());
}

TEST(RequestRules, CullingNumberAndPercentageAreIndependent) {
  // Setting the percentage does not count as setting the number, whose getter still reads 1;
  // setting the number afterwards leaves the percentage at 0.5.
  PerformAutoCullingRequest request({}, {}, {}, {}, false, true);
  request.setPercentageOfImagesPerScene(0.5f);
  EXPECT_TRUE(request.hasPercentageOfImagesPerScene());
  EXPECT_FALSE(request.hasNumImagesPerScene());
  EXPECT_EQ(request.numImagesPerScene(), 1u);
  request.setNumImagesPerScene(3);
  EXPECT_TRUE(request.hasNumImagesPerScene() && request.hasPercentageOfImagesPerScene());
  EXPECT_EQ(request.percentageOfImagesPerScene(), 0.5f);
}

// One shared input of the duplicate search: how to fill it with n entries,
// where its container lives and how many entries it holds.
struct SharedInput {
  std::string what;
  std::function<void(FindDuplicateImagesRequest&, std::size_t n)> set;
  std::function<void const*(FindDuplicateImagesRequest const&)> container;
  std::function<std::size_t(FindDuplicateImagesRequest const&)> size;
};

// Each input is filled with n entries numbered 1 to n. The container callable returns an address,
// so the tests compare identity rather than content.
std::vector<SharedInput> sharedInputs() {
  auto ids = [](std::size_t n) {
    std::deque<unsigned long long> result;
    for (std::size_t i = 0; i < n; ++i) {
      result.push_back(i + 1);
    }
    return result;
  };
  return {
      {"search images", [ids](auto& r, std::size_t n) { r.setSearchImages(ids(n)); },
       [](auto const& r) -> void const* { return &r.searchImages(); },
       [](auto const& r) { return r.searchImages().size(); }},
      {"source images", [ids](auto& r, std::size_t n) { r.setSourceImages(ids(n)); },
       [](auto const& r) -> void const* { return &r.sourceImages(); },
       [](auto const& r) { return r.sourceImages().size(); }},
      {"destination images", [ids](auto& r, std::size_t n) { r.setDestinationImages(ids(n)); },
       [](auto const& r) -> void const* { return &r.destinationImages(); },
       [](auto const& r) { return r.destinationImages().size(); }},
      {"thumbnails for SSIM",
       [](auto& r, std::size_t n) {
         FindDuplicateImagesRequest::Thumbnails thumbnails;
         for (std::size_t i = 0; i < n; ++i) {
           // The thumbnail content is a placeholder that these checks never read; only the entry
           // count matters.
           thumbnails.emplace(i + 1, std::string(4, '\xff'));
         }
         r.setThumbnailsForSsim(std::move(thumbnails));
       },
       [](auto const& r) -> void const* { return &r.thumbnailsForSsim(); },
       [](auto const& r) { return r.thumbnailsForSsim().size(); }},
      {"timestamps",
       [](auto& r, std::size_t n) {
         FindDuplicateImagesRequest::Timestamps timestamps;
         for (std::size_t i = 0; i < n; ++i) {
           timestamps.emplace(i + 1, 1600000000L + static_cast<long>(i));
         }
         r.setTimestamps(std::move(timestamps));
       },
       [](auto const& r) -> void const* { return &r.timestamps(); },
       [](auto const& r) { return r.timestamps().size(); }},
      {"clusters",
       [](auto& r, std::size_t n) {
         // n clusters, each holding the same single result.
         r.setClusters(FindDuplicateImagesRequest::Clusters(
             n, {DuplicateImageResult(RegisteredImage(5ULL), 0.1, true, false)}));
       },
       [](auto const& r) -> void const* { return &r.clusters(); },
       [](auto const& r) { return r.clusters().size(); }},
  };
}

// A copy handed to an asynchronous task reads the inputs of the request it
// was copied from, without duplicating them.
TEST(RequestRules, DuplicateSearchCopySharesItsInputs) {
  for (auto const& input : sharedInputs()) {
    SCOPED_TRACE(input.what);
    // The true argument makes the request asynchronous, as the settings test below checks through
    // asynchronous().
    FindDuplicateImagesRequest request(true);
    input.set(request, 2);
    // Copied after the input exists, so both requests must report one container address.
    const FindDuplicateImagesRequest copy(request);
    EXPECT_EQ(input.container(copy), input.container(request));
    EXPECT_EQ(input.size(copy), 2u);

    // Refilling the source with three entries must show through the copy, so the setter changes
    // the shared container and does not give the source a new one.
    input.set(request, 3);
    EXPECT_EQ(input.size(copy), 3u) << "a later setter on the source is seen by the copy";
  }
}

TEST(RequestRules, DuplicateSearchCopyOfAnAbsentInputGetsItsOwn) {
  for (auto const& input : sharedInputs()) {
    SCOPED_TRACE(input.what);
    FindDuplicateImagesRequest request(true);
    // Copied before the input exists, so there is nothing to share yet.
    const FindDuplicateImagesRequest copy(request);
    input.container(copy);  // creates the copy's own empty container
    input.set(request, 2);
    // The copy's own container stays empty while the source gets two entries, and their addresses
    // differ.
    EXPECT_EQ(input.size(copy), 0u);
    EXPECT_NE(input.container(copy), input.container(request));
  }
}

// Plain settings are copied by value: changing the feature type and thread count on the source
// after copying leaves the copy's values as they were.
TEST(RequestRules, DuplicateSearchCopyCopiesItsSettings) {
  FindDuplicateImagesRequest request(true);
  request.setBitcodeFeatureType("LevelHashMapper");
  request.setDescriptorFeatureType("SceneEmbeddingExtractor");
  request.setDescriptorDistanceLimit(0.25f);
  request.setSsimDistanceLimit(0.1f);
  request.setBitcodeDistanceLimit(12);
  request.setFindDuplicatesMethod(FindDuplicatesMethod::REFINE_CLUSTERS);
  request.setNumberOfBitsToUse(256);
  request.setNumThreads(4);
  const FindDuplicateImagesRequest copy(request);
  request.setDescriptorFeatureType("ColorHistogramExtractor");
  request.setNumThreads(1);

  EXPECT_TRUE(copy.asynchronous());
  EXPECT_EQ(copy.bitcodeFeatureType(), "LevelHashMapper");
  EXPECT_EQ(copy.descriptorFeatureType(), "SceneEmbeddingExtractor");
  EXPECT_EQ(copy.descriptorDistanceLimit(), 0.25f);
  EXPECT_EQ(copy.ssimDistanceLimit(), 0.1f);
  EXPECT_EQ(copy.bitcodeDistanceLimit(), 12u);
  EXPECT_EQ(copy.findDuplicatesMethod(), FindDuplicatesMethod::REFINE_CLUSTERS);
  EXPECT_EQ(copy.numberOfBitsToUse(), 256u);
  EXPECT_EQ(copy.numThreads(), 4u);
}

TEST(RequestRules, FileHashFilterCopySharesItsClusters) {
  FilterDuplicateImagesByFileHashesRequest request(true);
  request.setClusters({{DuplicateImageResult(RegisteredImage(5ULL), 0.0, true, true)}});
  const FilterDuplicateImagesByFileHashesRequest copy(request);
  // Both requests expose the same clusters container.
  EXPECT_EQ(&copy.clusters(), &request.clusters());
  // Emptying the source's clusters through the shared container makes the copy report no clusters
  // too, since an empty container counts as absent.
  request.setClusters({});
  EXPECT_FALSE(copy.hasClusters());
}

}  // namespace
}  // namespace qor::tessiv::engine::messages
