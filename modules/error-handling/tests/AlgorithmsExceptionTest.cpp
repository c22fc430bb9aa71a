/*
 * Checks that what() joins "AlgorithmsException: ", the status code in unsigned decimal, ": " and
 * the description; that the one-argument constructor uses code 1; and that descriptions keep every
 * byte. The fixture tests load the thrower library with dlopen and check that an exception thrown
 * there is caught here, both by its own type and as std::exception.
 */
#include "BuildPaths.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>

namespace qor::error_handling {
namespace {

// One table row: the code and description given to the constructor, and the exact text what() must
// return.
struct MessageCase {
  AlgorithmsStatusCodes code;
  std::string description;
  std::string what;
};

TEST(AlgorithmsExceptionTest, MessageTable) {
  // The last three rows cover the edges: an empty description leaves the message ending in ": ",
  // and codes 4294967295 and 0 show the code is written as an unsigned 32-bit number.
  const MessageCase cases[] = {
      {IMAGE_TOO_SMALL_FOR_PLUGIN, "ImageWrapper: Image is too small.",
       "AlgorithmsException: 100: ImageWrapper: Image is too small."},
      {PLUGIN_LIBRARY_NOT_FOUND, "/no/such/libx.so", "AlgorithmsException: 115: /no/such/libx.so"},
      {UNSPECIFIED_ALGORITHMS_ERROR, "", "AlgorithmsException: 1: "},
      {static_cast<AlgorithmsStatusCodes>(4294967295u), "max",
       "AlgorithmsException: 4294967295: max"},
      {static_cast<AlgorithmsStatusCodes>(0), "zero", "AlgorithmsException: 0: zero"},
  };
  for (const auto& c : cases) {
    // Labels any failure with the expected text, so the failing row can be told apart.
    SCOPED_TRACE(c.what);
    const AlgorithmsException e(c.code, c.description);
    EXPECT_EQ(e.what(), c.what);
    EXPECT_EQ(e.description(), c.description);
    EXPECT_EQ(e.statusCode(), c.code);
  }
  // The engine decides by these numbers, so they are pinned; the size check holds the
  // std::uint32_t underlying type.
  EXPECT_EQ(static_cast<std::uint32_t>(UNSPECIFIED_ALGORITHMS_ERROR), 1u);
  EXPECT_EQ(static_cast<std::uint32_t>(IMAGE_TOO_SMALL_FOR_PLUGIN), 100u);
  EXPECT_EQ(static_cast<std::uint32_t>(PLUGIN_LIBRARY_NOT_FOUND), 115u);
  EXPECT_EQ(sizeof(AlgorithmsStatusCodes), 4u);
}

TEST(AlgorithmsExceptionTest, DescriptionOnlyConstructorUsesCodeOne) {
  const AlgorithmsException e("plain");
  EXPECT_EQ(e.statusCode(), UNSPECIFIED_ALGORITHMS_ERROR);
  EXPECT_STREQ(e.what(), "AlgorithmsException: 1: plain");
  EXPECT_STREQ(AlgorithmsException("").what(), "AlgorithmsException: 1: ");
}

TEST(AlgorithmsExceptionTest, DescriptionWithNulAndNonAsciiBytesIsKept) {
  // The length is given explicitly; built from the bare char pointer, the string would stop at the
  // NUL and keep only "a".
  const std::string description("a\0b\xc3\xa9", 5);
  const AlgorithmsException e(IMAGE_TOO_SMALL_FOR_PLUGIN, description);
  EXPECT_EQ(e.description(), description);
  EXPECT_EQ(e.description().size(), 5u);
}

// The thrower library is built like a plug-in (hidden visibility) and loaded
// privately with dlopen, as the plug-in loader does.
class CrossLibraryTest : public ::testing::Test {
 protected:
  using ThrowFunction = void (*)(std::uint32_t, const char*);

  void SetUp() override {
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here with dlerror's text
    // rather than at the call.
    handle_ = dlopen(QOR_TEST_THROWER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    throwFunction_ =
        reinterpret_cast<ThrowFunction>(dlsym(handle_, "qorTestThrowAlgorithmsException"));
    ASSERT_NE(throwFunction_, nullptr) << dlerror();
  }
  void TearDown() override {
    // The handle stays null when SetUp's assertion failed, so only a library that was loaded is
    // closed.
    if (handle_ != nullptr) dlclose(handle_);
  }

  void* handle_ = nullptr;
  ThrowFunction throwFunction_ = nullptr;
};

TEST_F(CrossLibraryTest, ExceptionFromAnotherLibraryIsCaughtByType) {
  bool caught = false;
  try {
    throwFunction_(100, "ImageWrapper: Image is too small.");
  } catch (const AlgorithmsException& e) {
    caught = true;
    EXPECT_EQ(e.statusCode(), IMAGE_TOO_SMALL_FOR_PLUGIN);
    EXPECT_STREQ(e.what(), "AlgorithmsException: 100: ImageWrapper: Image is too small.");
    // Compares the caught object's type information with this library's own.
    EXPECT_TRUE(typeid(e) == typeid(AlgorithmsException));
  } catch (...) {
    ADD_FAILURE() << "caught, but not as AlgorithmsException";
  }
  EXPECT_TRUE(caught);
}

TEST_F(CrossLibraryTest, ExceptionFromAnotherLibraryIsCaughtAsStdException) {
  try {
    throwFunction_(115, "missing");
    // Reached only when the call returns without throwing.
    ADD_FAILURE() << "nothing thrown";
  } catch (const std::exception& e) {
    // A null result would mean the two libraries see different AlgorithmsException types.
    const auto* algorithms = dynamic_cast<const AlgorithmsException*>(&e);
    ASSERT_NE(algorithms, nullptr);
    EXPECT_EQ(algorithms->statusCode(), PLUGIN_LIBRARY_NOT_FOUND);
    EXPECT_EQ(algorithms->description(), "missing");
  }
}

}  // namespace
}  // namespace qor::error_handling
