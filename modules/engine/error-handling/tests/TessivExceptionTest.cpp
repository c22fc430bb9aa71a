/*
 * Checks the what() format for several codes, the code-one default of the description-only
 * constructor, and that a copy of a caught exception keeps its code and text.
 */
#include "qor/tessiv/error_handling/TessivException.hpp"

#include <gtest/gtest.h>

namespace qor::tessiv::error_handling {
namespace {

struct MessageCase {
  StatusCodes code;
  std::string description;
  std::string what;
};

TEST(TessivExceptionTest, MessageCarriesCodeAndDescription) {
  const MessageCase cases[] = {
      {INVALID_ARGUMENT, "bad", "TessivException: 100: bad"},
      {DATABASE_IO_ERROR, "", "TessivException: 401: "},
      {static_cast<StatusCodes>(4000000000u), "x", "TessivException: 4000000000: x"},
  };
  for (const auto& c : cases) {
    const TessivException e(c.code, c.description);
    EXPECT_EQ(e.what(), c.what);
    EXPECT_EQ(e.description(), c.description);
    EXPECT_EQ(e.statusCode(), c.code);
  }
}

TEST(TessivExceptionTest, DescriptionOnlyConstructorUsesCodeOne) {
  const TessivException e("no code");
  EXPECT_EQ(e.statusCode(), UNSPECIFIED_ERROR);
  EXPECT_STREQ(e.what(), "TessivException: 1: no code");
}

TEST(TessivExceptionTest, CopyKeepsCodeAndTexts) {
  try {
    throw TessivException(DATABASE_BUSY, "busy");
  } catch (const std::exception& caught) {
    // Catching as std::exception and casting back checks that the thrown object keeps its dynamic
    // type.
    const auto* e = dynamic_cast<const TessivException*>(&caught);
    ASSERT_NE(e, nullptr);
    const TessivException copy = *e;
    EXPECT_EQ(copy.statusCode(), DATABASE_BUSY);
    EXPECT_STREQ(copy.what(), "TessivException: 204: busy");
  }
}

}  // namespace
}  // namespace qor::tessiv::error_handling
