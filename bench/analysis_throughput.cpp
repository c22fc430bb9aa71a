// Times the registration of 16 generated 24-megapixel JPEGs through the
// request handler, one RegisterImagesRequest per photo, on a fresh database
// with thumbnails, the plug-ins being those that bench/analysis_throughput.xml
// configures (the analysis plug-ins that run no network). Next to it in the
// same run, the bare work: the same photos decoded by the engine's image
// loader (libjpeg-turbo into a buffer each thread reuses) and resized once to
// every size, method and colour space the wrapper hands the thumbnail and
// those plug-ins. Both run on one thread and on K = min(cores - 1, 12)
// threads that take the photos from one shared counter, as the server's
// workers take requests; the engine's time and its peak resident memory are
// printed as multiples of the bare work's on the same number of threads.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "BuildPaths.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/independent/Processors.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/UnregisteredImage.hpp"
#include "qor/tessiv/engine/core/RequestHandler.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
#include "qor/tessiv/engine/messages/replies/ImagesStatusReply.hpp"
#include "qor/tessiv/engine/messages/replies/StatusReply.hpp"
#include "qor/tessiv/engine/messages/requests/RegisterImagesRequest.hpp"
#include "support/BareWork.hpp"
#include "support/BenchEngine.hpp"
#include "support/FastestRuns.hpp"
#include "support/SyntheticPhoto.hpp"

namespace {

namespace fs = std::filesystem;
namespace engine = qor::tessiv::engine;
namespace misc = qor::algorithms::misc;

using Handler = engine::RequestHandler<engine::EngineTransaction>;

constexpr int kPhotos = 16;
constexpr int kRepetitions = 3;
// The minimum sizes of the settings file.
constexpr unsigned kMinimumImageDimension = 224;
constexpr unsigned kMinimumPreviewDimensionRaw = 1280;
constexpr unsigned kMinimumPreviewDimensionDng = 4294967295u;

// The copies the wrapper makes of a 6000 x 4000 photo for the thumbnail and
// the plug-ins.
// clang-format off
std::vector<qor::bench::Copy> const kCopies = {
    // width height  method                       grey     asked for by
    {150,    100,    misc::ResizeMethod::DEFAULT, false},  // the thumbnail
    {224,    224,    misc::ResizeMethod::SQUASH,  false},  // ColorHistogramExtractor
    {128,    128,    misc::ResizeMethod::SQUASH,  false},  // ColorPaletteTagger
    {640,    426,    misc::ResizeMethod::SQUASH,  true},   // BrightnessTagger
};
// clang-format on

[[noreturn]] void fail(std::string const& what) {
  std::fprintf(stderr, "analysis-throughput: %s\n", what.c_str());
  std::exit(1);
}

unsigned workerThreads() {
  unsigned const cores = std::max(1u, qor::independent::usableProcessors());
  return std::clamp(cores - 1, 1u, 12u);
}

// Calls work(photo) for every photo on `threads` threads sharing one counter.
void onThreads(unsigned threads, std::function<void(int)> const& work) {
  qor::bench::onThreads(threads, kPhotos, work);
}

struct Fixture {
  fs::path folder =
      fs::temp_directory_path() / ("analysis-throughput-" + std::to_string(::getpid()));
  std::vector<std::string> uris;
  std::unique_ptr<Handler> handler;

  Fixture() {
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The settings name the database "backend.db": it lives here.
    fs::current_path(folder);
    for (int photo = 0; photo < kPhotos; ++photo) {
      uris.push_back("file://" + (folder / ("photo-" + std::to_string(photo) + ".jpg")).string());
    }
    onThreads(workerThreads(), [&](int photo) {
      qor::bench::writeSyntheticPhoto(uris[photo].substr(7), static_cast<std::uint64_t>(photo) + 1);
    });
    configure();
    freshDatabase();
  }
  ~Fixture() {
    handler.reset();
    fs::current_path(folder.parent_path());
    fs::remove_all(folder);
  }

  void configure() const { qor::bench::configureEngine(folder, QOR_BENCH_SETTINGS); }

  // A new "backend.db" with the full schema and a handler on it.
  void freshDatabase() {
    handler.reset();
    qor::bench::freshEngineDatabase(folder);
    handler = std::make_unique<Handler>();
  }

