// The text helpers of the tokenizers. The two patterns are matched by hand;
// here they are checked against the standard regular-expression engine (C
// locale, ECMAScript), which defines what they must match.

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NlpTestSupport.hpp"
#include "qor/nlp/Tokenizer.hpp"
#include "qor/testing/SmallStackThread.hpp"
#include "qor/testing/TempFolder.hpp"

namespace qor::nlp {
namespace {

using testing::errorText;

// imbue discards any pattern already held by the regex, so the locale is set first and the pattern
// assigned after it.
std::regex _classicRegex(char const* pattern) {
  std::regex expression;
  expression.imbue(std::locale::classic());
  expression.assign(pattern, std::regex::ECMAScript);
  return expression;
}

std::string _regexWhitespace(std::string const& text) {
  // Removes runs of spaces at either end and replaces inner runs with the single space captured by
  // ( ). For example "  two  leading  " becomes "two leading". Tabs and other whitespace are not
  // touched.
  static std::regex const expression = _classicRegex("^ +| +$|( ) +");
  return std::regex_replace(text, expression, "$1");
}

std::vector<std::string> _regexTokens(std::string const& text) {
  // ECMAScript takes the first alternative that matches, not the longest. Contractions are
  // lowercase only, so "'S" gives "'" and then "S". \d takes one digit per token, so "22" gives
  // two tokens. The underscore counts as \w, so no alternative matches it.
  static std::regex const expression =
      _classicRegex(R"('s|'t|'re|'ve|'m|'ll|'d|[a-zA-Z]+|\d|[^\s\w\d]+)");
  std::vector<std::string> tokens;
  // The iterator skips characters that no alternative matches, such as spaces and underscores, so
  // they never appear as tokens.
  for (std::sregex_iterator match(text.begin(), text.end(), expression), end; match != end;
       ++match) {
    tokens.push_back(match->str());
  }
  return tokens;
}

// Short prompts that reach every alternative and every kind of byte.
std::vector<std::string> const& _shortPrompts() {
  static std::vector<std::string> const prompts = {
      "",
      " ",
      "   ",
      "a",
      " a",
      "a ",
      "  two  leading  ",
      "one two",
      "one  two   three    four",
      "tab\tstays  \t  here",
      "line\nfeed \n  \n",
      "it's they're we've i'm you'll he'd don't",
      "IT'S 'S 'Re 're' '' 'l 'll' 'v ",
      "?'s !'t ''s",
      "a_b __ _a_ a__b",
      "x1y22z333 4",
      "dog-beach!!  ...sunset?",
      "caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC 100",
      "ctrl\x01\x02 del\x7F nul",
      std::string("nul\0inside", 10),
      "\xFF\xFE bytes \x80",
      "\r\v\f mixed \r\n ends",
  };
  return prompts;
}

TEST(TokenizerPatternsTest, MatchTheRegularExpressionsOnShortPrompts) {
  for (std::string const& prompt : _shortPrompts()) {
    EXPECT_EQ(removeExtraWhitespace(prompt), _regexWhitespace(prompt)) << '"' << prompt << '"';
    EXPECT_EQ(determineTokens(prompt), _regexTokens(prompt)) << '"' << prompt << '"';
  }
}

// The alphabet holds the letters of every contraction in both cases, an apostrophe, digits,
// underscore, tabs, a line feed, punctuation, control bytes, é, 0xFF and NUL. Texts are 0 to 14
// characters long, and ASSERT stops at the first text on which the two differ.
TEST(TokenizerPatternsTest, MatchTheRegularExpressionsOnRandomTexts) {
  // NUL is appended separately because inside the literal it would end the string.
  std::string const alphabet = std::string("   aZsStrevlmd'09_\t\n!.-\x01\x7F\xC3\xA9\xFF") + '\0';
  std::mt19937 random(29);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 14);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text.push_back(alphabet[pick(random)]);
    ASSERT_EQ(removeExtraWhitespace(text), _regexWhitespace(text)) << '"' << text << '"';
    ASSERT_EQ(determineTokens(text), _regexTokens(text)) << '"' << text << '"';
  }
}

// The regular-expression engine recursed once per character of a run, so a
// long run of letters or spaces in a prompt overflowed a thread's stack and
// ended the server.
TEST(TokenizerPatternsTest, LongRunsNeedNoStackOfTheirLength) {
  std::string const letters(1000000, 'a');
  std::string const spaces = "x" + std::string(1000000, ' ') + "y" + std::string(1000000, ' ');
  // Runs of a million letters, spaces and punctuation on a 256 KiB stack: each letter or
  // punctuation run stays one token, and the spaces collapse to one between x and y and vanish at
  // the end.
  qor::testing::runOnSmallStack(256 * 1024, [&] {
    EXPECT_EQ(determineTokens(letters), std::vector<std::string>{letters});
    EXPECT_EQ(removeExtraWhitespace(spaces), "x y");
    EXPECT_EQ(determineTokens(std::string(1000000, '!')).size(), 1u);
  });
}

