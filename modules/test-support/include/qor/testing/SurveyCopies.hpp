#pragma once

#include <cmath>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace qor::testing {

// The copies of a photo the face tilt survey bench makes: turned, and cut
// close about a face. The segmenter's tests make their copies with the same
// code, so a head the survey finds wrong can be made a test row at the same
// pixels.

// `photo` turned by `degrees` (counter-clockwise, as cv::getRotationMatrix2D
// turns) about its middle onto a grey canvas that holds all of it; `turn`
// receives the map from the photo's pixels to the canvas.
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

// The square `closeUp` eye distances across about a face whose eyes lie
// `eyeDistance` apart about `eyesMiddle` (its middle 0.4 eye distances below
// theirs), within a photo of `photo` pixels.
inline cv::Rect closeUpWindow(cv::Point2f const& eyesMiddle, double eyeDistance, double closeUp,
                              cv::Size const& photo) {
  double const side = closeUp * eyeDistance;
  cv::Point2f const centre = eyesMiddle + cv::Point2f(0, 0.4f) * static_cast<float>(eyeDistance);
  cv::Rect const window(static_cast<int>(centre.x - side / 2),
                        static_cast<int>(centre.y - side / 2), static_cast<int>(side),
                        static_cast<int>(side));
  return window & cv::Rect(0, 0, photo.width, photo.height);
}

}  // namespace qor::testing
