/*
 * Tests QOR_PLAIN_DATA, which generates a class's constructor, fields, getters and mutators from a
 * list of rows. "in" and "in_copy" rows become constructor parameters in row order. "field" rows
 * start empty, and "set" and "set_copy" rows get a setter plus an optional initial value. "append"
 * and "insert" rows get a method that adds to their container. The sample classes cover a
 * one-argument constructor that is explicit, a default-constructible class, and a private
 * generated constructor followed by a checkFields call that can reject the object.
 */
#include "qor/independent/PlainData.hpp"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// Uses every row kind. imageId, pixels and label are the three constructor arguments, in that
// order.
class Thumbnail {
 public:
  using Notes = std::vector<std::string>;
  using Names = std::map<int, std::string>;

  // clang-format off
  QOR_PLAIN_DATA(public, Thumbnail,
    (in,       unsigned long long, imageId)
    (in,       std::vector<int>,   pixels)
    (in_copy,  std::string,        label)
    (field,    int,                width)
    (set,      bool,               urgent, setUrgent, true)
    (set_copy, std::string,        owner,  setOwner)
    (append,   Notes,              notes,  addNote)
    (insert,   Names,              names,  addName))
  // clang-format on
};

// One constructor argument: the constructor is explicit.
class Label {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, Label,
    (in, std::string, text))
  // clang-format on
};

// Fields only, no constructor argument: default-constructible.
class Counter {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, Counter,
    (set, unsigned long long, count, setCount))
  // clang-format on
};

// A refusing constructor, and one that delegates to a private generated one.
class Folder {
 public:
  // Delegates to the private generated constructor, so the public way in takes a C string and sets
  // fromText to true.
  explicit Folder(char const* uri) : Folder(std::string(uri), true) {}

  // clang-format off
  QOR_PLAIN_DATA(private, Folder,
    (in, std::string, uri)
    (in, bool,        fromText))
  // clang-format on

 private:
  // Throws for an empty uri, so building Folder("") fails with std::invalid_argument.
  void checkFields() const {
    if (uri_.empty()) throw std::invalid_argument("empty folder");
  }
};

// The storage pointer is taken before the move; an equal data() afterwards shows the buffer was
// moved in. The static assertions show that an in row returns a const reference and an in_copy row
// returns a value.
TEST(PlainData, ConstructorTakesTheInRowsInRowOrderAndMovesThemIn) {
  std::vector<int> pixels{1, 2, 3};
  int const* storage = pixels.data();
  Thumbnail const thumbnail(7, std::move(pixels), "cat");

  EXPECT_EQ(thumbnail.imageId(), 7u);
  EXPECT_EQ(thumbnail.pixels().data(), storage) << "a temporary is moved, not copied";
  EXPECT_EQ(thumbnail.label(), "cat");
  static_assert(std::is_same_v<decltype(thumbnail.imageId()), unsigned long long const&>);
  static_assert(std::is_same_v<decltype(thumbnail.label()), std::string>);
  static_assert(!std::is_constructible_v<Thumbnail>, "every in row is required");
  static_assert(std::is_constructible_v<Label, std::string>);
  static_assert(!std::is_convertible_v<std::string, Label>);
}

TEST(PlainData, FieldsStartAtTheirInitialValueOrEmptyAndSettersReplace) {
  // width has no initial value and starts at 0. urgent starts true from the last entry of its row.
  // Each setter call replaces the previous value.
  Thumbnail thumbnail(1, {}, "");
  EXPECT_EQ(thumbnail.width(), 0);
  EXPECT_TRUE(thumbnail.urgent());
  EXPECT_EQ(thumbnail.owner(), "");

  thumbnail.setUrgent(false);
  thumbnail.setOwner("me");
  thumbnail.setOwner("you");
  EXPECT_FALSE(thumbnail.urgent());
  EXPECT_EQ(thumbnail.owner(), "you");

  Counter counter;
  EXPECT_EQ(counter.count(), 0u);
  counter.setCount(3);
  EXPECT_EQ(counter.count(), 3u);
}

// append keeps order and duplicates. insert never overwrites, so key 5 keeps "first", and the map
// holds its keys in order.
TEST(PlainData, AppendKeepsEveryElementAndInsertKeepsTheFirstValueOfAKey) {
  Thumbnail thumbnail(1, {}, "");
  thumbnail.addNote("b");
  thumbnail.addNote("a");
  thumbnail.addNote("b");
  thumbnail.addName(5, "first");
  thumbnail.addName(5, "second");
  thumbnail.addName(2, "other");

  EXPECT_EQ(thumbnail.notes(), (Thumbnail::Notes{"b", "a", "b"}));
  EXPECT_EQ(thumbnail.names(), (Thumbnail::Names{{2, "other"}, {5, "first"}}));
}

TEST(PlainData, GeneratedConstructorRunsThePrivateCheckLast) {
  EXPECT_EQ(Folder("file:///a/").uri(), "file:///a/");
  EXPECT_TRUE(Folder("file:///a/").fromText());
  EXPECT_THROW(Folder(""), std::invalid_argument);
  static_assert(!std::is_constructible_v<Folder, std::string, bool>,
                "the generated constructor keeps the access it was given");
}

}  // namespace
