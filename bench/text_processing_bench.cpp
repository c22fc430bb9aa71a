// Times the text processing on the placeholder data the build writes, each
// next to the bare network runs it needs on prebuilt inputs (the networks'
// own cost, which no caller can avoid), and prints the ratios:
// - the prompt encoder plug-in (loaded as the engine loads it) encoding a
//   ten-word prompt, next to one forward run of its network on a [1, 77]
//   tensor of ids;
// - the translation of a ten-word German prompt through the manager, next to
//   as many bare runs of the translator's encoder and decoder.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/FastestRuns.hpp"

#include "BuildPaths.hpp"
#include "qor/algorithms/Plugin.hpp"
#include "qor/algorithms/misc/NeuralNetFactory.hpp"
#include "qor/independent/Processors.hpp"
#include "qor/neural_net_interface/NeuralNetFactory.hpp"
#include "qor/nlp/Manager.hpp"
#include "qor/nlp/SentencePieceTokenizer.hpp"

#ifndef QOR_BENCH_PLUGIN_BASE
#error "QOR_BENCH_PLUGIN_BASE must name the folder of the built plug-ins and their data"
#endif

namespace {

namespace nni = qor::neural_net_interface;
using TensorMap = std::unordered_map<std::string, std::shared_ptr<nni::Tensor>>;

std::string const DATA = std::string(QOR_BENCH_PLUGIN_BASE) + "/data";
std::string const TRANSLATORS = DATA + "/Translator";
std::string const FOLDER = TRANSLATORS + "/de_en";
std::string const PROMPT = "Ein kleiner Hund spielt am Strand mit einem roten Ball";
constexpr int END = 1;
constexpr int MAX_LENGTH = 256;

std::shared_ptr<nni::NeuralNet> network(std::string const& file) {
  unsigned const threads = std::max(1u, qor::independent::usableProcessors());
  return nni::createNeuralNet(nni::InferenceEngine::CORE_ML, "", FOLDER + "/" + file,
                              nni::Device::DEFAULT, nni::ThreadConfiguration(threads, 1), "",
                              nni::TensorLayout::NonAnImage, "./shared-libs");
}

std::shared_ptr<nni::Tensor> ids(std::vector<int> values, int fill) {
  values.resize(MAX_LENGTH, fill);
  return std::make_shared<nni::Tensor>(reinterpret_cast<std::uint8_t const*>(values.data()),
                                       nni::Shape{1, MAX_LENGTH}, nni::UnderlyingDataType::INT32);
}

std::string const ENGLISH_PROMPT = "a small dog plays on the beach with a red ball";

// The prompt encoder plug-in set up as the engine sets it up, over the
// placeholder network of the data folder.
std::shared_ptr<qor::algorithms::text_encoder::TextEncoder> promptEncoder() {
  auto& factory = qor::algorithms::misc::NeuralNetFactory::instance();
  qor::algorithms::misc::NeuralNetworkParameterDraft draft;
  draft.inferenceEngine = nni::InferenceEngine::CORE_ML;
  draft.definitionFile = "";
  draft.modelFile = DATA + "/PromptEncoder/prompt_encoder_coreml.mlmodel";
  draft.numThreads = std::max(1u, qor::independent::usableProcessors());
  draft.numStreams = 1;
  factory.setParameterMap({{"promptEncoder", draft.build()}});
  factory.setAssignmentMap({{"PromptEncoder", {"promptEncoder"}}});
  auto encoder = qor::algorithms::loadPlugins<qor::algorithms::text_encoder::TextEncoder>(
                     {"PromptEncoder"}, QOR_BENCH_PLUGIN_BASE)
                     .front();
  encoder->setNeuralNetFactory(&factory);
  encoder->setPluginParameters(
      {{"PromptEncoder", {{"VOCAB", DATA + "/PromptEncoder/bpe_simple_vocab_16e6.txt.gz"}}}});
  encoder->loadResources();
  return encoder;
}

void BM_Encode(benchmark::State& state) {
  auto const encoder = promptEncoder();
  for (auto _ : state) {
    benchmark::DoNotOptimize(encoder->encode(ENGLISH_PROMPT).values.data());
  }
}

// The same network's forward run on a prebuilt tensor of 77 ids.
void BM_BareEncoderNetwork(benchmark::State& state) {
  auto const encoder = promptEncoder();
  auto const network =
      qor::algorithms::misc::NeuralNetFactory::instance().getNeuralNet("promptEncoder", false);
  std::vector<int> tokens(77, 0);
  for (int i = 0; i < 12; ++i) tokens[i] = 320 + i;
  auto const input =
      std::make_shared<nni::Tensor>(reinterpret_cast<std::uint8_t const*>(tokens.data()),
                                    nni::Shape{1, 77}, nni::UnderlyingDataType::INT32);
  std::vector<std::string> const outputs = network->getOutputNames();
  for (auto _ : state) {
    benchmark::DoNotOptimize(network->forward(input, outputs));
  }
}

void BM_Translate(benchmark::State& state) {
  auto& manager = qor::nlp::Manager::instance();
  auto const created = manager.createTranslator("de_en", TRANSLATORS);
  if (created.code != qor::nlp::error_handling::StatusCode::SUCCESS) {
    state.SkipWithError(created.message.c_str());
    return;
  }
  for (auto _ : state) {
    auto const [status, translation] = manager.translate("de_en", PROMPT);
    if (translation != PROMPT) state.SkipWithError("the placeholder did not copy the prompt");
    benchmark::DoNotOptimize(translation.data());
  }
  manager.destroyTranslator("de_en");
}

// One encoder run and one decoder run per decoding step of the translation
// (the copying decoder stops after as many steps as the prompt has ids), on
// inputs built once.
void BM_BareNetworkRuns(benchmark::State& state) {
  auto const encoder = network("translation_encoder_coreml.mlmodel");
  auto const decoder = network("translation_decoder_coreml.mlmodel");
  qor::nlp::SentencePieceTokenizer const tokenizer(FOLDER + "/source.spm", FOLDER + "/vocab.json",
                                                   END);
  std::vector<int> const source =
      tokenizer.tokenize(PROMPT, std::numeric_limits<unsigned>::max(), true);
  auto const mask = ids(std::vector<int>(source.size(), 1), 0);
  TensorMap const encoderInputs{{"input_ids", ids(source, END)}, {"attention_mask", mask}};
  TensorMap const hidden = encoder->forward(encoderInputs, {"last_hidden_state"});
  TensorMap const decoderInputs{{"input_ids", ids({0}, END)},
                                {"encoder_attention_mask", mask},
                                {"encoder_hidden_states", hidden.at("last_hidden_state")}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(encoder->forward(encoderInputs, {"last_hidden_state"}));
    for (std::size_t step = 0; step < source.size(); ++step) {
      benchmark::DoNotOptimize(decoder->forward(decoderInputs, {"logits"}));
    }
  }
}

// A translation takes some milliseconds, an encoding some hundred
// microseconds: each repetition times enough of them.
constexpr int ENCODE_RUNS = 200;
constexpr int TRANSLATE_RUNS = 20;
constexpr int REPEATS = 9;

void encodeRuns(benchmark::internal::Benchmark* b) {
  qor::bench::repeatForMinimum(b, REPEATS, ENCODE_RUNS);
}
void translateRuns(benchmark::internal::Benchmark* b) {
  qor::bench::repeatForMinimum(b, REPEATS, TRANSLATE_RUNS);
}

BENCHMARK(BM_Encode)->Apply(encodeRuns);
BENCHMARK(BM_BareEncoderNetwork)->Apply(encodeRuns);
BENCHMARK(BM_Translate)->Apply(translateRuns);
BENCHMARK(BM_BareNetworkRuns)->Apply(translateRuns);

std::string _name(char const* benchmark, int runs) {
  return std::string(benchmark) + "/iterations:" + std::to_string(runs) +
         "/repeats:" + std::to_string(REPEATS);
}

}  // namespace

int main(int argc, char** argv) {
  auto const times = qor::bench::runFastest(argc, argv);
  auto const ratio = [&times](char const* measured, char const* baseline, int runs,
                              char const* aim) {
    auto const m = times.find(_name(measured, runs));
    auto const b = times.find(_name(baseline, runs));
    if (m == times.end() || b == times.end() || b->second <= 0.0) return;
    std::printf("  %-14s %8.3f ms   %-22s %8.3f ms   ratio %5.2f (aim: at most %s)\n", measured,
                m->second, baseline, b->second, m->second / b->second, aim);
  };
  std::printf("\nFastest run against the bare network runs it needs:\n");
  ratio("BM_Encode", "BM_BareEncoderNetwork", ENCODE_RUNS, "2");
  ratio("BM_Translate", "BM_BareNetworkRuns", TRANSLATE_RUNS, "1.25");
  return times.empty() ? 1 : 0;
}
