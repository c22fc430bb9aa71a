#pragma once

// A photo-like JPEG for benchmarks that load or analyse a photo: smooth
// gradients with sensor-like noise, so that its JPEG has realistic entropy
// (neither flat nor pure noise). Written once per process into a folder of
// its own under the temporary folder; removeSyntheticPhoto deletes it.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace qor::bench {

inline constexpr int PHOTO_WIDTH = 6000;
inline constexpr int PHOTO_HEIGHT = 4000;

// Writes a 6000 x 4000 JPEG (quality 90) to `file`; photos of different
// seeds differ in their noise (seed 0 takes OpenCV's default generator).
inline void writeSyntheticPhoto(std::string const& file, std::uint64_t seed = 0) {
  cv::Mat image(PHOTO_HEIGHT, PHOTO_WIDTH, CV_8UC3);
  for (int y = 0; y < PHOTO_HEIGHT; ++y) {
    auto* row = image.ptr<cv::Vec3b>(y);
    for (int x = 0; x < PHOTO_WIDTH; ++x) {
      row[x] = cv::Vec3b(static_cast<unsigned char>(x * 255 / PHOTO_WIDTH),
                         static_cast<unsigned char>(y * 255 / PHOTO_HEIGHT),
                         static_cast<unsigned char>((x + y) % 256));
    }
  }
  cv::Mat noise(PHOTO_HEIGHT, PHOTO_WIDTH, CV_8UC3);
  cv::RNG seeded(seed);
  cv::RNG& random = seed == 0 ? cv::theRNG() : seeded;
  random.fill(noise, cv::RNG::NORMAL, cv::Scalar::all(0), cv::Scalar::all(6));
  image += noise;
  cv::imwrite(file, image, {cv::IMWRITE_JPEG_QUALITY, 90});
}

// The path of the 6000 x 4000 JPEG, written on the first call.
inline std::string const& syntheticPhoto() {
  static std::string const path = [] {
    std::filesystem::path const folder =
        std::filesystem::temp_directory_path() / ("qor-bench-photo-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string const file = (folder / "photo-24mp.jpg").string();
    writeSyntheticPhoto(file);
    return file;
  }();
  return path;
}

// "6000 x 4000", for headings.
inline std::string photoSize() {
  return std::to_string(PHOTO_WIDTH) + " x " + std::to_string(PHOTO_HEIGHT);
}

inline void removeSyntheticPhoto() {
  std::filesystem::remove_all(std::filesystem::path(syntheticPhoto()).parent_path());
}

}  // namespace qor::bench
