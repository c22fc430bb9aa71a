// The byte-level BPE tokenizer on merges files written here with chosen
// merges at chosen ranks, and on the placeholder file the build learns.

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "BuildPaths.hpp"
#include "NlpTestSupport.hpp"
#include "qor/nlp/SimpleTokenizer.hpp"
#include "qor/testing/SmallStackThread.hpp"
#include "qor/testing/TempFolder.hpp"

#ifndef QOR_BPE_MERGES
#error "QOR_BPE_MERGES must name the merges file the build writes"
#endif

namespace qor::nlp {
namespace {

using testing::errorText;

// Framing ids: START opens every tokenized prompt and END closes it when a context length applies.
constexpr int START = 49406;
constexpr int END = 49407;

// The ids [START, ids..., END] padded with zeros to 77.
std::vector<int> _framed(std::vector<int> ids) {
  ids.insert(ids.begin(), START);
  ids.push_back(END);
  // Pads with id 0 up to 77, or cuts longer input to 77. For example {320} becomes START, 320, END
  // and 74 zeros.
  ids.resize(77, 0);
  return ids;
}

// A tokenizer whose only merges are (a, b) at rank 0, (ab, c</w>) at rank 1
// and (a, a) at rank 2.
class SmallMergesTest : public ::testing::Test {
 protected:
  // The temporary folder is deleted when this function returns. The tokenizer has already read the
  // file in its constructor and is kept for the whole suite.
  static void SetUpTestSuite() {
    qor::testing::TempFolder folder;
    std::string const path = folder.file("merges.txt.gz");
    // Ranks without an entry are filled by writeMerges with merges that never apply.
    testing::writeMerges(path, {{0, "a b"}, {1, "ab c</w>"}, {2, "a a"}});
    tokenizer_ = std::make_unique<SimpleTokenizer>(path);
  }
  static void TearDownTestSuite() { tokenizer_.reset(); }

  // Defaults are a context length of 77 without truncation, so longer input throws.
  static std::vector<int> ids(std::string const& text, unsigned contextLength = 77,
                              bool truncate = false) {
    return tokenizer_->tokenize(text, contextLength, truncate);
  }

