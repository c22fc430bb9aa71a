// A text prompt of 10 MB, in English and in German, answered by the
// text-prompt handler, next to copying the same 10 MB once (the least a
// request that carries such a prompt costs). Prompts are refused beyond a
// fixed length before any tokenizer reads them; without that cap the
// tokenizers held a worker for seconds. Prints each as a multiple of the
// copy (aim: below 1).
//
// The handler reads its translator from "data/Translator" below the working
// folder: the program changes to its own folder first.

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include <benchmark/benchmark.h>

#include "support/FastestRuns.hpp"

#include "BuildPaths.hpp"
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerGetPhotosByTextPrompt.hpp"

namespace {

using namespace qor::lrplugin;
using request_handling::request_handler::RequestHandlerGetPhotosByTextPrompt;

constexpr int REPEATS = 5;
std::string const PROMPT(std::size_t{10} << 20, 'a');

void BM_CopyBaseline(benchmark::State& state) {
  for (auto _ : state) {
    std::string copy = PROMPT;
    benchmark::DoNotOptimize(copy);
  }
}

void BM_TenMegabytePrompt(benchmark::State& state) {
  RequestHandlerGetPhotosByTextPrompt handler(
      std::make_shared<std::mutex>(), std::make_shared<Status>(), std::make_shared<std::mutex>(),
      std::make_shared<request_handling::RequestHandlerStatus>());
  handler.initialize();
  request_handling::GetPhotosByTextPromptRequest request;
  request.setText(PROMPT);
  request.setLanguage(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto answer = handler.handleRequest(request);
    benchmark::DoNotOptimize(answer);
  }
}

void repeated(benchmark::internal::Benchmark* b) { qor::bench::repeatForMinimum(b, REPEATS, 5); }

BENCHMARK(BM_CopyBaseline)->Apply(repeated);
BENCHMARK(BM_TenMegabytePrompt)->Arg(1)->Arg(2)->Apply(repeated);

}  // namespace

int main(int argc, char** argv) {
  if (chdir(QOR_PROGRAM_FOLDER) != 0) {
    std::perror(QOR_PROGRAM_FOLDER);
    return 1;
  }
  auto const times = qor::bench::runFastest(argc, argv);
  std::string const suffix = "/iterations:5/repeats:" + std::to_string(REPEATS);
  auto const timeOf = [&](std::string const& name) {
    auto const found = times.find(name + suffix);
    return found == times.end() ? 0.0 : found->second;
  };
  double const copy = timeOf("BM_CopyBaseline");
  if (copy <= 0.0) return 0;
  std::printf("\nA 10 MB prompt answered, against copying it once (aim: below 1):\n");
  for (auto const& [language, name] : {std::pair{1, "English"}, std::pair{2, "German"}}) {
    double const answered = timeOf("BM_TenMegabytePrompt/" + std::to_string(language));
    std::printf("  %-8s %8.3f ms, ratio %6.3f\n", name, answered, answered / copy);
  }
  return 0;
}
