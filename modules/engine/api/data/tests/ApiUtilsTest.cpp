/*
 * Tests the conversions between paths and file URIs. Invalid URIs are refused with
 * INVALID_ARGUMENT and a message naming the step that failed, and paths come back unchanged after
 * a round trip through percent-encoding. detail::convertedOrThrown maps std::invalid_argument to
 * INVALID_ARGUMENT and the other std exceptions tested to INTERNAL_ERROR, with the given text as
 * description. An exception that is not one of these, an int here, passes through unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConversionFailures.hpp"
#include "qor/tessiv/api/data/ApiUtils.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api {
namespace {

using error_handling::TessivException;

struct Refusal {
  std::string uri;
  std::string description;
};

TEST(FileUriConversion, InvalidUrisAreInvalidArguments) {
  // Each case fails at a different step: the scheme check, the splitting of the URI, and
  // percent-decoding.
  const std::vector<Refusal> cases = {
      {"http://h/p", "fileUriToPath: URI is not a file URI: http://h/p"},
      {"abc", "_trySplitUri: URI is invalid: abc"},
      {"file:/x", "_trySplitUri: URI is invalid: file:/x"},
      {"file:///a%zz.jpg", "_hexToByte: invalid encoding: %zz"},
  };
  for (auto const& c : cases) {
    try {
      fileUriToPath(c.uri);
      ADD_FAILURE() << c.uri << " was accepted";
    } catch (TessivException const& error) {
      EXPECT_EQ(error.statusCode(), error_handling::INVALID_ARGUMENT) << c.uri;
      EXPECT_EQ(error.description(), c.description);
    }
  }
}

TEST(FileUriConversion, PathsComeBackUnchanged) {
  // A space is encoded as %20 and % itself as %25, and the scheme is matched without regard to
  // case.
  EXPECT_EQ(pathToFileUri("/a b%"), "file:///a%20b%25");
  EXPECT_EQ(fileUriToPath("FILE:///a%20b%25"), "/a b%");
  // Covers an empty path, a relative path, non-ASCII text, and +, # and ?. The literal %41 must
  // come back as %41, not as a decoded letter.
  const std::vector<std::string> paths = {"/a b%", "", "relative/x.jpg", "/ü/é.jpg", "/%41+#?.jpg"};
  for (auto const& path : paths) {
    EXPECT_EQ(fileUriToPath(pathToFileUri(path)), path);
  }
  // A NUL would cut the path short where it reaches the system.
  try {
    // The explicit length 9 keeps the embedded NUL in the string.
    fileUriToPath(pathToFileUri(std::string("/nul\0byte", 9)));
    ADD_FAILURE() << "a NUL byte came back";
  } catch (TessivException const& error) {
    EXPECT_EQ(error.statusCode(), error_handling::INVALID_ARGUMENT);
  }
}

struct Failure {
  std::function<std::string(std::string const&)> conversion;
  error_handling::StatusCodes code;
};

TEST(FileUriConversion, AnInvalidArgumentIs100AnyOtherFailure2) {
  // std::out_of_range is a logic error like std::invalid_argument, but not one.
  const std::vector<Failure> cases = {
      {[](std::string const& text) -> std::string { throw std::invalid_argument(text); },
       error_handling::INVALID_ARGUMENT},
      {[](std::string const& text) -> std::string { throw std::out_of_range(text); },
       error_handling::INTERNAL_ERROR},
      {[](std::string const& text) -> std::string { throw std::runtime_error(text); },
       error_handling::INTERNAL_ERROR},
  };
  for (auto const& c : cases) {
    try {
      // The description is the second argument, whatever text the conversion threw.
      detail::convertedOrThrown(c.conversion, "reason");
      ADD_FAILURE() << "no exception";
    } catch (TessivException const& error) {
      EXPECT_EQ(error.statusCode(), c.code);
      EXPECT_EQ(error.description(), "reason");
    }
  }
  // An int is not a std exception, so it leaves convertedOrThrown as it was thrown.
  EXPECT_THROW(detail::convertedOrThrown([](std::string const&) -> std::string { throw 7; }, ""),
               int);
}

}  // namespace
}  // namespace qor::tessiv::api