  // Registers the photo; anything but status 0 ends the program.
  void registerPhoto(int photo) const {
    auto const reply = handler->dispatch(engine::messages::RegisterImagesRequest(
        std::deque<engine::UnregisteredImage>{engine::UnregisteredImage(uris[photo])}));
    auto const* statuses = dynamic_cast<engine::messages::ImagesStatusReply const*>(reply.get());
    if (statuses == nullptr) {
      auto const* status = dynamic_cast<engine::messages::StatusReply const*>(reply.get());
      fail("the handler answered " + (status != nullptr ? status->description() : "?"));
    }
    engine::Status const& status = statuses->imagesStatus().at(uris[photo]);
    if (status.statusCode != 0) fail(uris[photo] + ": " + status.description);
  }

  void bareWork(int photo) const {
    cv::Mat const decoded = engine::image_handler::loadResource(
        engine::RegisteredImage(uris[photo]), kMinimumImageDimension, kMinimumPreviewDimensionRaw,
        kMinimumPreviewDimensionDng);
    qor::bench::resizeCopies(decoded, kCopies);
  }
};

std::unique_ptr<Fixture> fixture;

// The process's peak resident memory in MiB since the last reset; the reset
// (Linux's clear_refs 5) lets each run report its own peak.
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }
double peakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  }
  return 0.0;
}
// The highest peak of any run, by benchmark and thread count.
std::map<std::string, double> peaks;

void notePeak(char const* benchmark, unsigned threads) {
  double& peak = peaks[std::string(benchmark) + "/" + std::to_string(threads)];
  peak = std::max(peak, peakMemoryMiB());
}

void BM_Registration(benchmark::State& state) {
  auto const threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    fixture->freshDatabase();
    resetPeakMemory();
    state.ResumeTiming();
    onThreads(threads, [](int photo) { fixture->registerPhoto(photo); });
  }
  notePeak("BM_Registration", threads);
}

void BM_BareWork(benchmark::State& state) {
  auto const threads = static_cast<unsigned>(state.range(0));
  resetPeakMemory();
  for (auto _ : state) {
    onThreads(threads, [](int photo) { fixture->bareWork(photo); });
  }
  notePeak("BM_BareWork", threads);
}

void configure(benchmark::internal::Benchmark* b) {
  b->Arg(1)->UseRealTime();
  if (workerThreads() > 1) b->Arg(workerThreads());
  qor::bench::repeatForMinimum(b, kRepetitions);
}

BENCHMARK(BM_Registration)->Apply(configure);
BENCHMARK(BM_BareWork)->Apply(configure);

std::string runName(char const* benchmark, unsigned threads) {
  return std::string(benchmark) + "/" + std::to_string(threads) +
         "/iterations:1/repeats:" + std::to_string(kRepetitions) + "/real_time";
}

}  // namespace

int main(int argc, char** argv) {
  fixture = std::make_unique<Fixture>();
  auto const times = qor::bench::runFastest(argc, argv);
  fixture.reset();

  std::printf(
      "\n%d photos of %s, one request each, fastest run, registration relative to "
      "the bare work (aim: at most 1.25 on one thread, 1.4 on K):\n",
      kPhotos, qor::bench::photoSize().c_str());
  for (unsigned const threads : std::set<unsigned>{1u, workerThreads()}) {
    auto const engine = times.find(runName("BM_Registration", threads));
    auto const bare = times.find(runName("BM_BareWork", threads));
    if (engine == times.end() || bare == times.end()) continue;
    std::printf("  %2u thread(s): registration %8.1f ms, bare work %8.1f ms, ratio %5.2f\n",
                threads, engine->second, bare->second, engine->second / bare->second);
    double const enginePeak = peaks["BM_Registration/" + std::to_string(threads)];
    double const barePeak = peaks["BM_BareWork/" + std::to_string(threads)];
    std::printf(
        "              peak memory: registration %6.0f MiB, bare work %6.0f MiB, ratio %5.2f\n",
        enginePeak, barePeak, barePeak > 0.0 ? enginePeak / barePeak : 0.0);
  }
  return 0;
}
