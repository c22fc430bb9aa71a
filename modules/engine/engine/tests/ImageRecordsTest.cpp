/*
 * Checks the value rules of the image records. It covers how ImageBase orders a mix of ids and
 * URIs, how names are formed, and that setters keep only the last value. It also covers how
 * UnregisteredImage shares its byte vector between copies, when ExampleImageList reports its two
 * lists, and how RegisteredAnnotatedImage collects labels per region. Most tests are tables of
 * cases run through one loop of assertions. The ordering test checks the strict weak ordering
 * rules over every pair and triple of a fixed value set, then uses the same values as set keys.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/tessiv/engine/ExampleImageList.hpp"
#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/engine/RegisteredAnnotatedImage.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"

namespace qor::tessiv::engine {
namespace {

// Gives the image its id after construction instead of through the constructor, so the order cases
// can show that an id added later compares the same as one given at once.
RegisteredImage withId(std::string const& uri, unsigned long long id) {
  RegisteredImage image(uri);
  image.setCustomId(id);
  return image;
}

// Both directions are stored, so an equivalent pair has both flags false and a strict pair has
// exactly one true.
struct OrderCase {
  char const* what;
  ImageBase a;
  ImageBase b;
  bool aBeforeB;
  bool bBeforeA;
};

TEST(ImageBaseOrder, FollowsTheTable) {
  // The rows spell out the rule: any id sorts before any URI, ids compare as numbers (9 before 10,
  // although "10" sorts before "9" as text), URIs compare byte by byte as unsigned values with a
  // proper prefix first, and the has-file-URI flag takes no part.
  const std::vector<OrderCase> cases = {
      {"id before any file URI", ImageBase(7ULL), ImageBase("file:///a.jpg"), true, false},
      {"id added later compares as its number", withId("file:///x.jpg", 5),
       ImageBase("file:///x.jpg"), true, false},
      {"ids numerically, not as text", ImageBase(9ULL), ImageBase(10ULL), true, false},
      {"equal ids, different URIs: equivalent", ImageBase("file:///a.jpg", 3),
       ImageBase("file:///b.jpg", 3), false, false},
      {"two empty URIs: equivalent", ImageBase(""), ImageBase(""), false, false},
      {"URIs byte by byte", ImageBase("file:///a.jpg"), ImageBase("file:///b.jpg"), true, false},
      {"a proper prefix first", ImageBase("file:///a"), ImageBase("file:///a.jpg"), true, false},
      {"bytes compare unsigned", ImageBase("file:///z"), ImageBase("file:///\xC3\xA4"), true,
       false},
      {"has-file-URI plays no part", ImageBase(4ULL), ImageBase("", 4), false, false},
      {"id before an empty URI", ImageBase(10ULL), ImageBase(""), true, false},
      {"id before a URI that begins with a digit", ImageBase(7ULL), ImageBase("5x"), true, false},
  };
  // Checking both a < b and b < a catches an ordering that would call two values each smaller than
  // the other.
  for (auto const& c : cases) {
    EXPECT_EQ(c.a < c.b, c.aBeforeB) << c.what;
    EXPECT_EQ(c.b < c.a, c.bBeforeA) << c.what;
  }
}

// Comparing an id's decimal text with a URI made id 10 < URI "5x" < id 7 <
// id 10: a cycle, which corrupts an ordered set keyed by images.
TEST(ImageBaseOrder, IsAStrictWeakOrderingOverMixedValues) {
  // Nineteen values, with ids at both ends of the range, URIs that look like numbers, an empty
  // URI, a leading space, a punctuation-only URI and a high byte, so that every kind of comparison
  // meets every other; the triple loop below visits 19 × 19 × 19 = 6859 combinations.
  const std::vector<ImageBase> values = {
      ImageBase(0ULL),
      ImageBase(7ULL),
      ImageBase(9ULL),
      ImageBase(10ULL),
      ImageBase(std::numeric_limits<unsigned long long>::max()),
      ImageBase("file:///b.jpg", 7),
      ImageBase(""),
      ImageBase("", 10),
      ImageBase("0"),
      ImageBase("10"),
      ImageBase("5x"),
      ImageBase("7"),
      ImageBase(" leading space"),
      ImageBase("!"),
      ImageBase("file:///a.jpg"),
      ImageBase("file:///a.jpg/"),
      ImageBase("file:///\xFF"),
      ImageBase("http://host/a.jpg"),
      withId("file:///a.jpg", 5),
  };
  // Two values are equivalent when neither sorts before the other; an ordered set stores such
  // values under one key.
  auto equivalent = [](ImageBase const& x, ImageBase const& y) { return !(x < y) && !(y < x); };
  for (auto const& a : values) {
    // Irreflexivity: no value may sort before itself.
    EXPECT_FALSE(a < a) << a.getName();
    for (auto const& b : values) {
      // Asymmetry: whenever a < b holds, b < a must be false.
      if (a < b) {
        EXPECT_FALSE(b < a) << a.getName() << " / " << b.getName();
      }
      for (auto const& c : values) {
        // Transitivity of the order itself.
        if (a < b && b < c) {
          EXPECT_TRUE(a < c) << a.getName() << " < " << b.getName() << " < " << c.getName();
        }
        // Transitivity of equivalence, without which values equal in pairs could land in different
        // places of a sorted container.
        if (equivalent(a, b) && equivalent(b, c)) {
          EXPECT_TRUE(equivalent(a, c))
              << a.getName() << " ~ " << b.getName() << " ~ " << c.getName();
        }
      }
    }
  }

  // As keys of an ordered set every value is found again.
  std::set<ImageBase> lockSet(values.begin(), values.end());
  for (auto const& value : values) {
    EXPECT_EQ(lockSet.count(value), 1u) << value.getName();
  }
}

// getName quotes a URI, spaces included, and prints the id in decimal in its place whenever an id
// is set, id 0 as well.
TEST(ImageBaseName, IdInDecimalOrQuotedUri) {
  EXPECT_EQ(ImageBase("file:///a b.jpg").getName(), "\"file:///a b.jpg\"");
  EXPECT_EQ(ImageBase("file:///a.jpg", 42).getName(), "42");
  EXPECT_EQ(withId("file:///a.jpg", 0).getName(), "0");
}

TEST(ImageBaseSetters, CustomIdAndRegionAreLastWins) {
  RegisteredImage image("file:///a.jpg");
  image.setCustomId(5);
  image.setCustomId(0);
  // Presence of the id is tracked apart from its value, so 0 does not read as "no id".
  EXPECT_TRUE(image.hasCustomId()) << "an id once given stays given, also when it is 0";
  EXPECT_EQ(image.customId(), 0u);

  // The second call replaces the whole properties object, so both orientation and grayscale flag
  // come from it.
  image.setImageProperties(ImageProperties(EXIF_ORIENTATION_RIGHT_TOP, true));
  image.setImageProperties(ImageProperties(EXIF_ORIENTATION_LEFT_BOTTOM, false));
  EXPECT_EQ(image.imageProperties().exifOrientation(), EXIF_ORIENTATION_LEFT_BOTTOM);
  EXPECT_FALSE(image.imageProperties().convertToGrayscale());

  // A copy shares the region object; the moving setter empties its argument.
  std::shared_ptr<algorithms::segmentation::ImageRegion> region =
      std::make_shared<algorithms::segmentation::RectangularImageRegion>(
          "WholeImageSegmenter", 0, 0, algorithms::segmentation::RegionPoint{0.f, 0.f}, 1.f, 1.f);
  image.setImageRegion(region);
  // Copying the image copies the shared pointer, so the copy and the original point to one region
  // object.
  RegisteredImage copy = image;
  EXPECT_EQ(copy.imageRegion().get(), region.get());
  auto moved = region;
  // Passing an rvalue leaves the local pointer moved-from, which the next line expects to be null.
  copy.setImageRegion(std::move(moved));
  EXPECT_EQ(moved, nullptr);
}

TEST(UnregisteredImageData, PresenceAndSharingBetweenCopies) {
  UnregisteredImage first("file:///a.jpg");
  EXPECT_FALSE(first.hasImageData());
  // Taken before the first add, so this copy never shares the later byte vector (checked at the
  // end of the test).
  UnregisteredImage copiedBeforeAnyBytes = first;

  // An empty vector still sets up the shared storage, which is why the copy on the next line sees
  // later bytes.
  first.addImageData({});
  EXPECT_FALSE(first.hasImageData()) << "an empty vector is no data";
  UnregisteredImage copiedAfterFirstAdd = first;

  first.addImageData({1, 2, 3});
  // Each add replaces the stored bytes rather than appending, so {1, 2, 3} is gone and only {9}
  // remains.
  first.addImageData({9});
  EXPECT_TRUE(first.hasImageData());
  EXPECT_EQ(first.imageData(), std::vector<unsigned char>{9}) << "the last bytes win";
  EXPECT_EQ(copiedAfterFirstAdd.imageData(), std::vector<unsigned char>{9});
  EXPECT_FALSE(copiedBeforeAnyBytes.hasImageData());

  // Reading creates the shared vector, so a copy made after a read shares too.
  UnregisteredImage read("file:///b.jpg");
  // Reading returns an empty vector, and the test expects it to set up the storage that later
  // copies share.
  EXPECT_TRUE(read.imageData().empty());
  UnregisteredImage copiedAfterRead = read;
  read.addImageData({7});
  EXPECT_TRUE(copiedAfterRead.hasImageData());
}

// Unlike ImageBase, the custom id on b does not move it before a; only the URIs decide.
TEST(UnregisteredImageOrder, ByUriAlone) {
  UnregisteredImage a("file:///a.jpg");
  UnregisteredImage b("file:///b.jpg");
  b.setCustomId(1);
  EXPECT_TRUE(a < b);
  EXPECT_FALSE(b < a);
}

// One list scenario: steps act on a fresh list, and the remaining fields are the expected answers
// afterwards.
struct ExampleListCase {
  char const* what;
  std::function<void(ExampleImageList&)> steps;
  bool empty;
  bool hasRegistered;
  bool hasUnregistered;
  std::size_t size;
};

// The cases show that empty() and the has-flags report whether a list was ever used, not whether
// it holds images: reading a list makes the ExampleImageList non-empty at size 0.
TEST(ExampleImageListPresence, ListsExistFromFirstUseOn) {
  const std::vector<ExampleListCase> cases = {
      {"fresh", [](ExampleImageList&) {}, true, false, false, 0},
      {"registered list read", [](ExampleImageList& l) { l.registeredImages(); }, false, true,
       false, 0},
      {"unregistered list read", [](ExampleImageList& l) { l.unregisteredImages(); }, false, false,
       true, 0},
      {"one of each added",
       [](ExampleImageList& l) {
         l.addRegisteredImage(RegisteredImage(1ULL));
         l.addUnregisteredImage(UnregisteredImage("file:///a.jpg"));
       },
       false, true, true, 2},
      {"two registered added",
       [](ExampleImageList& l) {
         // Adding the same id twice keeps both entries, so size is 2.
         l.addRegisteredImage(RegisteredImage(1ULL));
         l.addRegisteredImage(RegisteredImage(1ULL));
       },
       false, true, false, 2},
  };
  for (auto const& c : cases) {
    // A new list per case keeps one scenario's steps from affecting the next.
    ExampleImageList list;
    c.steps(list);
    EXPECT_EQ(list.empty(), c.empty) << c.what;
    EXPECT_EQ(list.hasRegisteredImages(), c.hasRegistered) << c.what;
    EXPECT_EQ(list.hasUnregisteredImages(), c.hasUnregistered) << c.what;
    EXPECT_EQ(list.size(), c.size) << c.what;
  }
}

TEST(ExampleImageListPresence, UnregisteredBytesMoveWithTheImage) {
  UnregisteredImage image("file:///a.jpg");
  image.addImageData({1, 2});
  ExampleImageList list;
  // Moving the image into the list keeps its bytes, as the front element shows.
  list.addUnregisteredImage(std::move(image));
  EXPECT_EQ(list.unregisteredImages().front().imageData(), (std::vector<unsigned char>{1, 2}));
}

TEST(RegisteredAnnotatedImageAdd, AppendsPerRegionKeepingDuplicates) {
  // The constructor already files "dog" under region 3, so the explicit add makes two entries
  // there; 3 here is a region, which is why no custom id is set.
  RegisteredAnnotatedImage image("file:///a.jpg", 3, "dog");
  image.addAnnotation(3, "dog");
  image.addAnnotation(8, "cat");
  EXPECT_EQ(image.localizedAnnotations().at(3), (std::vector<std::string>{"dog", "dog"}));
  EXPECT_EQ(image.localizedAnnotations().at(8), (std::vector<std::string>{"cat"}));
  EXPECT_FALSE(image.hasCustomId());
}

}  // namespace
}  // namespace qor::tessiv::engine
