// The photo lock set: which photos count as one, whole lists taken at once,
// the bounded wait and tokens that outlive the set's owner.

#include "qor/tessiv/engine/core/LockedImagesSet.hpp"

#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "TestDatabase.hpp"

namespace qor::tessiv::engine {
namespace {

using namespace std::chrono_literals;
using qor::tessiv::testing::thrown;

ImageBase byId(unsigned long long id) { return ImageBase(id); }
ImageBase byUri(std::string const& uri) { return ImageBase(uri); }
ImageBase byBoth(std::string const& uri, unsigned long long id) { return ImageBase(uri, id); }

// A set whose waits end after a short limit, so a collision shows as 204.
std::shared_ptr<LockedImagesSet> shortSet() { return std::make_shared<LockedImagesSet>(30ms); }

TEST(LockedImagesSetTest, PhotosCollideWhenTheyShareAnIdentity) {
  struct Case {
    char const* what;
    ImageBase held;
    ImageBase asked;
    bool collide;
  };
  // clang-format off
  Case const cases[] = {
      // One photo named by id and URI, then by the URI alone, used to get two
      // keys, so two requests worked on it at once.
      {"id and URI, then the URI",   byBoth("file:///a.jpg", 7), byUri("file:///a.jpg"),         true},
      {"the URI, then id and URI",   byUri("file:///a.jpg"),     byBoth("file:///a.jpg", 7),     true},
      {"id and URI, then the id",    byBoth("file:///a.jpg", 7), byId(7),                        true},
      {"same id, other URIs",        byBoth("file:///a.jpg", 7), byBoth("file:///b.jpg", 7),     true},
      {"same URI, other ids",        byBoth("file:///a.jpg", 7), byBoth("file:///a.jpg", 8),     true},
      {"other id, other URI",        byBoth("file:///a.jpg", 7), byBoth("file:///b.jpg", 8),     false},
      {"id 42 and the URI \"42\"",   byId(42),                   byUri("42"),                    false},
      {"two URIs",                   byUri("file:///a.jpg"),     byUri("file:///b.jpg"),         false},
      {"two ids",                    byId(1),                    byId(2),                        false},
  };
  // clang-format on
  for (Case const& c : cases) {
    auto const set = shortSet();
    auto const token = set->add(c.held);
    if (c.collide) {
      auto const error = thrown([&] { set->add(c.asked); });
      EXPECT_EQ(error.statusCode(), error_handling::DATABASE_BUSY) << c.what;
      EXPECT_EQ(error.description(),
                "LockedImagesSet: timed out waiting for image " + c.asked.getName())
          << c.what;
    } else {
      EXPECT_NE(set->add(c.asked), nullptr) << c.what;
    }
  }
}

TEST(LockedImagesSetTest, ATokenFreesExactlyWhatItTook) {
  auto const set = shortSet();
  auto token =
      set->add(std::vector<ImageBase>{byBoth("file:///a.jpg", 7), byBoth("file:///a.jpg", 7)});
  EXPECT_EQ(token->images().size(), 2u);
  token.reset();
  // Both identities are free again, and a token for nothing frees nothing.
  auto const again = set->add(std::vector<ImageBase>{byId(7), byUri("file:///a.jpg")});
  { auto const empty = set->add(std::vector<ImageBase>{}); }
  EXPECT_EQ(thrown([&] { set->add(byId(7)); }).statusCode(), error_handling::DATABASE_BUSY);
}

TEST(LockedImagesSetTest, AWaitingListHoldsNothingAndTakesAllOnRelease) {
  auto const set = std::make_shared<LockedImagesSet>();
  auto heldB = set->add(byUri("file:///b.jpg"));
  auto waiting = std::async(std::launch::async, [&] {
    return set->add(std::vector<ImageBase>{byUri("file:///a.jpg"), byUri("file:///b.jpg")});
  });
  EXPECT_EQ(waiting.wait_for(50ms), std::future_status::timeout);
  // A stays free while the list waits for B.
  { auto const a = set->add(byUri("file:///a.jpg")); }
  heldB.reset();
  auto const both = waiting.get();
  EXPECT_EQ(both->images().size(), 2u);
}

TEST(LockedImagesSetTest, ATokenKeepsTheSetAlive) {
  auto set = std::make_shared<LockedImagesSet>(30ms);
  std::weak_ptr<LockedImagesSet> const weak = set;
  auto token = set->add(byId(3));
  set.reset();
  EXPECT_FALSE(weak.expired());
  token.reset();
  EXPECT_TRUE(weak.expired());
}

}  // namespace
}  // namespace qor::tessiv::engine
