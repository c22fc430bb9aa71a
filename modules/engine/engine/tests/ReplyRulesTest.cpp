/*
 * Checks the accumulation rules of several reply classes. For ImagesReply it shows which addition
 * wins when a key repeats, and that reading a section creates it without counting as content. It
 * also shows which result form a face search reply reports, that the clustering reply keeps its
 * two cluster kinds apart, and that appending replies keep insertion order. The helpers ranking
 * and uris turn (URI, value) pairs into result lists and back, so the expectations can be written
 * as plain strings.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "qor/tessiv/engine/messages/replies/DescriptorsReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImageClusteringReply.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesReply.hpp"
#include "qor/tessiv/engine/messages/replies/RecommendedTagsReply.hpp"
#include "qor/tessiv/engine/messages/replies/SimilarFacesImagesReply.hpp"

namespace qor::tessiv::engine::messages {
namespace {

// Each pair becomes one result holding a RegisteredImage built from the URI, in input order.
ImagesReply::ImageResults ranking(std::vector<std::pair<std::string, double>> const& entries) {
  ImagesReply::ImageResults results;
  for (auto const& [uri, value] : entries) {
    results.emplace_back(RegisteredImage(uri), value);
  }
  return results;
}

// Extracts the file URIs of the results in their stored order.
std::vector<std::string> uris(ImagesReply::ImageResults const& results) {
  std::vector<std::string> result;
  for (auto const& entry : results) {
    result.push_back(entry.registeredImage().fileUri());
  }
  return result;
}

TEST(ImagesReplyRules, FirstListPerFeatureTypeWinsAndListsAreOrderedByName) {
  ImagesReply reply(ranking({{"file:///a.jpg", 0.1}}));
  // The main ranking given to the constructor does not count as a feature-specific list.
  EXPECT_FALSE(reply.hasSpecificFeatureList());
  reply.addSpecificFeatureList("SceneEmbeddingExtractor", ranking({{"file:///first.jpg", 0.2}}));
  reply.addSpecificFeatureList("SceneEmbeddingExtractor", ranking({{"file:///second.jpg", 0.3}}));
  reply.addSpecificFeatureList("ColorHistogramExtractor", ranking({{"file:///c.jpg", 0.4}}));

  ASSERT_TRUE(reply.hasSpecificFeatureList());
  auto const& lists = reply.specificFeatureLists();
  ASSERT_EQ(lists.size(), 2u);
  // The lists are keyed by feature name in sorted order, so the one added last comes first.
  EXPECT_EQ(lists.begin()->first, "ColorHistogramExtractor");
  EXPECT_EQ(uris(lists.at("SceneEmbeddingExtractor")),
            std::vector<std::string>{"file:///first.jpg"});
}

TEST(ImagesReplyRules, FirstCustomIdPerFileUriWins) {
  ImagesReply reply({});
  reply.addCustomId({"file:///a.jpg", 1});
  // A second id for the same URI is ignored: a.jpg keeps 1, not 2.
  reply.addCustomId({"file:///a.jpg", 2});
  reply.addCustomId({"file:///b.jpg", 3});
  EXPECT_EQ(reply.customIds(),
            (ImagesReply::CustomIds{{"file:///a.jpg", 1}, {"file:///b.jpg", 3}}));
}

TEST(ImagesReplyRules, ThumbnailsAreAppendedInOrder) {
  ImagesReply reply({});
  Thumbnail const first("file:///a.jpg", {1, 2});
  Thumbnail const second("file:///b.jpg", {3});
  reply.addThumbnail(first);
  reply.addThumbnail(second);
  ASSERT_EQ(reply.thumbnails().size(), 2u);
  EXPECT_EQ(reply.thumbnails()[0].fileUri(), "file:///a.jpg");
  EXPECT_EQ(reply.thumbnails()[1].thumbnailData(), std::vector<unsigned char>{3});
}

// Reading a section creates it empty, which does not count as content; the
// next addition fills it, and what a reader was handed sees the addition.
TEST(ImagesReplyRules, ReadingASectionCreatesItWithoutContent) {
  ImagesReply reply({});
  // The references are taken before any addition and must keep seeing the same containers, which
  // the size checks at the end confirm.
  auto const& thumbnails = reply.thumbnails();
  auto const& customIds = reply.customIds();
  auto const& lists = reply.specificFeatureLists();
  EXPECT_FALSE(reply.hasThumbnail() || reply.hasCustomIds() || reply.hasSpecificFeatureList());

  reply.addThumbnail(Thumbnail("file:///a.jpg", {1}));
  reply.addCustomId({"file:///a.jpg", 7});
  reply.addSpecificFeatureList("SceneEmbeddingExtractor", ranking({{"file:///a.jpg", 0.5}}));
  EXPECT_TRUE(reply.hasThumbnail() && reply.hasCustomIds() && reply.hasSpecificFeatureList());
  EXPECT_EQ(thumbnails.size(), 1u);
  EXPECT_EQ(customIds.size(), 1u);
  EXPECT_EQ(lists.size(), 1u);
}

TEST(ReplyRules, FaceSearchReportsWhichFormItCarries) {
  const SimilarFacesImagesReply overall(SimilarFacesImagesReply::Results{});
  // The overall form counts as present from construction, empty list included, unlike the lazily
  // created sections of ImagesReply.
  EXPECT_TRUE(overall.hasOverallResultList()) << "also for an empty list";

  SimilarFacesImagesReply::RegisteredImageResultLists perFace;
  perFace[{RegisteredImage(4ULL), 9}].emplace_back(RegisteredImage(5ULL),
                                                   std::vector<unsigned long long>{11}, 0.2);
  // Built from per-face lists with empty thumbnail and id inputs, so neither counts until a setter
  // fills it.
  SimilarFacesImagesReply perExample(perFace, {}, {});
  EXPECT_FALSE(perExample.hasOverallResultList());
  EXPECT_FALSE(perExample.hasThumbnail() || perExample.hasCustomIds());

  std::vector<Thumbnail> thumbnails{Thumbnail("file:///a.jpg", {1})};
  perExample.setThumbnails(std::move(thumbnails));
  EXPECT_TRUE(perExample.hasThumbnail());
}

TEST(ReplyRules, ClusteringReplyKeepsTheKindsApart) {
  // One cluster holding one URI entry; the custom-id kind starts empty.
  ImageClusteringReply reply(ImageClusteringReply::ClustersFileUri{{{"file:///a.jpg", 3}}});
  EXPECT_TRUE(reply.clustersCustomId().empty());
  // One cluster with two members; setting this kind leaves the file-URI clusters as they were.
  reply.setClusters(ImageClusteringReply::ClustersCustomId{{{7, 3}, {8, 4}}});
  ASSERT_EQ(reply.clustersCustomId().size(), 1u);
  EXPECT_EQ(reply.clustersCustomId()[0].size(), 2u);
  EXPECT_EQ(reply.clustersFileUri().size(), 1u) << "the other kind is left alone";
}

TEST(ReplyRules, AppendingRepliesKeepTheOrderOfAddition) {
  RecommendedTagsReply tags;
  tags.addRecommendedTags({"file:///b.jpg", {}});
  tags.addRecommendedTags({"file:///a.jpg", {}});
  ASSERT_EQ(tags.recommendedTags().size(), 2u);
  // Entries are kept in order of addition, not sorted by URI, so b.jpg stays first.
  EXPECT_EQ(tags.recommendedTags()[0].fileUri, "file:///b.jpg");

  DescriptorsReply descriptors;
  descriptors.addRegisteredImageExtractorResultAssignment({"file:///b.jpg", "F", {{1, {0.5f}}}});
  descriptors.addRegisteredImageExtractorResultAssignment({"file:///a.jpg", "F", {}});
  // Registered and unregistered assignments go to separate lists, so the unregistered entry does
  // not change the registered count of 2.
  descriptors.addUnregisteredImageExtractorResultAssignment({"file:///u.jpg", "F", {{0, {1.0f}}}});
  ASSERT_EQ(descriptors.registeredImageExtractorResultAssignments().size(), 2u);
  EXPECT_EQ(std::get<0>(descriptors.registeredImageExtractorResultAssignments()[1]),
            "file:///a.jpg");
  EXPECT_EQ(descriptors.unregisteredImageExtractorResultAssignments().size(), 1u);
}

}  // namespace
}  // namespace qor::tessiv::engine::messages
