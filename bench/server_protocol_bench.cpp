// Times the request parser on a type-1 frame of 10,000 photos, each with a
// crop and an alias, and the response writer on a PhotoAnalysisResponse of
// 10,000 results, each beside a plain loop that moves the same fields with
// memcpy and no checks into the same kinds of objects, and prints each as a
// multiple of its loop.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "support/FastestRuns.hpp"

#include "qor/lrplugin/request_handling/RequestParser.hpp"
#include "qor/lrplugin/request_handling/ResponseWriter.hpp"
#include "qor/lrplugin/request_handling/requests/InitializePhotosRequest.hpp"
#include "qor/lrplugin/request_handling/responses/PhotoAnalysisResponse.hpp"

namespace {

using namespace qor::lrplugin::request_handling;
using Frame = std::vector<unsigned char>;

// Used both as the photo count written into the request frame and as the number of results in the
// response, so the parse check in BM_ParseInitializePhotos compares against the same number.
constexpr int PHOTOS = 10000;

// Appends the raw bytes of value in host byte order; plainParse reads them back with memcpy in the
// same order, so the two stay consistent only on the same machine.
template <class T>
void _put(Frame& frame, T value) {
  unsigned char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  frame.insert(frame.end(), bytes, bytes + sizeof(T));
}

// Writes a four-byte length, then the characters with no terminator, which is the layout
// readString in plainParse expects.
void _putString(Frame& frame, std::string const& text) {
  _put(frame, static_cast<std::uint32_t>(text.size()));
  frame.insert(frame.end(), text.begin(), text.end());
}

// Every index adds to 10000, so for i from 0 to 9999 the number always has five digits and every
// path has the same length, for example IMG_10000.CR3 for i = 0.
std::string _path(int i) {
  return "/Users/photographer/Pictures/2024/06/IMG_" + std::to_string(10000 + i) + ".CR3";
}

// Built once, on the first call, and shared by both parse benchmarks, so each times the very same
// bytes and building the frame is never timed.
Frame const& initializeFrame() {
  static Frame const frame = [] {
    Frame f(2);
    f[0] = 30;
    f[1] = 1;
    f.reserve(140 * PHOTOS);
    _put(f, std::uint32_t{PHOTOS});
    for (int i = 0; i < PHOTOS; ++i) {
      _put(f, i);
      _putString(f, _path(i));
      f.insert(f.end(), {6, 0, 1, 1});  // orientation, ignore, gray, one alias
      // Alias ids start at 100000, so they never equal a photo id below PHOTOS.
      _put(f, 100000 + i);
      _putString(f, _path(i) + ".xmp");
      // Writes the crop flag, then six floats, which come after the alias block, just as
      // plainParse reads them.
      f.push_back(1);
      for (float v : {0.1f, 0.2f, 0.9f, 0.8f, 5.0f, 1.5f}) _put(f, v);
    }
    // plainParse stops after the last photo and never reads this byte.
    f.push_back(1);
    return f;
  }();
  return frame;
}

// The same fields in plain objects.
struct PlainPhoto {
  int customId = 0;
  std::string filePath;
  std::uint8_t exifOrientation = 0;
  bool ignoreExifOrientation = true;
  bool convertToGrayscale = false;
  bool hasCropInfo = false;
  // Kept as it is whenever hasCropInfo is false.
  float crop[6] = {0, 1, 0, 1, 0, 1};
  std::shared_ptr<PlainPhoto> alias;
};

// Reads with no bounds checks and assumes the layout from initializeFrame; a shorter or
// differently ordered frame would read past the end.
std::vector<PlainPhoto> plainParse(Frame const& frame) {
  unsigned char const* p = frame.data() + 2;
  auto const readString = [&p] {
    std::uint32_t length;
    std::memcpy(&length, p, 4);
    std::string text(reinterpret_cast<char const*>(p + 4), length);
    p += 4 + length;
    return text;
  };
  std::uint32_t count;
  std::memcpy(&count, p, 4);
  p += 4;
  std::vector<PlainPhoto> photos;
  photos.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    PlainPhoto photo;
    std::memcpy(&photo.customId, p, 4);
    p += 4;
    photo.filePath = readString();
    photo.exifOrientation = p[0];
    photo.ignoreExifOrientation = p[1] != 0;
    photo.convertToGrayscale = p[2] != 0;
    // The alias flag is taken from the fourth flag byte before p moves past all four.
    bool const hasAlias = p[3] != 0;
    p += 4;
    if (hasAlias) {
      auto alias = std::make_shared<PlainPhoto>();
      std::memcpy(&alias->customId, p, 4);
      p += 4;
      alias->filePath = readString();
      photo.alias = std::move(alias);
    }
    photo.hasCropInfo = *p++ != 0;
    if (photo.hasCropInfo) {
      std::memcpy(photo.crop, p, sizeof photo.crop);
      p += sizeof photo.crop;
    }
    photos.push_back(std::move(photo));
  }
  return photos;
}

