/*
 * Maps a float descriptor to a short bit code. Each projection row gives a dot product, that row's
 * sorted thresholds turn it into a level, and the levels are packed bitsPerDimension_ bits apiece
 * into codeBytes_ bytes. train first fits projection_ (trainProjection, which LevelHashITQBase
 * provides) and then the thresholds, using one-dimensional k-means per projection row; load fills
 * the same state from a model file. projection_ and thresholds_ are indexed in step, one entry per
 * dimension.
 */
#include "qor/algorithms/mapping/bitcodes/LevelHash.hpp"

#include <algorithm>
#include <iostream>
#include <stdexcept>

#include <opencv2/core.hpp>

#include "qor/algorithms/la/LinearAlgebra.hpp"

namespace qor::algorithms::mapping::bitcodes {

LevelHash::LevelHash(std::string const& name, std::int32_t majorVersion, std::int32_t minorVersion,
                     unsigned bits, unsigned bitsPerDimension)
    : Mapper(name, majorVersion, minorVersion) {
  // Qualified call: during construction the LevelHash version runs whatever a subclass defines.
  LevelHash::setParameters(bits, bitsPerDimension);
}

LevelHash::~LevelHash() = default;

void LevelHash::setParameters(unsigned numberOfBits, unsigned bitsPerDimension) {
  bitsPerDimension_ = bitsPerDimension;
  // Example: 32 bits at 2 bits per dimension give 16 dimensions, 4 code bytes and 4 levels; bits
  // that are not a multiple of 8 are truncated to whole bytes.
  numberOfDimensions_ = bitsPerDimension == 0 ? 0 : numberOfBits / bitsPerDimension;
  codeBytes_ = numberOfBits / 8;
  numberOfBits_ = numberOfBits;
  // The % 32 keeps the shift within range; a model already trained or loaded is not reset here.
  numberOfLevels_ = 1u << (bitsPerDimension % 32);
}

unsigned LevelHash::descriptorLength() const {
  // load() keeps lengths within 32 bits.
  return projection_.empty() ? 0u : static_cast<unsigned>(projection_.front().size());
}

void LevelHash::train(std::vector<fe::Descriptor<float>> const& descriptors) {
  std::cout << "Training Projection..." << std::endl;
  trainProjection(descriptors);
  std::cout << "Training Quantization..." << std::endl;
  // Quantisation must follow the projection, since it projects every descriptor with the rows
  // trainProjection just made.
  trainQuantization(descriptors);
}

// thresholds_ is appended to, not cleared, so it stays one row per projection row only when
// trainProjection has cleared it first, as train's order ensures.
void LevelHash::trainQuantization(std::vector<fe::Descriptor<float>> const& descriptors) {
  for (auto const& row : projection_) {
    cv::Mat projections(static_cast<int>(descriptors.size()), 1, CV_32F);
    for (std::size_t j = 0; j < descriptors.size(); ++j) {
      if (descriptors[j].values.size() != row.size()) {
        throw std::runtime_error(
            "LevelHash::trainQuantization() - descriptor length differs from the projection's");
      }
      projections.at<float>(static_cast<int>(j)) = la::dot(row, descriptors[j].values);
    }
    cv::Mat labels;
    cv::Mat centres;
    // numberOfLevels_ clusters per row, with up to 1000 iterations or a 0.0001 change, and 3
    // k-means++ attempts of which OpenCV keeps the most compact.
    cv::kmeans(projections, static_cast<int>(numberOfLevels_), labels,
               cv::TermCriteria(cv::TermCriteria::COUNT + cv::TermCriteria::EPS, 1000, 0.0001), 3,
               cv::KMEANS_PP_CENTERS, centres);
    if (centres.empty()) {
      // Stops early, leaving the later rows without thresholds; compute then refuses the model.
      return;
    }
    std::vector<float> sorted(centres.begin<float>(), centres.end<float>());
    std::sort(sorted.begin(), sorted.end());
    std::vector<float> thresholds;
    thresholds.reserve(sorted.size() - 1);
    for (std::size_t k = 0; k + 1 < sorted.size(); ++k) {
      // Midpoints between neighbouring sorted centres, e.g. centres -1, 0.2, 0.5, 2 give
      // thresholds -0.4, 0.35, 1.25.
      thresholds.push_back((sorted[k] + sorted[k + 1]) * 0.5f);
    }
    thresholds_.push_back(std::move(thresholds));
  }
}

std::vector<char> LevelHash::compute(std::vector<float> const& descriptorValues) const {
  if (projection_.empty() || projection_.front().size() != descriptorValues.size()) {
    throw std::runtime_error(
        "LevelHash::compute() - size mismatch - my guess: bc.model file out of date \n");
  }
  // Guards the indexing of projection_ and thresholds_ below, e.g. after a trainQuantization that
  // stopped early.
  if (projection_.size() < numberOfDimensions_ || thresholds_.size() < numberOfDimensions_) {
    throw std::runtime_error("LevelHash::compute() - the model has fewer rows than dimensions");
  }
  // Bits not set by any level stay 0.
  std::vector<char> code(codeBytes_, 0);
  for (unsigned d = 0; d < numberOfDimensions_; ++d) {
    float const x = la::dot(projection_[d], descriptorValues);
    std::vector<float> const& row = thresholds_[d];
    // The first threshold not below x; none (also for NaN) gives the top level.
    unsigned level = static_cast<unsigned>(row.size());
    for (std::size_t t = 0; t < row.size(); ++t) {
      if (x <= row[t]) {
        level = static_cast<unsigned>(t);
        break;
      }
    }
    // Dimension 0 takes the most significant bits; bit j of the code, counted
    // from its least significant end, is bit j % 8 of byte codeBytes - 1 - j / 8.
    unsigned const lowestBit = (numberOfDimensions_ - 1 - d) * bitsPerDimension_;
    for (unsigned b = 0; b < bitsPerDimension_; ++b) {
      unsigned const j = lowestBit + b;
      // Bits beyond numberOfBits_ or the whole code bytes are dropped. Example with 16 dimensions
      // of 2 bits: d = 0 uses bits 30 and 31, and level 2 (x = 0.5 against thresholds -0.4, 0.35,
      // 1.25) sets only bit 31, which is bit 7 of byte 0.
      if (((level >> b) & 1u) != 0 && j < numberOfBits_ && j / 8 < codeBytes_) {
        code[codeBytes_ - 1 - j / 8] =
            static_cast<char>(code[codeBytes_ - 1 - j / 8] | (1 << (j % 8)));
      }
    }
  }
  return code;
}

}  // namespace qor::algorithms::mapping::bitcodes
