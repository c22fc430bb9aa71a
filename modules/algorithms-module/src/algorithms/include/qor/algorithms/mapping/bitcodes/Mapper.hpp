#pragma once

// The hash-mapper plug-in interface (loaded from "bitcodePlugins"). An
// implementation may add virtual operations after setParameters, never
// before.

#include <cstdint>
#include <string>
#include <vector>

#include "qor/algorithms/Module.hpp"
#include "qor/algorithms/fe/Descriptor.hpp"

namespace qor::algorithms::mapping::bitcodes {

/// Maps descriptors to compact bit codes.
class Mapper : public Module {
 public:
  Mapper(const std::string& name, const std::int32_t& majorVersion,
         const std::int32_t& minorVersion);
  ~Mapper() override;

  /// Learns the mapping from `descriptors`.
  virtual void train(const std::vector<fe::Descriptor<float>>& descriptors) = 0;
  /// The bit code of one descriptor; const and callable from several threads.
  virtual std::vector<char> compute(const std::vector<float>& descriptorValues) const = 0;
  /// Reads a learned mapping.
  virtual void load(const std::string& modelFile) = 0;
  /// Stores the learned mapping.
  virtual void write(const std::string& modelFile) const = 0;
  /// Code length in bits and bits per dimension.
  virtual void setParameters(unsigned numberOfBits, unsigned bitsPerDimension) = 0;
  /// Length in bits of the codes compute() returns with the model in use;
  /// the engine compares it with the code table the mapper fills.
  virtual unsigned numberOfBits() const = 0;
  /// Bits of one level of those codes, which the code table's distance
  /// reads level by level; compared with the table's in the same way.
  virtual unsigned bitsPerDimension() const = 0;
  /// Length of the descriptors the model in use takes, or 0 when it takes
  /// any; the engine compares it with what the feature's extractor gives.
  virtual unsigned descriptorLength() const = 0;
};

}  // namespace qor::algorithms::mapping::bitcodes
