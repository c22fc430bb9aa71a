// The translator over fake networks that record what they are given and
// answer with scripted outputs, with the tokenizer files the build writes
// and a configuration written here.

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <gtest/gtest.h>

#include "BuildPaths.hpp"
#include "NlpTestSupport.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"
#include "qor/nlp/Translator.hpp"
#include "qor/testing/TempFolder.hpp"

#ifndef QOR_TRANSLATOR_FOLDER
#error "QOR_TRANSLATOR_FOLDER must name the translator folder the build writes"
#endif

namespace qor::nlp {
namespace {

using neural_net_interface::Shape;
using neural_net_interface::Tensor;
using neural_net_interface::UnderlyingDataType;
using testing::errorText;
using TensorMap = std::unordered_map<std::string, std::shared_ptr<Tensor>>;

// The build's folder with source.spm, target.spm, vocab.json and special_tokens_map.json, from
// which every translator and the id-lookup tokenizer here are made.
std::string const FOLDER = QOR_TRANSLATOR_FOLDER;
constexpr int START = 0;  // "<pad>", the decoder start
constexpr int END = 1;    // "</s>"
// The number of logits per position. Every scripted decoder row is padded or cut to this width, so
// the error texts below read "x130" and any id a row points at must be below 130.
constexpr int WIDTH = 130;

// Reads shape-total elements from the raw bytes as ints without checking the tensor's type, so it
// may only be given tensors whose elements are 4-byte ints, such as the id and mask inputs.
std::vector<int> _ints(Tensor const& tensor) {
  std::vector<int> values(static_cast<std::size_t>(tensor.shape()->total()));
  std::memcpy(values.data(), tensor.data(), values.size() * sizeof(int));
  return values;
}

// `values` must hold at least as many floats as `shape` counts; the tensor is declared FLOAT32
// over their bytes.
std::shared_ptr<Tensor> _floats(Shape const& shape, std::vector<float> const& values) {
  return std::make_shared<Tensor>(reinterpret_cast<std::uint8_t const*>(values.data()), shape,
                                  UnderlyingDataType::FLOAT32);
}

// One call of a network: the inputs as given (with a copy of each id
// tensor under its name + "#copy"), the output names asked for and the
// result.
struct Call {
  // Holds the very tensors the translator passed, plus a "#copy" snapshot of each INT32 one taken
  // at the moment of the call.
  TensorMap inputs;
  std::vector<std::string> outputs;
  // Holds the same tensor pointers that were returned, so a test can check by identity that the
  // decoder got the encoder's output.
  TensorMap results;
};

// A network whose outputs a function computes from its inputs and the
// number of the call (from 0); it keeps every call.
class FakeNet : public neural_net_interface::NeuralNet {
 public:
  using Script = std::function<TensorMap(TensorMap const&, int)>;
  // The script gets each call's inputs and the index of that call, which starts at 0 and increases
  // by 1 per forward.
  explicit FakeNet(Script script) : script_(std::move(script)) {}

  // Declares [1, length] for every input; nothing is declared without it.
  void declareLength(int length) { declaredLength_ = length; }
  // Answers the same shape for any input name. Without `declareLength` it answers null, which the
  // translator treats as no declared length.
  std::shared_ptr<Shape> getInputShapeOf(std::string const&) const override {
    return declaredLength_ ? std::make_shared<Shape>(Shape{1, *declaredLength_}) : nullptr;
  }

