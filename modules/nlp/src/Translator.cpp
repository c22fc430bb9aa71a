#include "qor/nlp/Translator.hpp"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_map>
#include <vector>

#include "JsonFile.hpp"
#include "NlpTexts.hpp"
#include "qor/independent/CheckedLookup.hpp"
#include "qor/neural_net_interface/Tensor.hpp"

namespace qor::nlp {

namespace {

using neural_net_interface::Shape;
using neural_net_interface::Tensor;
using neural_net_interface::UnderlyingDataType;
using TensorMap = std::unordered_map<std::string, std::shared_ptr<Tensor>>;

// An int32 tensor [1, length] holding `ids`, then `fill` up to the length.
std::shared_ptr<Tensor> _idTensor(std::vector<int> const& ids, std::int32_t length,
                                  std::int32_t fill) {
  auto tensor = std::make_shared<Tensor>(Shape{1, length}, UnderlyingDataType::INT32);
  std::vector<std::int32_t> values(ids.begin(), ids.end());
  values.resize(static_cast<std::size_t>(length), fill);
  std::memcpy(tensor->data(), values.data(), values.size() * sizeof(std::int32_t));
  return tensor;
}

std::string _shapeText(Shape const& shape) {
  std::string text;
  for (int const dimension : shape) {
    if (!text.empty()) text += 'x';
    text += std::to_string(dimension);
  }
  return text;
}

// The float rows of `logits` after checking that it is float, [1, P, V] and
// holds at least `positions` rows; its vocabulary size goes to `width`.
std::uint8_t const* _logitRows(Tensor const& logits, std::size_t positions, std::size_t& width) {
  if (logits.type() != UnderlyingDataType::FLOAT32) {
    throw std::runtime_error(std::string(texts::kUnderlyingTypeFloat));
  }
  Shape const& shape = *logits.shape();
  if (shape.size() != 3 || shape[0] != 1 || shape[1] < 0 || shape[2] < 0 ||
      static_cast<std::size_t>(shape[1]) < positions) {
    throw std::runtime_error(texts::unexpectedLogitsShape(_shapeText(shape), positions));
  }
  width = static_cast<std::size_t>(shape[2]);
  return logits.data();
}

// The index of the largest of `count` floats at `row`: a later value replaces
// the maximum only when strictly greater, so ties keep the lowest index and a
// NaN never replaces (nor is replaced at index 0). Zero when count is 0.
int _argMax(std::uint8_t const* row, std::size_t count) {
  if (count == 0) return 0;
  int best = 0;
  float bestValue;
  std::memcpy(&bestValue, row, sizeof(float));
  for (std::size_t index = 1; index < count; ++index) {
    float value;
    std::memcpy(&value, row + index * sizeof(float), sizeof(float));
    if (value > bestValue) {
      best = static_cast<int>(index);
      bestValue = value;
    }
  }
  return best;
}

// The longest sequence given to a network that declares no length for its
// id inputs: every translation allocates [1, M] tensors and may run the
// decoder M times over all M positions.
constexpr std::int32_t kLongestUndeclaredLength = 1024;

// Refuses a maximum length longer than the network's id and mask inputs
// take: the length it declares for them, else kLongestUndeclaredLength.
void _checkLength(neural_net_interface::NeuralNet const& network, std::string_view which,
                  std::vector<std::string> const& inputs, std::int32_t maxLength) {
  for (std::string const& input : inputs) {
    auto const shape = network.getInputShapeOf(input);
    std::int32_t const longest =
        shape && shape->size() == 2 && (*shape)[1] > 0 ? (*shape)[1] : kLongestUndeclaredLength;
    if (maxLength > longest) {
      throw std::invalid_argument(texts::maxLengthExceeds(maxLength, longest, input, which));
    }
  }
}

}  // namespace

Translator::~Translator() = default;

Seq2SeqTranslator::Seq2SeqTranslator(std::string const& sourceModelPath,
                                     std::string const& targetModelPath,
                                     std::string const& configurationPath,
                                     std::string const& vocabularyPath,
                                     std::string const& specialTokensPath,
                                     std::shared_ptr<neural_net_interface::NeuralNet> encoder,
                                     std::shared_ptr<neural_net_interface::NeuralNet> decoder)
    : encoder_(std::move(encoder)), decoder_(std::move(decoder)) {
  parseConfig(configurationPath);
  _checkLength(*encoder_, texts::kEncoder,
               {std::string(texts::kInputIds), std::string(texts::kAttentionMask)}, maxLength_);
  _checkLength(*decoder_, texts::kDecoder,
               {std::string(texts::kInputIds), std::string(texts::kEncoderAttentionMask)},
               maxLength_);
  sourceTokenizer_ = std::make_shared<SentencePieceTokenizer>(
      sourceModelPath, vocabularyPath, endOfSequenceTokenId_, /*specialTokensPath=*/"");
  targetTokenizer_ = std::make_shared<SentencePieceTokenizer>(
      targetModelPath, vocabularyPath, endOfSequenceTokenId_, specialTokensPath);
}

Seq2SeqTranslator::~Seq2SeqTranslator() = default;

void Seq2SeqTranslator::parseConfig(std::string const& path) {
  auto const values = json::readInt32Members(
      path, {std::string(texts::kBosTokenId), std::string(texts::kDecoderStartTokenId),
             std::string(texts::kPadTokenId), std::string(texts::kEosTokenId),
             std::string(texts::kMaxLength)});
  beginOfSequenceTokenId_ = values[0];
  decoderStartTokenId_ = values[1];
  padTokenId_ = values[2];
  endOfSequenceTokenId_ = values[3];
  maxLength_ = values[4];
}

std::string Seq2SeqTranslator::translate(std::string const& text) const {
  std::int32_t const length = maxLength_;
  std::int32_t const end = endOfSequenceTokenId_;
  std::vector<int> const source =
      sourceTokenizer_->tokenize(text, std::numeric_limits<unsigned int>::max(), true);
  if (length < static_cast<std::int32_t>(source.size())) {
    throw std::invalid_argument(texts::inputLengthExceeds(length));
  }
  auto const mask = _idTensor(std::vector<int>(source.size(), 1), length, /*fill=*/0);
  TensorMap const encoded =
      encoder_->forward(TensorMap{{std::string(texts::kInputIds), _idTensor(source, length, end)},
                                  {std::string(texts::kAttentionMask), mask}},
                        {std::string(texts::kLastHiddenState)});
  // The mask and the encoder's output go to every decoder run as they are;
  // only the ids tensor is rewritten between runs.
  auto const decoderIds = _idTensor({}, length, end);
  TensorMap const decoderInputs{
      {std::string(texts::kInputIds), decoderIds},
      {std::string(texts::kEncoderAttentionMask), mask},
      {std::string(texts::kEncoderHiddenStates),
       independent::checkedAt(encoded, std::string(texts::kLastHiddenState))}};
  std::vector<std::string> const wanted{std::string(texts::kLogits)};

  std::vector<int> sequence{decoderStartTokenId_};
  auto* const ids = decoderIds->data();
  for (std::int32_t step = 0;;) {
    std::size_t const known = sequence.size();
    std::memcpy(ids, sequence.data(), known * sizeof(std::int32_t));
    for (std::size_t position = known; position < static_cast<std::size_t>(length); ++position) {
      std::memcpy(ids + position * sizeof(std::int32_t), &end, sizeof(std::int32_t));
    }
    TensorMap const decoded = decoder_->forward(decoderInputs, wanted);
    Tensor const& logits = *independent::checkedAt(decoded, std::string(texts::kLogits));
    std::size_t width = 0;
    std::uint8_t const* const rows = _logitRows(logits, known, width);
    sequence.resize(1);
    for (std::size_t position = 0; position < known; ++position) {
      sequence.push_back(_argMax(rows + position * width * sizeof(float), width));
    }
    if (sequence.back() == end || ++step >= length) break;
  }
  return targetTokenizer_->detokenize(sequence);
}

}  // namespace qor::nlp
