// The SentencePiece tokenizer on the character model the build trains, with
// vocabulary and special-tokens files written here by hand.

#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuildPaths.hpp"
#include "NlpTestSupport.hpp"
#include "qor/nlp/SentencePieceTokenizer.hpp"
#include "qor/testing/TempFolder.hpp"

#ifndef QOR_TRANSLATOR_FOLDER
#error "QOR_TRANSLATOR_FOLDER must name the translator folder the build writes"
#endif

namespace qor::nlp {
namespace {

using testing::errorText;

// The character model the build trains, shared with the translator folder the manager tests copy.
std::string const MODEL = std::string(QOR_TRANSLATOR_FOLDER) + "/source.spm";
unsigned const NO_LIMIT = std::numeric_limits<unsigned>::max();
// Matches the id of "</s>" in the hand-written vocabulary.
constexpr int END = 1;

class SentencePieceTokenizerTest : public ::testing::Test {
 protected:
  // Overwrites any earlier file of the same name in this test's folder and returns its path.
  std::string write(std::string const& name, std::string const& text) {
    std::string const path = folder_.file(name);
    std::ofstream(path) << text;
    return path;
  }

  // "\u2581" is the model's word boundary. The piece "o" and the id 14 occur
  // twice: the first of each counts ("y" still reads as 14, 14 as "x").
  std::string vocabulary() {
    return write("vocab.json",
                 "{\"<pad>\": 0, \"</s>\": \"1\", \"\xE2\x96\x81\": 10, \"d\": 11, \"o\": 12, "
                 "\"g\": 13, \"o\": 99, \"x\": 14, \"y\": 14, \"<unk>\": 2}");
  }

  qor::testing::TempFolder folder_;
};

// As the cases show, each word begins with the boundary id 10 and pieces absent from the
// vocabulary give no id. "cat dog" is 10 for cat's boundary alone, then 10 11 12 13. In "xyz", z
// is dropped and y reads as 14. The empty text is END alone.
TEST_F(SentencePieceTokenizerTest, TokenizesByTheVocabulary) {
  SentencePieceTokenizer const tokenizer(MODEL, vocabulary(), END);
  struct Case {
    std::string text;
    std::vector<int> ids;
  };
  // clang-format off
  Case const cases[] = {
      {"",        {END}},
      {"dog",     {10, 11, 12, 13, END}},
      {"dog go",  {10, 11, 12, 13, 10, 13, 12, END}},
      {"cat dog", {10, 10, 11, 12, 13, END}},
      {"xyz",     {10, 14, 14, END}},
  };
  // clang-format on
  for (Case const& c : cases) {
    EXPECT_EQ(tokenizer.tokenize(c.text, NO_LIMIT, true), c.ids) << c.text;
  }
  // With truncation and a limit of 3, the first two ids are kept and END takes the last place: 10
  // 11 END.
  EXPECT_EQ(tokenizer.tokenize("dog", 3, true), (std::vector<int>{10, 11, END}));
  EXPECT_EQ(tokenizer.tokenize("d", 5, false), (std::vector<int>{10, 11, END, END, 0}));
  // "dog" makes five ids, more than 3, and without truncation it is refused.
  EXPECT_EQ(errorText([&] { tokenizer.tokenize("dog", 3, false); }),
            "Input is too long for context length!");
}

// With the special-tokens file, every value in it is left out of the text, even the entry named
// "other", so id 14 ("x") vanishes. Without the file, 14 decodes to "x" between d and o. Id 500 is
// not in the vocabulary and is left out in both cases.
TEST_F(SentencePieceTokenizerTest, DetokenizeLeavesOutSpecialPiecesAndUnknownIds) {
  std::string const special = write(
      "special.json", "{\"pad_token\": \"<pad>\", \"eos_token\": \"</s>\", \"other\": \"x\"}");
  SentencePieceTokenizer const withSpecials(MODEL, vocabulary(), END, special);
  SentencePieceTokenizer const without(MODEL, vocabulary(), END);
  std::vector<int> const ids{0, 10, 11, 14, 12, 500, 13, 10, 13, 12, 1};
  EXPECT_EQ(withSpecials.detokenize(ids), "dog go");
  EXPECT_EQ(without.detokenize(ids), "dxog go");
  EXPECT_EQ(withSpecials.detokenize({}), "");
}

TEST_F(SentencePieceTokenizerTest, WithoutVocabularyTheModelNumbers) {
  SentencePieceTokenizer const own(MODEL, END);
  SentencePieceTokenizer const built(MODEL, std::string(QOR_TRANSLATOR_FOLDER) + "/vocab.json",
                                     END);
  std::string const text = "Ein Hund am Strand";
  std::vector<int> const ids = own.tokenize(text, NO_LIMIT, true);
  EXPECT_EQ(ids.size(), text.size() + 2);
  EXPECT_EQ(ids, built.tokenize(text, NO_LIMIT, true));
  EXPECT_EQ(own.detokenize(ids), text);
}

TEST_F(SentencePieceTokenizerTest, RefusesMissingAndMalformedFiles) {
  std::string const missingModel = folder_.file("missing.spm");
  // rfind with position 0 tests that the message begins with the documented prefix. The status
  // text after it is not checked.
  EXPECT_EQ(errorText([&] {
              SentencePieceTokenizer(missingModel, END);
            }).rfind("Error while trying to load model from '" + missingModel + "': ", 0),
            0u);
  std::string const missing = folder_.file("missing.json");
  EXPECT_NE(
      errorText([&] { SentencePieceTokenizer(MODEL, missing, END); }).find("cannot open file"),
      std::string::npos);
  // The vocabularies hold a fraction, a nested object, a non-numeric string, a number beyond int
  // and truncated JSON. Each must make construction throw something.
  for (std::string const& text : {std::string("{\"a\": 1.5}"), std::string("{\"a\": {\"b\": 1}}"),
                                  std::string("{\"a\": \"x\"}"),
                                  std::string("{\"a\": 99999999999}"), std::string("{\"a\": 1")}) {
    std::string const path = write("bad.json", text);
    EXPECT_NE(errorText([&] { SentencePieceTokenizer(MODEL, path, END); }), "(nothing thrown)")
        << text;
  }
  // A special-tokens path that does not exist is refused like a missing vocabulary, even when the
  // vocabulary itself is valid.
  std::string const special = folder_.file("no-special.json");
  EXPECT_NE(errorText([&] {
              SentencePieceTokenizer(MODEL, vocabulary(), END, special);
            }).find("cannot open file"),
            std::string::npos);
}

}  // namespace
}  // namespace qor::nlp