  neural_net_interface::InferenceEngine getInferenceEngine() const override {
    return neural_net_interface::InferenceEngine::CORE_ML;
  }
  std::vector<std::string> getLayerNames(bool const&) const override { return {}; }
  std::vector<std::string> getInputNames() const override { return {}; }
  std::vector<std::string> getOutputNames() const override { return {}; }
  std::shared_ptr<Shape> getInputShape() const override { return nullptr; }
  TensorMap forward(std::shared_ptr<Tensor> const&,
                    std::vector<std::string> const&) const override {
    // Only the named-input forward is scripted, so any use of this overload shows up as this error
    // text in a test.
    throw std::logic_error("single-input forward");
  }
  TensorMap forward(TensorMap const& inputs,
                    std::vector<std::string> const& outputs) const override {
    // `forward` is const but appends to `calls_`. The lock keeps each call's run number and its
    // place in `calls_` in step when calls overlap.
    std::lock_guard const lock(mutex_);
    // The ids tensor is rewritten between runs: keep a copy of each.
    TensorMap kept = inputs;
    // The plain entry still points at the live tensor, which lets a test compare runs by identity;
    // the "#copy" entry freezes its values at this call.
    for (auto const& [name, tensor] : inputs) {
      if (tensor && tensor->type() == UnderlyingDataType::INT32) {
        kept[name + "#copy"] = std::make_shared<Tensor>(*tensor);
      }
    }
    // The run number is the count of calls recorded so far, read before this call is appended: 0
    // for the first call, 3 for the fourth.
    TensorMap results = script_(inputs, static_cast<int>(calls_.size()));
    calls_.push_back({std::move(kept), outputs, results});
    return results;
  }

  // Returns a reference into the record, meant to be read after `translate` returns; a later
  // forward may grow the vector under it.
  std::vector<Call> const& calls() const { return calls_; }

 private:
  Script script_;
  std::optional<int> declaredLength_;
  mutable std::mutex mutex_;
  mutable std::vector<Call> calls_;
};

// The encoder of the placeholders: ids times mask as hidden states [1, M, 1].
TensorMap _copyEncoder(TensorMap const& inputs, int) {
  // Each hidden state is id × mask, so padding reads 0. For example, ids {w, a, b, 1, 1, 1, 1, 1}
  // with mask {1, 1, 1, 1, 0, 0, 0, 0} give {w, a, b, 1, 0, 0, 0, 0}, one value per position in
  // shape [1, M, 1].
  std::vector<int> const ids = _ints(*inputs.at("input_ids"));
  std::vector<int> const mask = _ints(*inputs.at("attention_mask"));
  std::vector<float> hidden;
  for (std::size_t i = 0; i < ids.size(); ++i)
    hidden.push_back(static_cast<float>(ids[i] * mask[i]));
  return {{"last_hidden_state", _floats(Shape{1, static_cast<int>(ids.size()), 1}, hidden)}};
}

// Logits [1, M, WIDTH] whose row i is made by `row(i, hidden[i])`.
using RowScript = std::function<std::vector<float>(int position, int hidden, int run)>;

// Makes one logits row per encoder position, M in all, whatever the decoder's ids hold. Each row
// is built from its position, the source id carried in the hidden state at that position, and the
// run number.
FakeNet::Script _decoder(RowScript row) {
  return [row](TensorMap const& inputs, int run) -> TensorMap {
    std::vector<float> const hidden = inputs.at("encoder_hidden_states")->flattenAsFloat();
    std::vector<float> logits;
    for (std::size_t i = 0; i < hidden.size(); ++i) {
      // The float hidden state is cast back to int, which recovers the source id exactly because
      // the ids are small integers.
      std::vector<float> values = row(static_cast<int>(i), static_cast<int>(hidden[i]), run);
      values.resize(WIDTH, 0.0f);
      logits.insert(logits.end(), values.begin(), values.end());
    }
    return {{"logits", _floats(Shape{1, static_cast<int>(hidden.size()), WIDTH}, logits)}};
  };
}

// A row whose only maximum is `index`. `index` must be below WIDTH.
std::vector<float> _oneHot(int index) {
  std::vector<float> values(WIDTH, 0.0f);
  values[static_cast<std::size_t>(index)] = 1.0f;
  return values;
}

class TranslatorTest : public ::testing::Test {
 protected:
  // Every call overwrites the same config.json in the temporary folder and returns its path, so a
  // translator must be made before the next call rewrites the file.
  std::string config(std::string const& text) {
    std::string const path = folder_.file("config.json");
    std::ofstream(path) << text;
    return path;
  }

