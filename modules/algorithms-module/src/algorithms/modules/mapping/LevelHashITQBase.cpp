/*
 * Trains LevelHash's projection by iterative quantisation. PCA reduces the descriptors to
 * numberOfDimensions_ components. A random rotation of that space is then refined a fixed number
 * of times: each pass binarises the rotated data to plus or minus 1 and solves, by SVD, for the
 * rotation that best maps the data onto those codes. The principal axes times the final rotation,
 * row by row and L2-normalised, become projection_; the thresholds are left to trainQuantization.
 */
#include <stdexcept>
#include <string>

#include <opencv2/core.hpp>

#include "qor/algorithms/fe/ConvertDescriptors.hpp"
#include "qor/algorithms/la/LinearAlgebra.hpp"
#include "qor/algorithms/mapping/bitcodes/LevelHash.hpp"

namespace qor::algorithms::mapping::bitcodes {

namespace {

// A fixed count; there is no convergence test.
constexpr int ITERATIONS = 100;

// A random n x n rotation: uniform values in [0, 1) from OpenCV's per-thread
// generator, drawn again while singular, then classical Gram-Schmidt over the
// columns.
cv::Mat _randomRotation(int n) {
  cv::Mat_<double> drawn(n, n);
  do {
    cv::randu(drawn, 0.0, 1.0);
  } while (cv::determinant(drawn) == 0.0);
  cv::Mat_<double> finished(n, n);
  for (int i = 0; i < n; ++i) {
    cv::Mat column = drawn.col(i).clone();
    for (int j = 0; j < i; ++j) {
      // Projects out the earlier finished columns, using the original drawn column rather than the
      // partly reduced one.
      column -= finished.col(j).dot(drawn.col(i)) * finished.col(j);
    }
    cv::normalize(column, column, 1.0, 0.0, cv::NORM_L2);
    column.copyTo(finished.col(i));
  }
  cv::Mat rotation;
  // Converted to CV_32F because OpenCV's matrix product needs both operands of the same type as
  // the float samples.
  finished.convertTo(rotation, CV_32F);
  return rotation;
}

}  // namespace

LevelHashITQBase::~LevelHashITQBase() = default;

void LevelHashITQBase::trainProjection(std::vector<fe::Descriptor<float>> const& descriptors) {
  if (descriptors.empty()) {
    throw std::runtime_error("[ERROR] Passed an empty descriptor to trainProjection function.");
  }
  std::size_t const length = descriptors.front().values.size();
  // PCA cannot supply more components than the descriptor has values.
  if (length < numberOfDimensions_) {
    throw std::runtime_error(std::string("[ERROR] Given descriptor got insufficient dimension") +
                             " (" + std::to_string(length) + " VS " +
                             std::to_string(numberOfDimensions_) + ")");
  }
  // Cleared only after the checks above, so a refused input keeps the old model; if
  // descriptorsToMat throws for mixed lengths, the model stays empty.
  projection_.clear();
  thresholds_.clear();

  cv::Mat samples;
  fe::descriptorsToMat(descriptors, samples);
  int const n = static_cast<int>(numberOfDimensions_);
  cv::PCA const pca(samples, cv::noArray(), cv::PCA::DATA_AS_ROW, n);
  // pca.eigenvectors is n x D, so w is D x n, with one principal axis per column.
  cv::Mat const w = pca.eigenvectors.t();
  // Not centred: the thresholds learned later absorb the mean's offset.
  cv::Mat const v = samples * w;

  cv::Mat rotation = _randomRotation(n);
  for (int iteration = 0; iteration < ITERATIONS; ++iteration) {
    cv::Mat const z = v * rotation;
    cv::Mat b = cv::Mat::ones(z.size(), CV_32F);
    // Zero counts as +1.
    b.setTo(-1.0f, z < 0.0f);
    cv::SVD const svd(b.t() * v);
    // Orthogonal Procrustes: with B^T V = U S Vt, the rotation Vt^T U^T minimises the distance
    // between V times the rotation and B.
    rotation = svd.vt.t() * svd.u.t();
  }

  // n x D, one projection direction per row, in the order of the dimensions compute packs.
  cv::Mat const projection = (w * rotation).t();
  for (int i = 0; i < projection.rows; ++i) {
    std::vector<float> row(projection.ptr<float>(i), projection.ptr<float>(i) + projection.cols);
    la::normalizeL2(row);
    projection_.push_back(std::move(row));
  }
}

}  // namespace qor::algorithms::mapping::bitcodes
