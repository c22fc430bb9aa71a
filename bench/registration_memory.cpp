// Peak memory of registering 24-megapixel photos through the built
// search-backend with the placeholder networks, against its anchor measured
// in the same run: the bare work of a process that only decodes the same
// photos with the engine's image loader (JPEG into the buffer each thread
// reuses) and resizes each to the copies the analysis asks for, on as many
// threads as the server analyses with. Both peaks are the processes' own
// (VmHWM); the ratio is the server's over the bare work's.
//
//   registration-memory [photos, default 4 per analysis thread] [--idle SECONDS]
//
// The photos are made at run time from Debian's opencv-doc photos, enlarged
// to 6000 x 4000, in a folder of this run that is removed at the end. With
// --idle the server is left idle after the batch and its resident memory is
// printed every half minute for that long, to show what it gives back.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "BuildPaths.hpp"
#include "HttpClient.hpp"
#include "WireFrames.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/lrplugin/ServerConstants.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
#include "support/BareWork.hpp"

namespace {

namespace fs = std::filesystem;
namespace misc = qor::algorithms::misc;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

[[noreturn]] void fail(std::string const& what) {
  std::fprintf(stderr, "registration-memory: %s\n", what.c_str());
  std::exit(1);
}

// A field of /proc/<pid>/status in MiB ("VmHWM", "VmRSS"); -1 when unread.
double memoryMiB(pid_t pid, char const* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string const key = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) / 1024.0;
  }
  return -1.0;
}

fs::path photoPath(fs::path const& folder, int photo) {
  return folder / ("photo-" + std::to_string(photo) + ".jpg");
}

// Debian's opencv-doc photos enlarged to 6000 x 4000, one after another.
void makePhotos(fs::path const& folder, int count, unsigned threads) {
  std::vector<fs::path> sources;
  fs::path const examples = "/usr/share/doc/opencv-doc/examples/data";
  if (fs::is_directory(examples)) {
    for (auto const& entry : fs::directory_iterator(examples)) {
      if (entry.path().extension() == ".jpg") sources.push_back(entry.path());
    }
  }
  std::sort(sources.begin(), sources.end());
  std::erase_if(sources, [](fs::path const& path) { return cv::imread(path).cols < 256; });
  if (sources.empty()) fail("no photos in " + examples.string() + " (Debian's opencv-doc)");
  qor::bench::onThreads(threads, count, [&](int photo) {
    cv::Mat large;
    cv::resize(cv::imread(sources[photo % sources.size()]), large, cv::Size(kWidth, kHeight), 0, 0,
               cv::INTER_CUBIC);
    if (!cv::imwrite(photoPath(folder, photo), large, {cv::IMWRITE_JPEG_QUALITY, 90})) {
      fail("cannot write " + photoPath(folder, photo).string());
    }
  });
}

// ---- the bare work, in a process of its own ----------------------------------

// The copies the analysis makes of a 6000 x 4000 photo for the thumbnail and
// the plug-ins.
// clang-format off
std::vector<qor::bench::Copy> const kCopies = {
    // width height method                       grey     asked for by
    {150,    100,   misc::ResizeMethod::DEFAULT, false},  // the thumbnail
    {224,    224,   misc::ResizeMethod::SQUASH,  false},  // scene embedding, colour histogram
    {128,    128,   misc::ResizeMethod::SQUASH,  false},  // colour palette
    {640,    426,   misc::ResizeMethod::SQUASH,  true},   // brightness
    {1280,   853,   misc::ResizeMethod::DEFAULT, false},  // face detection
};
// clang-format on

// Decodes and resizes every photo on `threads` threads; prints the process's
// peak in MiB.
int bareWork(fs::path const& folder, int count, unsigned threads) {
  qor::bench::onThreads(threads, count, [&](int photo) {
    cv::Mat const decoded = qor::tessiv::engine::image_handler::loadResource(
        qor::tessiv::engine::RegisteredImage("file://" + photoPath(folder, photo).string()), 0, 0,
        0);
    qor::bench::resizeCopies(decoded, kCopies);
  });
  std::printf("%.1f\n", memoryMiB(::getpid(), "VmHWM"));
  return 0;
}

// This program run again with --bare in a fresh process; its peak in MiB.
double bareWorkPeak(fs::path const& folder, int count, unsigned threads) {
  int pipe[2];
  if (::pipe(pipe) != 0) fail("pipe");
  pid_t const child = ::fork();
  if (child == 0) {
    ::dup2(pipe[1], STDOUT_FILENO);
    ::close(pipe[0]);
    std::string const self = fs::read_symlink("/proc/self/exe").string();
    std::string const photos = std::to_string(count);
    std::string const workers = std::to_string(threads);
    ::execl(self.c_str(), self.c_str(), "--bare", folder.c_str(), photos.c_str(), workers.c_str(),
            nullptr);
    std::_Exit(127);
  }
  ::close(pipe[1]);
  std::string output;
  char chunk[256];
  for (ssize_t n; (n = ::read(pipe[0], chunk, sizeof chunk)) > 0;) output.append(chunk, n);
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || output.empty())
    fail("the bare work failed");
  return std::stod(output);
}

// ---- the server ------------------------------------------------------------------

using qor::lrplugin::testing::Answer;
using qor::lrplugin::testing::Payload;
using qor::lrplugin::testing::Request;

// The answer to `request`; no frame in it when there is none (the server not
// yet listening, say).
Answer ask(std::uint16_t port, Request const& request) {
  try {
    return qor::lrplugin::testing::decodeAnswer(qor::lrplugin::testing::post(port, request.body()));
  } catch (std::runtime_error const&) {
    return {};
  }
}

