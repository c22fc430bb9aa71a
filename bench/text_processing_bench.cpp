// Times the text processing on the placeholder data the build writes: the
// translation of a ten-word German prompt through the manager, next to as
// many bare runs of the translator's encoder and decoder on prebuilt inputs
// (the networks' own cost, which no translator can avoid), and prints the
// ratio.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/FastestRuns.hpp"

#include "qor/neural_net_interface/NeuralNetFactory.hpp"
#include "qor/nlp/Manager.hpp"
#include "qor/nlp/SentencePieceTokenizer.hpp"

#ifndef QOR_BENCH_DATA
#error "QOR_BENCH_DATA must name the data folder the build writes"
#endif

namespace {

namespace nni = qor::neural_net_interface;
using TensorMap = std::unordered_map<std::string, std::shared_ptr<nni::Tensor>>;

std::string const TRANSLATORS = std::string(QOR_BENCH_DATA) + "/Translator";
std::string const FOLDER = TRANSLATORS + "/de_en";
std::string const PROMPT = "Ein kleiner Hund spielt am Strand mit einem roten Ball";
constexpr int END = 1;
constexpr int MAX_LENGTH = 256;

std::shared_ptr<nni::NeuralNet> network(std::string const& file) {
  unsigned const threads = std::max(1u, std::thread::hardware_concurrency());
  return nni::createNeuralNet(nni::InferenceEngine::CORE_ML, "", FOLDER + "/" + file,
                              nni::Device::DEFAULT, nni::ThreadConfiguration(threads, 1), "",
                              nni::TensorLayout::NonAnImage, "./shared-libs");
}

std::shared_ptr<nni::Tensor> ids(std::vector<int> values, int fill) {
  values.resize(MAX_LENGTH, fill);
  return std::make_shared<nni::Tensor>(reinterpret_cast<std::uint8_t const*>(values.data()),
                                       nni::Shape{1, MAX_LENGTH}, nni::UnderlyingDataType::INT32);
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

// A translation takes some milliseconds: each repetition times enough of them.
constexpr int TRANSLATE_RUNS = 20;
constexpr int REPEATS = 9;

void translateRuns(benchmark::internal::Benchmark* b) {
  qor::bench::repeatForMinimum(b, REPEATS, TRANSLATE_RUNS);
}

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
    std::printf("  %-20s %8.3f ms   %-20s %8.3f ms   ratio %5.2f (aim: at most %s)\n", measured,
                m->second, baseline, b->second, m->second / b->second, aim);
  };
  std::printf("\nFastest run against the bare network runs it needs:\n");
  ratio("BM_Translate", "BM_BareNetworkRuns", TRANSLATE_RUNS, "1.25");
  return times.empty() ? 1 : 0;
}
