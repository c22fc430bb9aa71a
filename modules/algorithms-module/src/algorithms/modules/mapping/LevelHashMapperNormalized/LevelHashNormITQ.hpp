#pragma once

#include "qor/algorithms/mapping/bitcodes/LevelHash.hpp"

namespace qor::algorithms::mapping::bitcodes {

/// The hash-mapper plug-in "LevelHashMapperNormalized", version 1.0: as
/// LevelHashMapper, but every descriptor is L2-normalised first, in training
/// (projection and thresholds alike) and in compute, so a descriptor scaled
/// by a positive factor keeps its code.
class LevelHashNormITQ : public LevelHashITQBase {
 public:
  LevelHashNormITQ();
  ~LevelHashNormITQ() override;

  /// The code of the normalised copy of the descriptor; errors as LevelHash.
  std::vector<char> compute(std::vector<float> const& descriptorValues) const override;
  void trainProjection(std::vector<fe::Descriptor<float>> const& descriptors) override;
  void trainQuantization(std::vector<fe::Descriptor<float>> const& descriptors) override;
};

}  // namespace qor::algorithms::mapping::bitcodes
