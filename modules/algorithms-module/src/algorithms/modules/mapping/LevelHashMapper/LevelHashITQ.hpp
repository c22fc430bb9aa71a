#pragma once

#include "qor/algorithms/mapping/bitcodes/LevelHash.hpp"

namespace qor::algorithms::mapping::bitcodes {

/// The hash-mapper plug-in "LevelHashMapper", version 1.0: 32-bit codes of
/// 16 dimensions with 2 bits each, of the descriptors as they are.
class LevelHashITQ : public LevelHashITQBase {
 public:
  LevelHashITQ();
  ~LevelHashITQ() override;
};

}  // namespace qor::algorithms::mapping::bitcodes