  // For example, config(8) writes {"bos_token_id": 0, "decoder_start_token_id": 0, "pad_token_id":
  // 0, "eos_token_id": 1, "max_length": 8}.
  std::string config(int maxLength) {
    return config("{\"bos_token_id\": 0, \"decoder_start_token_id\": " + std::to_string(START) +
                  ", \"pad_token_id\": 0, \"eos_token_id\": " + std::to_string(END) +
                  ", \"max_length\": " + std::to_string(maxLength) + "}");
  }

  // A translator over `encoder` and a decoder scripted by `row`.
  std::unique_ptr<Seq2SeqTranslator> make(std::string const& configuration, RowScript row,
                                          FakeNet::Script encoder = _copyEncoder) {
    // Each `make` replaces both fakes, so `encoder_->calls()` and `decoder_->calls()` always
    // describe the translator made last.
    encoder_ = std::make_shared<FakeNet>(std::move(encoder));
    decoder_ = std::make_shared<FakeNet>(_decoder(std::move(row)));
    return std::make_unique<Seq2SeqTranslator>(
        FOLDER + "/source.spm", FOLDER + "/target.spm", configuration, FOLDER + "/vocab.json",
        FOLDER + "/special_tokens_map.json", encoder_, decoder_);
  }

  // The model's ids of one character's piece and of the word boundary.
  static std::vector<int> ids(std::string const& character) {
    // A function-local static, built once and shared by every test, over the same source model and
    // vocabulary the translators use.
    static SentencePieceTokenizer const tokenizer(FOLDER + "/source.spm", FOLDER + "/vocab.json",
                                                  END);
    return tokenizer.tokenize(character, std::numeric_limits<unsigned>::max(), true);
  }
  // A single character tokenizes to [boundary, piece, END]; at(1) is the piece and at(0) the
  // boundary, as the source ids in the first test show.
  static int pieceId(std::string const& character) { return ids(character).at(1); }
  static int boundaryId() { return ids("a").at(0); }