  static std::unique_ptr<SimpleTokenizer> tokenizer_;
};

std::unique_ptr<SimpleTokenizer> SmallMergesTest::tokenizer_;

// Worked ids. a is 64, so a</w> is 320. "abc": rank 0 gives ab, then rank 1 gives abc</w>, which
// is 512 + 1. "abd": ab is 512, then d</w> is 256 + 67. "aaa": the leftmost a a merges (514) and
// a</w> stays. "it's": the pattern keeps 's whole, with ' at 6. The underscore in "a_b" matches no
// alternative and is dropped. é is the bytes C3 and A9, at 127 and 102.
TEST_F(SmallMergesTest, PromptsToIds) {
  struct Case {
    std::string text;
    std::vector<int> ids;
  };
  // Ids: 0-255 the bytes in byte-order-list order (a = 97 is at 64), 256-511
  // the same ending a word, 512 + rank the merges.
  // clang-format off
  Case const cases[] = {
      {"",                      {}},
      {"a",                     {320}},
      {"abc",                   {513}},
      {"abd",                   {512, 256 + 67}},
      {"aaa",                   {514, 320}},
      {"  ABC   A  ",           {513, 320}},
      {"abc a",                 {513, 320}},
      {"a\tb",                  {320, 321}},
      {"it's",                  {72, 256 + 83, 6, 256 + 82}},
      {"a_b",                   {320, 321}},
      {"\xC3\xA9",              {127, 256 + 102}},
  };
  // clang-format on
  for (Case const& c : cases) {
    EXPECT_EQ(ids(c.text), _framed(c.ids)) << '"' << c.text << '"';
  }
}

// Rank 2 merges a a only where neither symbol ends the word. In "aaaa", the symbols a a a a</w>
// give aa at the left, and the next pair a, a</w> is a different pair. An empty word still yields
// the lone end marker.
TEST_F(SmallMergesTest, BpeMergesFromTheLeftRoundByRound) {
  EXPECT_EQ(tokenizer_->bpe("abc"), "abc</w>");
  EXPECT_EQ(tokenizer_->bpe("abd"), "ab d</w>");
  EXPECT_EQ(tokenizer_->bpe("aaa"), "aa a</w>");
  EXPECT_EQ(tokenizer_->bpe("aaaa"), "aa a a</w>");
  EXPECT_EQ(tokenizer_->bpe("x"), "x</w>");
  EXPECT_EQ(tokenizer_->bpe(""), "</w>");
}

// Each input byte becomes one character of the byte encoder. Printable ASCII maps to itself. Each
// byte of a multi-byte character is encoded on its own, so é becomes two two-byte characters.
TEST_F(SmallMergesTest, EncodeBytesUsesTheByteEncoder) {
  EXPECT_EQ(tokenizer_->encodeBytes("A"), "A");
  EXPECT_EQ(tokenizer_->encodeBytes(" "), "\xC4\xA0");                   // U+0120
  EXPECT_EQ(tokenizer_->encodeBytes(std::string(1, '\0')), "\xC4\x80");  // U+0100
  EXPECT_EQ(tokenizer_->encodeBytes("\x7F"), "\xC4\xA1");                // U+0121
  EXPECT_EQ(tokenizer_->encodeBytes("\xAD"), "\xC5\x83");                // U+0143
  EXPECT_EQ(tokenizer_->encodeBytes("\xC3\xA9"), "\xC3\x83\xC2\xA9");
}

TEST_F(SmallMergesTest, ContextLength) {
  // Each "a " is one word, id 320. 75 words plus START and END fill 77 exactly, and a 76th
  // overflows.
  auto const words = [](int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "a ";
    return text;
  };
  std::vector<int> const full = ids(words(75));
  EXPECT_EQ(full, _framed(std::vector<int>(75, 320)));
  EXPECT_EQ(errorText([&] { ids(words(76)); }), "Input is too long for context length!");
  // Truncation keeps the first 75 words and closes with END, whether the text has 76 or 100 words.
  EXPECT_EQ(ids(words(76), 77, true), full);
  EXPECT_EQ(ids(words(100), 77, true), full);

  std::vector<int> unlimited(101, 320);
  unlimited.front() = START;
  // A context length of 0 means no limit. Only START is added: no END and no padding, so 100 words
  // give 101 ids. 1u << 31 gives the same result.
  EXPECT_EQ(ids(words(100), 0), unlimited);
  EXPECT_EQ(ids(words(100), 1u << 31), unlimited);
  // A limit of 3 leaves room for one word between START and END.
  EXPECT_EQ(ids(words(2), 3, true), (std::vector<int>{START, 320, END}));
}

TEST(SimpleTokenizerTest, RefusesShortAndBrokenFiles) {
  qor::testing::TempFolder folder;
  std::string const shortFile = folder.file("short.gz");
  // MERGE_COUNT lines are one short, because the first line of the file is a header, as
  // writeMerges writes it.
  std::vector<std::string> lines(SimpleTokenizer::MERGE_COUNT, "a b");
  testing::writeGzipLines(shortFile, lines);
  EXPECT_EQ(errorText([&] { SimpleTokenizer{shortFile}; }),
            "Tokenizer file " + shortFile + " has fewer than 48895 lines");

  std::string const noSpace = folder.file("nospace.gz");
  lines.push_back("a b");
  // One more line passes the length check. A merge line without a space is then refused with
  // splitToPair's message.
  lines[7] = "ab";
  testing::writeGzipLines(noSpace, lines);
  EXPECT_EQ(errorText([&] { SimpleTokenizer{noSpace}; }), "Expected whitespace in string 'ab'!");

  std::string const missing = folder.file("missing.gz");
  EXPECT_EQ(errorText([&] { SimpleTokenizer{missing}; }),
            "Unable to load tokenizer file " + missing);
}

// The plain loop of rounds: recompute all pairs, merge every occurrence of
// the lowest-ranked one from the left, until no pair has a rank.
std::string _plainBpe(std::string const& token, std::unordered_map<std::string, int> const& ranks) {
  // The reference implementation: tokenToWord with true marks the last symbol with </w>, and a
  // word of fewer than two symbols comes back as itself plus "</w>".
  std::vector<std::string> symbols = tokenToWord(token, true);
  if (symbols.size() < 2) return token + "</w>";
  while (symbols.size() > 1) {
    int best = std::numeric_limits<int>::max();
    std::pair<std::string, std::string> chosen;
    // Among all distinct adjacent pairs, the one with the lowest rank wins. Pairs without a rank
    // are ignored.
    for (auto const& pair : getPairs(symbols)) {
      auto const found = ranks.find(pair.first + " " + pair.second);
      if (found != ranks.end() && found->second < best) {
        best = found->second;
        chosen = pair;
      }
    }
    // No pair has a rank, so no further merge can apply.
    if (best == std::numeric_limits<int>::max()) break;
    std::vector<std::string> merged;
    for (std::size_t i = 0; i < symbols.size();) {
      // After a merge, the scan jumps past both symbols. In a a a only the left two merge, the
      // same leftmost rule the tokenizer must follow.
      if (i + 1 < symbols.size() && symbols[i] == chosen.first && symbols[i + 1] == chosen.second) {
        merged.push_back(chosen.first + chosen.second);
        i += 2;
      } else {
        merged.push_back(symbols[i++]);
      }
    }
    symbols = std::move(merged);
  }
  std::string joined;
  // The symbols are joined with single spaces, the form bpe returns, e.g. "aa a</w>".
  for (auto const& symbol : symbols) joined += (joined.empty() ? "" : " ") + symbol;
  return joined;
}

TEST(SimpleTokenizerTest, BpeAgreesWithThePlainLoopOnRandomWords) {
  // Merges built on one another over three letters, at shuffled ranks, so
  // that a merge often makes a pair of lower rank than its own.
  std::mt19937 random(2029);
  // Each new merge's result joins inner or endings, so later merges can use it as a part. About
  // one merge in three takes a word-final right part.
  std::vector<std::string> inner{"a", "b", "c"};
  std::vector<std::string> endings{"a</w>", "b</w>", "c</w>"};
  std::vector<std::string> merges;
  while (merges.size() < 150) {
    std::string const left = inner[random() % inner.size()];
    bool const ends = random() % 3 == 0;
    std::string const right =
        ends ? endings[random() % endings.size()] : inner[random() % inner.size()];
    std::string const line = left + " " + right;
    // Duplicate lines are skipped, so the 150 merges are distinct.
    if (std::find(merges.begin(), merges.end(), line) != merges.end()) continue;
    merges.push_back(line);
    (ends ? endings : inner).push_back(left + right);
  }
  // The 150 merges take the first 150 of the shuffled ranks 0 to 399, so their ranks are sparse
  // and unrelated to the order they were built in. writeMerges fills the rest.
  std::vector<int> ranks(400);
  for (int i = 0; i < 400; ++i) ranks[i] = i;
  std::shuffle(ranks.begin(), ranks.end(), random);
  std::map<int, std::string> chosen;
  std::unordered_map<std::string, int> rankOf;
  for (std::size_t i = 0; i < merges.size(); ++i) {
    chosen[ranks[i]] = merges[i];
    rankOf[merges[i]] = ranks[i];
  }
  qor::testing::TempFolder folder;
  testing::writeMerges(folder.file("random.gz"), chosen);
  SimpleTokenizer const tokenizer(folder.file("random.gz"));
  // 3000 words of 1 to 40 letters from a, b and c. ASSERT stops at the first disagreement and
  // prints the word.
  for (int round = 0; round < 3000; ++round) {
    std::string word;
    for (int i = 1 + static_cast<int>(random() % 40); i > 0; --i)
      word.push_back("abc"[random() % 3]);
    ASSERT_EQ(tokenizer.bpe(word), _plainBpe(word, rankOf)) << word;
  }
}

class BuiltMergesTest : public ::testing::Test {
 protected:
  // Loads the merges file the build learns, once for the whole suite.
  static void SetUpTestSuite() { tokenizer_ = std::make_unique<SimpleTokenizer>(QOR_BPE_MERGES); }
  static void TearDownTestSuite() { tokenizer_.reset(); }
  static std::unique_ptr<SimpleTokenizer> tokenizer_;
};

std::unique_ptr<SimpleTokenizer> BuiltMergesTest::tokenizer_;

// The texts of all ids, derived from the file as the vocabulary is, and the
// byte each byte-encoder character stands for.
struct Vocabulary {
  std::vector<std::string> texts;
  std::map<std::string, char> bytes;
};

// Rebuilds the id order. The printable bytes 33 to 126 and 161 to 255 come first, except 173. The
// remaining bytes follow in ascending order. Then come the same 256 with </w>, then one entry per
// merge line.
Vocabulary _vocabularyOf(std::string const& path, SimpleTokenizer const& tokenizer) {
  Vocabulary vocabulary;
  std::vector<int> order;
  for (int b = 33; b < 256; ++b) {
    if (b <= 126 || (b >= 161 && b != 173)) order.push_back(b);
  }
  for (int b = 0; b < 256; ++b) {
    if (!(b >= 33 && b <= 126) && !(b >= 161 && b != 173)) order.push_back(b);
  }
  for (int b : order) {
    // A single byte goes through encodeBytes to get its encoded character. bytes inverts that
    // mapping for decoding.
    std::string const encoded = tokenizer.encodeBytes(std::string(1, static_cast<char>(b)));
    vocabulary.texts.push_back(encoded);
    vocabulary.bytes[encoded] = static_cast<char>(b);
  }
  for (std::size_t i = 0; i < 256; ++i) vocabulary.texts.push_back(vocabulary.texts[i] + "</w>");
  std::vector<std::string> const lines = loadCompressedBpe(path);
  for (std::size_t i = 1; i <= SimpleTokenizer::MERGE_COUNT; ++i) {
    auto const pair = splitToPair(lines[i]);
    vocabulary.texts.push_back(pair.first + pair.second);
  }
  return vocabulary;
}

// Each id's text is split into encoded characters that are mapped back to bytes, and </w> becomes
// a space. The expected text is lowercased, with punctuation and 's split off as separate words.
TEST_F(BuiltMergesTest, IdsMapBackToTheWordsOfThePrompt) {
  Vocabulary const vocabulary = _vocabularyOf(QOR_BPE_MERGES, *tokenizer_);
  std::string const prompt = "A dog on the beach at sunset, children's kites (2 of them)";
  std::vector<int> const ids = tokenizer_->tokenize(prompt, 77, false);
  ASSERT_EQ(ids.front(), START);
  std::string text;
  for (int const id : ids) {
    if (id == START) continue;
    // Stops at END, so the zero padding after it is never decoded.
    if (id == END) break;
    std::string piece = vocabulary.texts.at(static_cast<std::size_t>(id));
    bool const ends = piece.ends_with("</w>");
    if (ends) piece.resize(piece.size() - 4);
    for (std::string const& symbol : tokenToWord(piece, false)) text += vocabulary.bytes.at(symbol);
    if (ends) text += ' ';
  }
  EXPECT_EQ(text, "a dog on the beach at sunset , children 's kites ( 2 of them ) ");
  // Learned merges make whole words of common ones.
  EXPECT_LT(ids.size() - std::count(ids.begin(), ids.end(), 0), 20u);
}

// The regular-expression engine recursed per character and bpe recomputed
// all pairs of a word after every merge: a prompt of a million letters
// overflowed the stack or ran for hours.
TEST_F(BuiltMergesTest, AMillionLetterPromptEncodesOnAnOrdinaryStack) {
  // A million random letters with half a million spaces on each side, run on an 8 MiB stack.
  std::mt19937 random(7);
  std::string word;
  for (int i = 0; i < 1000000; ++i) word.push_back(static_cast<char>('a' + random() % 26));
  std::string const spaced = std::string(500000, ' ') + word + std::string(500000, ' ');
  qor::testing::runOnSmallStack(8 * 1024 * 1024, [&] {
    // With truncation, the 77 ids end with END.
    std::vector<int> const cut = tokenizer_->tokenize(spaced, 77, true);
    EXPECT_EQ(cut.size(), 77u);
    EXPECT_EQ(cut.back(), END);
    // With no limit the whole word is encoded. Its first 76 ids, START and 75 tokens, must equal
    // the truncated ones, so the surrounding spaces change nothing.
    std::vector<int> const whole = tokenizer_->tokenize(word, 0, true);
    EXPECT_GT(whole.size(), 100000u);
    EXPECT_EQ(std::vector<int>(whole.begin(), whole.begin() + 76),
              std::vector<int>(cut.begin(), cut.begin() + 76));
  });
}

}  // namespace
}  // namespace qor::nlp
