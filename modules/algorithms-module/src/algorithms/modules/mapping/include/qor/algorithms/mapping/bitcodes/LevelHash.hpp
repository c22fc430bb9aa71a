#pragma once

// Level hash mappers: a descriptor is projected onto one direction per code
// dimension, each projection is quantised into one of 2^bitsPerDimension
// levels by that dimension's ascending thresholds, and the levels are packed
// into a big-endian code, dimension 0 in the most significant bits.
//
// The learned model (projection rows and threshold rows) is kept in a model
// file: the mapper's name, four header lines "#<bits>", "#<bits per
// dimension>", "#<dimensions>", "#<descriptor length>", each ending in a line
// feed, then the projection rows and the threshold rows as little-endian
// 32-bit floats, nothing between or after. The engine loads that file once,
// then calls compute from several threads; training and writing are for the
// tool that makes the model files.

#include <cstdint>
#include <string>
#include <vector>

#include "qor/algorithms/mapping/bitcodes/Mapper.hpp"

namespace qor::algorithms::mapping::bitcodes {

/// The counts, the rows and compute, load and write. compute is const and
/// reads only the rows and counts; everything else changes the object and
/// runs before it is shared.
class LevelHash : public Mapper {
 public:
  /// Empty rows; counts as setParameters(bits, bitsPerDimension) sets them.
  LevelHash(std::string const& name, std::int32_t majorVersion, std::int32_t minorVersion,
            unsigned bits, unsigned bitsPerDimension);
  ~LevelHash() override;

  /// Prints "Training Projection..." and "Training Quantization..." on the
  /// standard output before the two steps (both virtual). Throws as they do.
  void train(std::vector<fe::Descriptor<float>> const& descriptors) override;

  /// The code of one descriptor: codeBytes() bytes. std::runtime_error
  /// "LevelHash::compute() - size mismatch - my guess: bc.model file out of
  /// date \n" when its length differs from the projection rows'. A
  /// projection equal to a threshold takes the lower level; NaN takes the
  /// highest.
  std::vector<char> compute(std::vector<float> const& descriptorValues) const override;

  /// Replaces counts and rows by the model in the file. Refuses, with a
  /// std::runtime_error whose text begins "LevelHash::load() - " and names
  /// the path: a file that cannot be opened; a header line that is not "#"
  /// and a number (the length may be written as strtol reads it with base 0);
  /// counts that make no code (bits per dimension outside 1 to 16, no
  /// dimension, bits not a positive multiple of 8 or too few for the
  /// dimensions); a descriptor length that is not above 0; a file shorter
  /// than its header promises (checked before anything is allocated); a
  /// value that is not a finite number. A refused file leaves the mapper as
  /// it was.
  void load(std::string const& modelFile) override;

  /// Writes the model, replacing the file. A file that cannot be opened is
  /// reported on the standard error stream ("LevelHash::write - Could not
  /// open file <path>") and nothing is thrown; a mapper without a model
  /// throws std::runtime_error and writes nothing.
  void write(std::string const& modelFile) const override;

  /// Sets the counts; the rows stay and must be trained anew.
  void setParameters(unsigned numberOfBits, unsigned bitsPerDimension) override;

  /// Learns the projection rows (discarding rows learned before).
  virtual void trainProjection(std::vector<fe::Descriptor<float>> const& descriptors) = 0;

  /// Appends one threshold row per projection row: the midpoints of the
  /// sorted centres of a one-dimensional k-means (k = number of levels) over
  /// the descriptors' projections. OpenCV's errors pass (fewer descriptors
  /// than levels).
  virtual void trainQuantization(std::vector<fe::Descriptor<float>> const& descriptors);

  unsigned codeBytes() const { return codeBytes_; }
  unsigned numberOfBits() const override { return numberOfBits_; }
  unsigned bitsPerDimension() const override { return bitsPerDimension_; }
  /// The length of the projection rows; 0 without a model.
  unsigned descriptorLength() const override;
  unsigned numberOfDimensions() const { return numberOfDimensions_; }
  unsigned numberOfLevels() const { return numberOfLevels_; }
  std::vector<std::vector<float>> const& projection() const { return projection_; }
  std::vector<std::vector<float>> const& thresholds() const { return thresholds_; }

 protected:
  unsigned codeBytes_ = 0;
  unsigned numberOfBits_ = 0;
  unsigned bitsPerDimension_ = 0;
  unsigned numberOfDimensions_ = 0;
  unsigned numberOfLevels_ = 0;
  std::vector<std::vector<float>> projection_;
  std::vector<std::vector<float>> thresholds_;
};

/// Projection directions by principal-component analysis followed by
/// iterative quantisation (Gong and Lazebnik, "Iterative Quantization: A
/// Procrustean Approach to Learning Binary Codes", CVPR 2011): a rotation,
/// started from a random orthonormal one drawn from OpenCV's per-thread
/// generator, learned so that the signs of the rotated projections change
/// as little as possible.
class LevelHashITQBase : public LevelHash {
 public:
  using LevelHash::LevelHash;
  ~LevelHashITQBase() override;

  /// Throws std::runtime_error "[ERROR] Passed an empty descriptor to
  /// trainProjection function." for no descriptors, and "[ERROR] Given
  /// descriptor got insufficient dimension (<D> VS <dimensions>)" when the
  /// first is shorter than the number of dimensions. Each row has the
  /// descriptors' length and L2 norm 1.
  void trainProjection(std::vector<fe::Descriptor<float>> const& descriptors) override;
};

}  // namespace qor::algorithms::mapping::bitcodes
