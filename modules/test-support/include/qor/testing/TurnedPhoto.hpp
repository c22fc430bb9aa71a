#pragma once

#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace qor::testing {

// `photo` turned by `degrees` (counter-clockwise, as cv::getRotationMatrix2D
// turns) about its middle onto a grey canvas that holds all of it; `turn`
// receives the map from the photo's pixels to the canvas. The face tilt
// survey and the segmenter's tests turn photos alike with it, so a head the
// survey finds wrong can be made a test row at the same pixels.
inline cv::Mat turnedOnCanvas(cv::Mat const& photo, double degrees, cv::Mat& turn) {
  double const radians = degrees * CV_PI / 180.0;
  double const c = std::abs(std::cos(radians));
  double const s = std::abs(std::sin(radians));
  cv::Size const canvas(static_cast<int>(std::ceil(photo.cols * c + photo.rows * s)),
                        static_cast<int>(std::ceil(photo.cols * s + photo.rows * c)));
  cv::Point2f const middle(static_cast<float>(photo.cols) / 2, static_cast<float>(photo.rows) / 2);
  turn = cv::getRotationMatrix2D(middle, degrees, 1.0);
  turn.at<double>(0, 2) += canvas.width / 2.0 - middle.x;
  turn.at<double>(1, 2) += canvas.height / 2.0 - middle.y;
  cv::Mat turned;
  cv::warpAffine(photo, turned, turn, canvas, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                 cv::Scalar::all(90));
  return turned;
}

}  // namespace qor::testing