PhotoAnalysisResponse const& analysisResponse() {
  static PhotoAnalysisResponse const response = [] {
    std::vector<PhotoAnalysisResult> results;
    // Worked example: result 35 is both partial and given error 103, result 14 is only partial,
    // and result 10 only gets the error.
    for (int i = 0; i < PHOTOS; ++i) results.emplace_back(i, i % 7 == 0, i % 5 == 0 ? 103 : 0);
    return PhotoAnalysisResponse(std::move(results));
  }();
  return response;
}

Frame plainWrite(std::vector<PhotoAnalysisResult> const& results) {
  // The size is exact, 6 bytes per result after the 6-byte header, so 10000 results give 60006
  // bytes.
  Frame frame(2 + 4 + 6 * results.size());
  frame[0] = 23;
  frame[1] = 2;
  auto const count = static_cast<std::uint32_t>(results.size());
  std::memcpy(frame.data() + 2, &count, 4);
  unsigned char* p = frame.data() + 6;
  for (PhotoAnalysisResult const& result : results) {
    int const id = result.photoId();
    std::memcpy(p, &id, 4);
    p[4] = result.registeredPartially() ? 1 : 0;
    // Only the low byte of the error code is kept; 103 fits in it.
    p[5] = static_cast<unsigned char>(result.errorCode());
    p += 6;
  }
  return frame;
}

void BM_ParseBaseline(benchmark::State& state) {
  Frame const& frame = initializeFrame();
  for (auto _ : state) benchmark::DoNotOptimize(plainParse(frame));
}

void BM_ParseInitializePhotos(benchmark::State& state) {
  Frame const& frame = initializeFrame();
  for (auto _ : state) {
    auto request = RequestParser::parseRequest(frame);
    // Assumes the parser returned an InitializePhotosRequest; a photo count other than PHOTOS
    // marks the run as failed.
    if (static_cast<InitializePhotosRequest const&>(*request).photos().size() != PHOTOS) {
      state.SkipWithError("the frame did not parse");
    }
    benchmark::DoNotOptimize(request);
  }
}

void BM_WriteBaseline(benchmark::State& state) {
  auto const& results = analysisResponse().results();
  for (auto _ : state) benchmark::DoNotOptimize(plainWrite(results));
}

void BM_WritePhotoAnalysisResponse(benchmark::State& state) {
  auto const& response = analysisResponse();
  for (auto _ : state) benchmark::DoNotOptimize(ResponseWriter::writeResponse(response));
}

// Parsing takes about 2 ms a run, writing a few microseconds: each
// repetition times enough runs to be measured.
constexpr int PARSE_RUNS = 20;
constexpr int WRITE_RUNS = 2000;

void parseRuns(benchmark::internal::Benchmark* b) {
  qor::bench::repeatForMinimum(b, 15, PARSE_RUNS);
}
void writeRuns(benchmark::internal::Benchmark* b) {
  qor::bench::repeatForMinimum(b, 15, WRITE_RUNS);
}

BENCHMARK(BM_ParseBaseline)->Apply(parseRuns);
BENCHMARK(BM_ParseInitializePhotos)->Apply(parseRuns);
BENCHMARK(BM_WriteBaseline)->Apply(writeRuns);
BENCHMARK(BM_WritePhotoAnalysisResponse)->Apply(writeRuns);

// Uses the same 15 as parseRuns and writeRuns; if the name matches no key in times, ratio prints
// nothing.
std::string _name(char const* benchmark, int runs) {
  return std::string(benchmark) + "/iterations:" + std::to_string(runs) + "/repeats:15";
}

}  // namespace

int main(int argc, char** argv) {
  auto const times = qor::bench::runFastest(argc, argv);
  auto const ratio = [&times](char const* measured, char const* baseline, int runs) {
    auto const m = times.find(_name(measured, runs));
    auto const b = times.find(_name(baseline, runs));
    // Prints nothing when either time is missing, and a zero baseline cannot cause a division by
    // zero.
    if (m == times.end() || b == times.end() || b->second <= 0.0) return;
    // Worked example: 4.0 ms measured against a 2.0 ms baseline prints a ratio of 2.00, exactly
    // the stated aim.
    std::printf("  %-30s %8.3f ms   %-18s %8.3f ms   ratio %5.2f\n", measured, m->second, baseline,
                b->second, m->second / b->second);
  };
  std::printf("\nFastest run, %d photos, against a plain memcpy loop (aim: at most 2):\n", PHOTOS);
  ratio("BM_ParseInitializePhotos", "BM_ParseBaseline", PARSE_RUNS);
  ratio("BM_WritePhotoAnalysisResponse", "BM_WriteBaseline", WRITE_RUNS);
  return 0;
}
