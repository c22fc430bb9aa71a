/*
 * Tests the conversions between local paths and file URIs: percent-encoding a path, decoding it
 * back, rewriting a file URI to a canonical spelling, recognising a file URI, and checking a URI's
 * scheme and characters. Error texts thrown as std::invalid_argument are compared word for word,
 * including the helper name they start with. A randomised round trip checks that decoding undoes
 * encoding across many byte strings. The last test expects every WindowsEncodings conversion to
 * throw std::runtime_error on the platform the tests run on.
 */
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "qor/independent/FileUri.hpp"
#include "qor/independent/WindowsEncodings.hpp"

namespace qor::independent {
namespace {

TEST(PathToFileUriTest, Table) {
  const struct {
    std::string path;
    std::string uri;
  } cases[] = {
      {"/a b/\xC3\xA9.jpg", "file:///a%20b/%c3%a9.jpg"},
      {"/Users/a b/\xC3\xA9.jpg", "file:///Users/a%20b/%c3%a9.jpg"},
      {"", "file://"},
      {"100%", "file://100%25"},
      {"/AZaz09_-+./@:?&=#", "file:///AZaz09_-+./@:?&=#"},
      {"~!$'()*,;[]{}|\\^`\"<>",
       "file://%7e%21%24%27%28%29%2a%2c%3b%5b%5d%7b%7d%7c%5c%5e%60%22%3c%3e"},
      {std::string("\0\x01\x1f\x7f\x80\xff", 6), "file://%00%01%1f%7f%80%ff"},
      {"relative/path", "file://relative/path"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pathToFileUri(c.path), c.uri);
  }
}

TEST(FileUriRoundTripTest, RandomByteStringsComeBack) {
  // A fixed seed makes every run draw the same 5000 paths.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<int> length(0, 48);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> pick(0, 3);
  const std::string risky = "%/:+ .#?";
  for (int round = 0; round < 5000; ++round) {
    std::string path(static_cast<std::size_t>(length(random)), '\0');
    for (char& c : path) {
      // Mix in the bytes that matter to the encoding more often than chance.
      c = pick(random) == 0 ? risky[static_cast<std::size_t>(byte(random)) % risky.size()]
                            : static_cast<char>(1 + byte(random) % 255);
    }
    const std::string uri = pathToFileUri(path);
    ASSERT_EQ(fileUriToPath(uri), path) << uri;
    ASSERT_TRUE(isFileUri(uri));
    ASSERT_TRUE(isValidUri(uri, false));
    ASSERT_EQ(isValidUri(uri, true), !path.empty()) << uri;
  }
}

// Decoding accepts hex in either case and decodes each escape once. A "%" with fewer than two
// characters after it stays as it is, and "+" stays a plus sign. The scheme may be in any case,
// and a "localhost" host in any case is dropped, but not a longer name that starts with it.
TEST(FileUriToPathTest, Table) {
  const struct {
    std::string uri;
    std::string path;
  } cases[] = {
      {"file:///a%2Fb", "/a/b"},
      {"file:///a%2fb", "/a/b"},
      {"file:///a%", "/a%"},
      {"file:///a%4", "/a%4"},
      {"file://%", "%"},
      {"file:///%25zz", "/%zz"},  // decoded bytes are not decoded again
      {"file:///%2525", "/%25"},
      {"file:///%c3%A9", "/\xC3\xA9"},
      {"file:///a+b", "/a+b"},
      {"file://localhost/x", "/x"},
      {"FILE:///x", "/x"},
      {"File://x", "x"},
      {"file://LocalHost/x", "/x"},
      {"file://localhostx/y", "localhostx/y"},
      {"file://", ""},
      {"file:///a://b", "/a://b"},
      {"file:///a b", "/a b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fileUriToPath(c.uri), c.path) << c.uri;
  }
}

// "FILE:///x" was stored under that spelling and missed by every folder
// query, and "file://localhost/x" was read from the relative path
// "localhost/x".
TEST(CanonicalFileUriTest, Table) {
  // Only the scheme and a localhost host are rewritten: "file" is lower-cased and "localhost" in
  // any case is removed. Escapes and other hosts are kept. Any other scheme, or text with no
  // scheme, comes back unchanged.
  const struct {
    std::string uri;
    std::string canonical;
  } cases[] = {
      {"file:///a/b.jpg", "file:///a/b.jpg"},
      {"FILE:///a/b.jpg", "file:///a/b.jpg"},
      {"File://localhost/a/b.jpg", "file:///a/b.jpg"},
      {"file://LOCALHOST/a%20b.jpg", "file:///a%20b.jpg"},
      {"file://localhost", "file://"},
      {"file://host/a.jpg", "file://host/a.jpg"},
      {"file://localhostx/a.jpg", "file://localhostx/a.jpg"},
      {"HTTP://localhost/a.jpg", "HTTP://localhost/a.jpg"},
      {"no scheme", "no scheme"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(canonicalFileUri(c.uri), c.canonical) << c.uri;
    // When the result is a file URI, decoding it must give the same path as decoding the input, so
    // canonicalising never changes which file is named.
    if (c.canonical.rfind("file://", 0) == 0) {
      EXPECT_EQ(fileUriToPath(c.canonical), fileUriToPath(c.uri)) << c.uri;
    }
  }
}

TEST(FileUriToPathTest, ErrorTexts) {
  const struct {
    std::string uri;
    std::string error;
  } cases[] = {
      {"file:///a%zz", "_hexToByte: invalid encoding: %zz"},
      {"file:///a%4g", "_hexToByte: invalid encoding: %4g"},
      {"file:///a%g4/b", "_hexToByte: invalid encoding: %g4"},
      {"file:///ok%20then%x1", "_hexToByte: invalid encoding: %x1"},
      {"file:///a%-1", "_hexToByte: invalid encoding: %-1"},
      // A decoded NUL cut the path short where it reached the system.
      {"file:///a%00b", "fileUriToPath: URI encodes a NUL byte: file:///a%00b"},
      {"http://host/x.jpg", "fileUriToPath: URI is not a file URI: http://host/x.jpg"},
      {"fil:///x", "fileUriToPath: URI is not a file URI: fil:///x"},
      {"files:///x", "fileUriToPath: URI is not a file URI: files:///x"},
      {":///x", "fileUriToPath: URI is not a file URI: :///x"},
      {"file:/x", "_trySplitUri: URI is invalid: file:/x"},
      {"/plain/path", "_trySplitUri: URI is invalid: /plain/path"},
      {"", "_trySplitUri: URI is invalid: "},
  };
  for (const auto& c : cases) {
    try {
      fileUriToPath(c.uri);
      // Reached only when the call returned normally.
      ADD_FAILURE() << "no error for " << c.uri;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), c.error);
    }
  }
}

// Without checkRest, only the scheme is checked. It must be an ASCII letter followed by letters,
// digits, "+", "." or "-", and then "://". With checkRest, the rest must also be non-empty and use
// only the characters pathToFileUri leaves unencoded, plus "%" escapes. So a space, "~", "!", a
// backslash, a newline or a non-ASCII byte each fail.
TEST(IsValidUriTest, Table) {
  const struct {
    std::string uri;
    bool schemeOnly;  // result with checkRest false
    bool withRest;    // result with checkRest true
  } cases[] = {
      {"no separator", false, false},
      {"file:/x", false, false},
      {"1ab://x", false, false},
      {"://x", false, false},
      {"a://x", true, true},
      {"HTTP://x", true, true},
      {"a1+.-://x", true, true},
      {"a_b://x", false, false},
      {"a b://x", false, false},
      {"\xC3\xA9://x", false, false},
      {"+a://x", false, false},
      {"file:///a b.jpg", true, false},
      {"file://", true, false},
      {"file:///a-b_c.jpg", true, true},
      {"file:///%c3%a9%20", true, true},
      {"https://example.com:8080/a/b?c=d&e=f#g@h", true, true},
      {"file:///\xC3\xA9", true, false},
      {"file:///a~b", true, false},
      {"file:///a\\b", true, false},
      {"file:///a!b", true, false},
      {"file:///a\nb", true, false},
      {"file:///x\n", true, false},
      {"a\n://x", false, false},
      {"file:///a://b", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isValidUri(c.uri, false), c.schemeOnly) << c.uri;
    EXPECT_EQ(isValidUri(c.uri, true), c.withRest) << c.uri;
  }
}

// Paths made only of characters that encoding leaves alone must pass the rest check once turned
// into URIs.
TEST(IsValidUriTest, UrisOfSupportedPathsPassTheRestCheck) {
  for (const std::string path : {"/a-b/c_d.jpg", "-", "/x/y@z:1?q=2&r=3#s+t", "a.b"}) {
    EXPECT_TRUE(isValidUri(pathToFileUri(path), true)) << path;
  }
}

// The scheme is compared with "file" ignoring case.
TEST(IsFileUriTest, Table) {
  EXPECT_TRUE(isFileUri("file:///x"));
  EXPECT_TRUE(isFileUri("FILE:///x"));
  EXPECT_TRUE(isFileUri("File://x"));
  EXPECT_TRUE(isFileUri("file://"));
  EXPECT_FALSE(isFileUri("http://x"));
  EXPECT_FALSE(isFileUri("files://x"));
  EXPECT_FALSE(isFileUri("fil://x"));
  EXPECT_FALSE(isFileUri("://x"));
  for (const std::string uri : {"file:/x", "file", ""}) {
    try {
      isFileUri(uri);
      ADD_FAILURE() << "no error for " << uri;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(e.what(), "_trySplitUri: URI is invalid: " + uri);
    }
  }
}

TEST(WindowsEncodingsTest, EveryConversionReportsItIsUnsupported) {
  using namespace windowsencodings;
  // Passes only when the call throws std::runtime_error with exactly the given text.
  const auto expectError = [](auto&& call, const std::string& text) {
    try {
      call();
      ADD_FAILURE() << "no error, expected " << text;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(e.what(), text);
    }
  };
  expectError([] { utf8ToCurrentEncoding("x"); },
              "utf8ToCurrentEncoding() not supported for the current OS");
  expectError([] { currentEncodingToUtf8("x"); },
              "currentEncodingToUtf8() not supported for the current OS");
  expectError([] { utf8ToUtf16Wstring("x"); },
              "utf8ToUtf16Wstring() not supported for the current OS");
  expectError([] { utf16WstringToUtf8(L"x"); },
              "utf16WstringToUtf8() not supported for the current OS");
}

}  // namespace
}  // namespace qor::independent
