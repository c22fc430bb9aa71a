#pragma once

// A turned rectangle held by its sides, for code that moves one side of a
// face region and leaves the others where they are.

#include <array>
#include <cmath>

#include <opencv2/core/types.hpp>

namespace qor::algorithms::face {

/// A rectangle by its sides: their distances from `centre` along its width
/// axis `u` (LEFT, RIGHT; LEFT negative) and its height axis `v` (TOP,
/// BOTTOM; TOP negative), the axes turned by `angle` degrees as
/// cv::RotatedRect turns them.
struct RectangleSides {
  enum Side { LEFT, RIGHT, TOP, BOTTOM };

  cv::Point2d centre;
  cv::Point2d u;
  cv::Point2d v;
  float angle = 0.0f;
  std::array<double, 4> at{};

  explicit RectangleSides(cv::RotatedRect const& box)
      : centre(box.center.x, box.center.y),
        u(std::cos(box.angle * CV_PI / 180.0), std::sin(box.angle * CV_PI / 180.0)),
        v(-u.y, u.x),
        angle(box.angle),
        at{-box.size.width / 2.0, box.size.width / 2.0, -box.size.height / 2.0,
           box.size.height / 2.0} {}

  /// The corner where side `widthSide` (LEFT or RIGHT) meets `heightSide`
  /// (TOP or BOTTOM).
  cv::Point2d corner(int widthSide, int heightSide) const {
    return centre + at[widthSide] * u + at[heightSide] * v;
  }

  /// Where the middle of `other`'s side `side` lies along this rectangle's
  /// axis of that side.
  double sideOf(RectangleSides const& other, int side) const {
    cv::Point2d const middle =
        other.centre + (side < TOP ? other.at[side] * other.u : other.at[side] * other.v);
    return (middle - centre).dot(side < TOP ? u : v);
  }

  /// The rectangle as its sides now lie, at the same angle.
  cv::RotatedRect rectangle() const {
    cv::Point2d const middle =
        centre + (at[LEFT] + at[RIGHT]) / 2.0 * u + (at[TOP] + at[BOTTOM]) / 2.0 * v;
    return {cv::Point2f(static_cast<float>(middle.x), static_cast<float>(middle.y)),
            cv::Size2f(static_cast<float>(at[RIGHT] - at[LEFT]),
                       static_cast<float>(at[BOTTOM] - at[TOP])),
            angle};
  }
};

}  // namespace qor::algorithms::face
