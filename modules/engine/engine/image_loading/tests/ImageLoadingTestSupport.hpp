#pragma once

#include "qor/testing/TempFolder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "qor/independent/FileUri.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"
#include "qor/testing/ExifOrientation.hpp"
#include "qor/testing/Files.hpp"

namespace qor::tessiv::engine::image_loading_test {

using qor::testing::TempFolder;

// The file URI of `name` inside `folder`.
inline std::string fileUri(TempFolder const& folder, std::string const& name) {
  return independent::pathToFileUri(folder.file(name));
}

using qor::testing::writeFile;

inline std::vector<unsigned char> encode(cv::Mat const& image, std::string const& extension) {
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(cv::imencode(extension, image, bytes)) << extension;
  return bytes;
}

using qor::testing::withExifOrientation;

// A colour image whose quadrants differ, so that turns and mirrors show:
// top-left red, top-right green, bottom-left blue, bottom-right white (BGR).
inline cv::Mat quadrants(int width, int height) {
  cv::Mat image(height, width, CV_8UC3);
  int const w = width / 2;
  int const h = height / 2;
  image(cv::Rect(0, 0, w, h)).setTo(cv::Scalar(0, 0, 255));
  image(cv::Rect(w, 0, width - w, h)).setTo(cv::Scalar(0, 255, 0));
  image(cv::Rect(0, h, w, height - h)).setTo(cv::Scalar(255, 0, 0));
  image(cv::Rect(w, h, width - w, height - h)).setTo(cv::Scalar(255, 255, 255));
  return image;
}

// The colour of a pixel a little inside the given corner (0 top-left,
// 1 top-right, 2 bottom-left, 3 bottom-right), rounded to 0 or 255.
inline cv::Vec3b cornerColour(cv::Mat const& image, int corner) {
  int const x = corner % 2 == 0 ? image.cols / 8 : image.cols - 1 - image.cols / 8;
  int const y = corner < 2 ? image.rows / 8 : image.rows - 1 - image.rows / 8;
  cv::Vec3b pixel = image.at<cv::Vec3b>(y, x);
  for (int c = 0; c < 3; ++c) pixel[c] = pixel[c] > 127 ? 255 : 0;
  return pixel;
}

inline cv::Vec3b const kRed(0, 0, 255);
inline cv::Vec3b const kGreen(0, 255, 0);
inline cv::Vec3b const kBlue(255, 0, 0);
inline cv::Vec3b const kWhite(255, 255, 255);

// Runs `call` and checks that it raises the engine exception with this code
// and exactly this description.
template <class Call>
void expectTessivError(Call&& call, unsigned code, std::string const& description) {
  try {
    call();
    ADD_FAILURE() << "no exception; expected " << code << ": " << description;
  } catch (error_handling::TessivException const& e) {
    EXPECT_EQ(static_cast<unsigned>(e.statusCode()), code) << e.description();
    EXPECT_EQ(e.description(), description);
  }
}

}  // namespace qor::tessiv::engine::image_loading_test