TEST(TokenizerHelpersTest, SplitToPairSplitsAtTheFirstSpace) {
  using Pair = std::pair<std::string, std::string>;
  // Only the first space splits. The rest of the text, including a later space or a trailing '\r',
  // goes to the second part. An empty part on either side is allowed.
  EXPECT_EQ(splitToPair("a b c"), Pair("a", "b c"));
  EXPECT_EQ(splitToPair("a b"), Pair("a", "b"));
  EXPECT_EQ(splitToPair(" b"), Pair("", "b"));
  EXPECT_EQ(splitToPair("a "), Pair("a", ""));
  EXPECT_EQ(splitToPair("a b\r"), Pair("a", "b\r"));
  EXPECT_EQ(errorText([] { splitToPair("ab"); }), "Expected whitespace in string 'ab'!");
}

TEST(TokenizerHelpersTest, SplitGetPairsAndTokenToWord) {
  // Splits on any whitespace and drops empty fields, so whitespace alone gives an empty list.
  EXPECT_EQ(split(" a\tbb\n\nc \r"), (std::vector<std::string>{"a", "bb", "c"}));
  EXPECT_TRUE(split(" \t ").empty());

  // Duplicate adjacent pairs collapse: a b a b has three pairs but only (a, b) and (b, a) are
  // distinct.
  StringPairSet const pairs = getPairs({"a", "b", "a", "b"});
  EXPECT_EQ(pairs.size(), 2u);
  EXPECT_TRUE(pairs.contains({"a", "b"}));
  EXPECT_TRUE(pairs.contains({"b", "a"}));
  EXPECT_TRUE(getPairs({"a"}).empty());

  // A two-byte character (e with acute accent, as the byte encoder writes
  // the bytes C3 A9: U+00C3 U+00A9) is one symbol per encoded byte.
  EXPECT_EQ(tokenToWord("\xC3\x83\xC2\xA9x", true),
            (std::vector<std::string>{"\xC3\x83", "\xC2\xA9", "x</w>"}));
  // Without the end flag, no </w> is added to the last symbol.
  EXPECT_EQ(tokenToWord("ab", false), (std::vector<std::string>{"a", "b"}));
  // An empty token gives no symbols even with the end flag, so no lone "</w>" appears.
  EXPECT_TRUE(tokenToWord("", true).empty());
}

// The arguments are the tokens, the limit, the truncate flag, END as 9 and padding as 0. END is
// appended and the result is padded to the limit. Truncation keeps limit - 1 tokens before END, so
// a limit of 1 leaves only 9. A limit of 0 or -1 leaves the tokens unchanged, with no END.
TEST(TokenizerHelpersTest, EnforceContextLength) {
  struct Case {
    std::vector<int> tokens;
    int contextLength;
    bool truncate;
    std::vector<int> expected;
  };
  // clang-format off
  Case const cases[] = {
      {{7, 8},       5,  false, {7, 8, 9, 0, 0}},
      {{7, 8, 1},    4,  false, {7, 8, 1, 9}},
      {{7, 8, 1, 2}, 4,  true,  {7, 8, 1, 9}},
      {{7, 8, 1, 2}, 3,  true,  {7, 8, 9}},
      {{},           1,  false, {9}},
      {{7},          1,  true,  {9}},
      {{7, 8},       0,  false, {7, 8}},
      {{7, 8},       -1, false, {7, 8}},
  };
  // clang-format on
  for (Case const& c : cases) {
    std::vector<int> tokens = c.tokens;
    enforceContextLength(tokens, c.contextLength, c.truncate, 9, 0);
    EXPECT_EQ(tokens, c.expected) << c.contextLength;
  }
  std::vector<int> tooLong{7, 8, 1, 2};
  EXPECT_EQ(errorText([&] { enforceContextLength(tooLong, 4, false, 9, 0); }),
            "Input is too long for context length!");
  // A refused input is left unchanged: nothing is appended or cut before the throw.
  EXPECT_EQ(tooLong, (std::vector<int>{7, 8, 1, 2}));
}

TEST(TokenizerHelpersTest, LoadCompressedBpeReadsLinesAsTheyAre) {
  qor::testing::TempFolder folder;
  std::string const path = folder.file("lines.gz");
  // Lines come back exactly as written, including the header, a trailing '\r', an empty line and
  // surrounding spaces.
  testing::writeGzipLines(path, {"header", "a b\r", "", " x "});
  EXPECT_EQ(loadCompressedBpe(path), (std::vector<std::string>{"header", "a b\r", "", " x "}));

  std::string const missing = folder.file("missing.gz");
  EXPECT_EQ(errorText([&] { loadCompressedBpe(missing); }),
            "Unable to load tokenizer file " + missing);

  std::string const plain = folder.file("plain.txt");
  std::ofstream(plain) << "not compressed\n";
  // A plain, uncompressed file must fail with some error. Only that an error is thrown is checked.
  EXPECT_NE(errorText([&] { loadCompressedBpe(plain); }), "(nothing thrown)");
}

}  // namespace
}  // namespace qor::nlp