  qor::testing::TempFolder folder_;
  std::shared_ptr<FakeNet> encoder_;
  std::shared_ptr<FakeNet> decoder_;
};

TEST_F(TranslatorTest, PadsWithTheEndIdMasksAndPassesTheSameTensorsEveryRun) {
  // With this decoder, run k picks the source id at position k, so the output reproduces the
  // input's pieces.
  auto const translator = make(config(8), [](int, int hidden, int) { return _oneHot(hidden); });
  EXPECT_EQ(translator->translate("ab"), "ab");

  // "ab" becomes four ids, padded with END up to max_length 8, with a mask of four 1s.
  std::vector<int> const source = {boundaryId(), pieceId("a"), pieceId("b"), END};
  ASSERT_EQ(encoder_->calls().size(), 1u);
  Call const& encoded = encoder_->calls()[0];
  EXPECT_EQ(encoded.outputs, std::vector<std::string>{"last_hidden_state"});
  EXPECT_EQ(_ints(*encoded.inputs.at("input_ids")),
            (std::vector<int>{source[0], source[1], source[2], END, END, END, END, END}));
  EXPECT_EQ(_ints(*encoded.inputs.at("attention_mask")),
            (std::vector<int>{1, 1, 1, 1, 0, 0, 0, 0}));

  // The decoder reproduces the four source ids: four runs, the last ending on E.
  ASSERT_EQ(decoder_->calls().size(), 4u);
  // The decoder ids start as START followed by END padding. After run k, position k + 1 holds the
  // id that run picked. Run 3 picks END, which ends decoding.
  std::vector<int> expected{START, END, END, END, END, END, END, END};
  for (std::size_t run = 0; run < 4; ++run) {
    Call const& call = decoder_->calls()[run];
    EXPECT_EQ(call.outputs, std::vector<std::string>{"logits"});
    EXPECT_EQ(call.inputs.at("encoder_attention_mask"), encoded.inputs.at("attention_mask"));
    EXPECT_EQ(call.inputs.at("encoder_hidden_states"), encoded.results.at("last_hidden_state"));
    EXPECT_EQ(_ints(*call.inputs.at("input_ids#copy")), expected) << run;
    expected[run + 1] = source[run];
  }
  // The same tensor object reaches the decoder in run 0 and run 3: one ids tensor is rewritten in
  // place rather than a new one being made per run.
  EXPECT_EQ(decoder_->calls()[0].inputs.at("input_ids"),
            decoder_->calls()[3].inputs.at("input_ids"));
}

TEST_F(TranslatorTest, StopsOnTheEndIdOrAfterMaxLengthRuns) {
  // E at the first step: [S, E], both special: the empty text.
  auto const ending = make(config(8), [](int, int, int) { return _oneHot(END); });
  EXPECT_EQ(ending->translate("ab"), "");
  EXPECT_EQ(decoder_->calls().size(), 1u);

  // Never E: M runs, M + 1 ids.
  int const a = pieceId("a");
  // Source "b" is three ids, which fit max_length 6. Since no row ever points at END, decoding
  // stops after 6 runs and 6 picked "a" pieces.
  auto const endless = make(config(6), [a](int, int, int) { return _oneHot(a); });
  EXPECT_EQ(endless->translate("b"), "aaaaaa");
  EXPECT_EQ(decoder_->calls().size(), 6u);

  // An empty text is its end id alone and still translated.
  auto const empty = make(config(1), [](int, int hidden, int) { return _oneHot(hidden); });
  EXPECT_EQ(empty->translate(""), "");
  EXPECT_EQ(_ints(*encoder_->calls()[0].inputs.at("input_ids")), std::vector<int>{END});
}

TEST_F(TranslatorTest, ArgMaxKeepsTheLowestIndexAndIgnoresNaN) {
  int const a = pieceId("a");
  int const b = pieceId("b");
  float const nan = std::numeric_limits<float>::quiet_NaN();
  // Rows depend only on position, so "xyz" just needs enough source positions (at least four) for
  // rows 0 to 3 to be read.
  auto const translator = make(config(8), [=](int position, int, int) {
    std::vector<float> values(WIDTH, 0.0f);
    if (position == 0) {
      values[a] = values[b] = 5.0f;  // a tie: the lower index
    } else if (position == 1) {
      values[0] = nan;  // NaN first: never replaced
      values[b] = 9.0f;
    } else if (position == 2) {
      values[b] = 3.0f;  // NaN later: never chosen
      values[a] = nan;
    } else {
      values[END] = 1.0f;
    }
    return values;
  });
  std::string const lower = a < b ? "a" : "b";
  // The id 0 picked at position 1 is START/pad, a special id that drops out of the text, leaving
  // the lower of a and b followed by b.
  EXPECT_EQ(translator->translate("xyz"), lower + "b");
  EXPECT_EQ(_ints(*decoder_->calls().back().inputs.at("input_ids#copy")),
            (std::vector<int>{START, std::min(a, b), 0, b, END, END, END, END}));
}

TEST_F(TranslatorTest, RefusesTooManyIds) {
  // "ab" is the boundary piece, a, b and E: exactly M = 4 ids, no padding.
  auto const translator = make(config(4), [](int, int hidden, int) { return _oneHot(hidden); });
  EXPECT_EQ(translator->translate("ab"), "ab");
  EXPECT_EQ(_ints(*encoder_->calls()[0].inputs.at("attention_mask")),
            (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(errorText([&] { translator->translate("abc"); }),
            "Input length exceeds the maximum of 4 tokens!");
  EXPECT_EQ(encoder_->calls().size(), 1u);

  // A max_length of 0 or below is accepted when the translator is made, but then refuses every
  // text, since even "" is one id.
  auto const none = make(config(0), [](int, int hidden, int) { return _oneHot(hidden); });
  EXPECT_EQ(errorText([&] { none->translate(""); }),
            "Input length exceeds the maximum of 0 tokens!");
  auto const negative = make(config(-3), [](int, int hidden, int) { return _oneHot(hidden); });
  EXPECT_EQ(errorText([&] { negative->translate(""); }),
            "Input length exceeds the maximum of -3 tokens!");
}

// max_length was taken as it stood, so a configuration with a length far
// beyond the networks' had every translation allocate and run that many
// positions; it is bounded by the length the networks declare for their id
// and mask inputs, or by 1024 when they declare none.
TEST_F(TranslatorTest, MaxLengthIsBoundedByWhatTheNetworksTake) {
  auto const copy = [](int, int hidden, int) { return _oneHot(hidden); };
  struct LengthCase {
    int maxLength;
    std::optional<int> encoderLength;
    std::optional<int> decoderLength;
    std::string error;  // empty: made
  };
  std::string const prefix = "Seq2SeqTranslator: max_length ";
  // The encoder is checked first. In the 1025 case the encoder declares nothing, so it is held to
  // 1024 and named, even though the decoder allows 2048. A max_length equal to the bound, such as
  // 8 against 8 or 1024 against none, is accepted.
  LengthCase const cases[] = {
      {8, 8, 8, ""},
      {6, 8, 8, ""},
      {9, 8, 16, prefix + "9 exceeds the 8 positions of the input input_ids of the encoder"},
      {9, 16, 8, prefix + "9 exceeds the 8 positions of the input input_ids of the decoder"},
      {1024, std::nullopt, std::nullopt, ""},
      {1025, std::nullopt, 2048,
       prefix + "1025 exceeds the 1024 positions of the input input_ids of the encoder"},
      {2147483647, 2048, 2048,
       prefix + "2147483647 exceeds the 2048 positions of the input input_ids of the encoder"},
  };
  for (LengthCase const& c : cases) {
    // Fresh networks for each case, so one case's declared lengths never carry over to the next.
    encoder_ = std::make_shared<FakeNet>(_copyEncoder);
    decoder_ = std::make_shared<FakeNet>(_decoder(copy));
    if (c.encoderLength) encoder_->declareLength(*c.encoderLength);
    if (c.decoderLength) decoder_->declareLength(*c.decoderLength);
    std::string const error = errorText([&] {
      // Only construction runs here; the length check fails when the translator is made, before
      // any translation.
      Seq2SeqTranslator const made(FOLDER + "/source.spm", FOLDER + "/target.spm",
                                   config(c.maxLength), FOLDER + "/vocab.json",
                                   FOLDER + "/special_tokens_map.json", encoder_, decoder_);
    });
    // errorText answers "(nothing thrown)" when the call completes.
    EXPECT_EQ(error, c.error.empty() ? "(nothing thrown)" : c.error) << c.maxLength;
  }
}

TEST_F(TranslatorTest, RefusesMissingAndMalformedOutputs) {
  auto const copy = [](int, int hidden, int) { return _oneHot(hidden); };
  // An encoder that returns no "last_hidden_state" fails at the map lookup, surfacing the standard
  // at() error text.
  auto const noHidden = make(config(8), copy, [](TensorMap const&, int) { return TensorMap{}; });
  EXPECT_EQ(errorText([&] { noHidden->translate("ab"); }), "unordered_map::at: key not found");

  struct Case {
    std::function<std::shared_ptr<Tensor>(int positions)> logits;
    std::string error;
  };
  // clang-format off
  Case const cases[] = {
      {[](int) { return std::shared_ptr<Tensor>(); },
       "unordered_map::at: key not found"},
      {[](int p) { return std::make_shared<Tensor>(Shape{1, p, WIDTH}, UnderlyingDataType::INT32); },
       "Underlying type must be float!"},
      {[](int p) { return std::make_shared<Tensor>(Shape{p, WIDTH}, UnderlyingDataType::FLOAT32); },
       "Seq2SeqTranslator: Unexpected shape of logits: 8x130 for decoder positions: 1"},
      {[](int p) { return std::make_shared<Tensor>(Shape{2, p, WIDTH}, UnderlyingDataType::FLOAT32); },
       "Seq2SeqTranslator: Unexpected shape of logits: 2x8x130 for decoder positions: 1"},
      {[](int) { return std::make_shared<Tensor>(Shape{1, 1, WIDTH}, UnderlyingDataType::FLOAT32); },
       "Seq2SeqTranslator: Unexpected shape of logits: 1x1x130 for decoder positions: 2"},
  };
  // clang-format on
  for (Case const& c : cases) {
    auto const logits = c.logits;
    encoder_ = std::make_shared<FakeNet>(_copyEncoder);
    decoder_ = std::make_shared<FakeNet>([logits](TensorMap const& inputs, int) {
      // p is the decoder id input's length, M = 8 here. That is why the two-dimensional case
      // reports 8x130 at decoder position 1.
      auto tensor = logits(inputs.at("input_ids")->shape()->at(1));
      // A missing tensor is stood in by a map without "logits", so the translator's lookup of that
      // name fails.
      return tensor ? TensorMap{{"logits", tensor}} : TensorMap{{"other", nullptr}};
    });
    // A shape of 1x1x130 passes the first run, with one decoder position, and is refused at the
    // second, with two. The other bad outputs are refused at the first run.
    Seq2SeqTranslator const broken(FOLDER + "/source.spm", FOLDER + "/target.spm", config(8),
                                   FOLDER + "/vocab.json", FOLDER + "/special_tokens_map.json",
                                   encoder_, decoder_);
    EXPECT_EQ(errorText([&] { broken.translate("ab"); }), c.error);
  }
}

TEST_F(TranslatorTest, RefusesABadConfiguration) {
  auto const copy = [](int, int hidden, int) { return _oneHot(hidden); };
  std::string const members =
      "\"bos_token_id\": 0, \"decoder_start_token_id\": 0, \"eos_token_id\": 1";
  // max_length must be a whole number, not written as a float, in exponent form or as a boolean,
  // and must fit the int type: 4294967296 does not. A missing pad_token_id and cut-short JSON are
  // also refused when the translator is made.
  for (std::string const& text :
       {"{" + members + ", \"pad_token_id\": 0, \"max_length\": 512.0}",
        "{" + members + ", \"pad_token_id\": 0, \"max_length\": 5e2}",
        "{" + members + ", \"pad_token_id\": 0, \"max_length\": true}",
        "{" + members + ", \"pad_token_id\": 0, \"max_length\": 4294967296}",
        "{" + members + ", \"max_length\": 512}", "{" + members + ", \"pad_token_id\": 0, "}) {
    EXPECT_NE(errorText([&] { make(config(text), copy); }), "(nothing thrown)") << text;
  }
  EXPECT_NE(errorText([&] { make(folder_.file("missing.json"), copy); }).find("cannot open file"),
            std::string::npos);
  // Quoted numbers are read as integers and an unknown member is ignored, giving max_length 6,
  // which is enough for the four ids of "ab".
  auto const quoted = make(
      config("{" + members + ", \"pad_token_id\": \"0\", \"max_length\": \"6\", \"x\": []}"), copy);
  EXPECT_EQ(quoted->getMaxLength(), 6);
  EXPECT_EQ(quoted->translate("ab"), "ab");
}

}  // namespace
}  // namespace qor::nlp
