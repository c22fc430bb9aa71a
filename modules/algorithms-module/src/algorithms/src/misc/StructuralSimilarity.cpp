/*
 * Computes the structural similarity index pixel by pixel between two single-channel float images.
 * It uses Gaussian-weighted local means, variances and covariance, and turns the mean of the
 * resulting map into a dissimilarity score. computeSSIM takes the window size from the caller, and
 * computeDSSIM fixes it at 11.
 */
#include "qor/algorithms/misc/StructuralSimilarity.hpp"

#include <stdexcept>

#include <opencv2/imgproc.hpp>

namespace qor::algorithms::misc {

namespace {

// Stabilising constants (K1 * L)^2 and (K2 * L)^2 with K1 = 0.01, K2 = 0.03
// and a value range L = 255 (Wang et al. 2004).
constexpr double C1 = 6.5025;
constexpr double C2 = 58.5225;
// The blur sigma stays at 1.5 whatever window size the caller passes.
constexpr double GAUSSIAN_SIGMA = 1.5;
constexpr unsigned DSSIM_WINDOW = 11;

}  // namespace

// Both images must be CV_32FC1 and the same size. For cv::GaussianBlur the window must be odd and
// positive, or 0 to let OpenCV derive it from sigma.
cv::Mat computeSSIM(cv::Mat const& I1, cv::Mat const& I2, unsigned windowSize) {
  if (I1.type() != CV_32FC1 || I2.type() != CV_32FC1) {
    throw std::runtime_error(
        "g::qor::algorithms::misc::computeSSIM(): Invalid matrix type. (I1.type() != CV_32FC1 || "
        "I2.type() != "
        "CV_32FC1)");
  }
  if (I1.size() != I2.size()) {
    throw std::runtime_error(
        "g::qor::algorithms::misc::computeSSIM(): Invalid matrix size. (I1.size() != I2.size())");
  }
  cv::Size const window(static_cast<int>(windowSize), static_cast<int>(windowSize));
  auto const blur = [&](cv::Mat const& source) {
    cv::Mat result;
    cv::GaussianBlur(source, result, window, GAUSSIAN_SIGMA, GAUSSIAN_SIGMA);
    return result;
  };

  cv::Mat const I1Squared = I1.mul(I1);
  cv::Mat const I2Squared = I2.mul(I2);
  cv::Mat const I1I2 = I1.mul(I2);

  cv::Mat const mu1 = blur(I1);
  cv::Mat const mu2 = blur(I2);
  cv::Mat const mu1Squared = mu1.mul(mu1);
  cv::Mat const mu2Squared = mu2.mul(mu2);
  cv::Mat const mu1mu2 = mu1.mul(mu2);

  // Local variance and covariance use the form E[xy] - E[x]E[y], with E taken as the
  // Gaussian-weighted mean.
  cv::Mat const sigma1Squared = blur(I1Squared) - mu1Squared;
  cv::Mat const sigma2Squared = blur(I2Squared) - mu2Squared;
  cv::Mat const sigma12 = blur(I1I2) - mu1mu2;

  // C1 and C2 keep the denominator away from zero in flat, dark areas where means and variances
  // vanish. For identical images the numerator equals the denominator, so every pixel scores 1.
  cv::Mat const numerator = (2 * mu1mu2 + C1).mul(2 * sigma12 + C2);
  cv::Mat const denominator =
      (mu1Squared + mu2Squared + C1).mul(sigma1Squared + sigma2Squared + C2);
  cv::Mat ssim;
  // Element-wise division yields a map the size of the inputs rather than a single score.
  cv::divide(numerator, denominator, ssim);
  return ssim;
}

// Maps mean SSIM from [-1, 1] to [0, 1], where 0 means identical. Example: a mean of 0.8 gives (1
// - 0.8) / 2 = 0.1. Index [0] suffices because the map has one channel.
float computeDSSIM(cv::Mat const& I1, cv::Mat const& I2) {
  float const meanSsim = static_cast<float>(cv::mean(computeSSIM(I1, I2, DSSIM_WINDOW))[0]);
  return (1.0f - meanSsim) / 2.0f;
}

}  // namespace qor::algorithms::misc