// Whether `answer` is a frame of response type `type` with `payload`.
bool isAnswer(Answer const& answer, std::uint8_t type, std::vector<std::uint8_t> const& payload) {
  return answer.frame && answer.type == type && answer.payload == payload;
}

// search-backend run as scripts/serve.sh runs it, from the placeholder
// plug-in folder.
struct Server {
  pid_t pid = -1;
  std::uint16_t port = 0;

  Server(fs::path const& data) {
    port = qor::lrplugin::testing::freePort();
    fs::create_directories(data / "logs");
    std::string const portText = std::to_string(port);
    std::string const logs = (data / "logs").string();
    std::string const status = (data / "status.txt").string();
    pid = ::fork();
    if (pid == 0) {
      if (::chdir(QOR_PLACEHOLDER_PLUGIN_FOLDER) != 0) std::_Exit(127);
      int const quiet = ::open("/dev/null", O_WRONLY);
      ::dup2(quiet, STDOUT_FILENO);
      ::execl(QOR_SERVER_PROGRAM, "search-backend", "-p", portText.c_str(), "-d", data.c_str(),
              "-l", logs.c_str(), "-s", status.c_str(), "-a", "-r", nullptr);
      std::_Exit(127);
    }
    auto const deadline = Clock::now() + std::chrono::minutes(2);
    while (Clock::now() < deadline) {
      if (isAnswer(ask(port, Request(7)), 6, {0})) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    stop();
    fail("search-backend did not answer");
  }
  ~Server() { stop(); }

  void stop() {
    if (pid <= 0) return;
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
  }

  // Registers the photos in one InitializePhotos batch and waits until the
  // processor is idle; returns how many were registered without error.
  int registerPhotos(fs::path const& folder, int count) const {
    Request batch(1);
    batch.u32(static_cast<std::uint32_t>(count));
    for (int photo = 0; photo < count; ++photo) {
      // id, path, orientation 0 (ignored), grayscale no, no alias, no crop
      batch.u32(static_cast<std::uint32_t>(photo + 1)).text(photoPath(folder, photo).string());
      batch.u8(0).u8(1).u8(0).u8(0).u8(0);
    }
    batch.u8(0);
    // OkayResponse (12) when the batch was queued.
    if (!isAnswer(ask(port, batch), 12, {})) {
      throw std::runtime_error("the batch was refused");
    }
    int registered = 0;
    auto const collect = [&] {
      // PhotoAnalysisResponse (2): a count, then id, partial flag, error code.
      Answer const results = ask(port, Request(29));
      if (!results.frame || results.type != 2) return;
      Payload payload(results);
      int analysed = 0;
      for (std::uint32_t k = payload.count(6); k > 0; --k) {
        payload.i32();  // id
        payload.u8();   // partial flag
        if (payload.u8() == 0) ++analysed;
      }
      if (payload.whole()) registered += analysed;
    };
    for (;;) {
      collect();
      // GetProcessingCount: the photos queued or in progress.
      Answer const count = ask(port, Request(30));
      if (count.frame && count.payload.size() >= 4 && Payload(count).u32() == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    collect();
    return registered;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--bare") == 0) {
    return bareWork(argv[2], std::atoi(argv[3]), static_cast<unsigned>(std::atoi(argv[4])));
  }
  unsigned const threads = qor::lrplugin::NUMBER_OF_ANALYSIS_THREADS;
  // Four a thread: every thread has held a photo before the peak is read.
  int photos = static_cast<int>(4 * threads);
  int idleSeconds = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--idle") == 0 && i + 1 < argc) {
      idleSeconds = std::atoi(argv[++i]);
    } else {
      photos = std::max(1, std::atoi(argv[i]));
    }
  }
  fs::path const folder =
      fs::temp_directory_path() / ("registration-memory-" + std::to_string(::getpid()));
  fs::create_directories(folder / "photos");
  makePhotos(folder / "photos", photos, threads);

  double const bare = bareWorkPeak(folder / "photos", photos, threads);
  double serverPeak = 0;
  try {
    // Stopped however this block ends.
    Server server(folder / "data");
    double const ready = memoryMiB(server.pid, "VmRSS");
    auto const start = Clock::now();
    int const registered = server.registerPhotos(folder / "photos", photos);
    double const seconds = std::chrono::duration<double>(Clock::now() - start).count();
    serverPeak = memoryMiB(server.pid, "VmHWM");
    std::printf(
        "%d photos of %d x %d (from opencv-doc), %u analysis threads, placeholder networks:\n"
        "  registration through search-backend: %d registered in %.1f s, ready %.0f MiB, peak "
        "%.0f MiB\n"
        "  bare decode into reused buffers and resize on as many threads: peak %.0f MiB\n"
        "  peak ratio %.2f (aim: at most 1.5)\n",
        photos, kWidth, kHeight, threads, registered, seconds, ready, serverPeak, bare,
        serverPeak / bare);
    std::printf("  after the batch: RSS %.0f MiB\n", memoryMiB(server.pid, "VmRSS"));
    std::fflush(stdout);
    for (int waited = 30; waited <= idleSeconds; waited += 30) {
      std::this_thread::sleep_for(std::chrono::seconds(30));
      std::printf("  idle %3d s: RSS %.0f MiB\n", waited, memoryMiB(server.pid, "VmRSS"));
      std::fflush(stdout);
    }
  } catch (std::exception const& e) {
    fs::remove_all(folder);
    fail(e.what());
  }
  fs::remove_all(folder);
  return 0;
}
