/*
 * Wraps LevelHashITQBase so that the projection, the thresholds and compute all work on
 * L2-normalised copies of the descriptors, leaving the caller's vectors unchanged. The factory is
 * exported as create_plugin_object.
 */
#include "LevelHashNormITQ.hpp"

#include <memory>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/la/LinearAlgebra.hpp"

namespace qor::algorithms::mapping::bitcodes {

namespace {

// Takes its argument by value, so only the copy is normalised; all-zero descriptors stay as they
// are.
std::vector<fe::Descriptor<float>> _normalised(std::vector<fe::Descriptor<float>> descriptors) {
  for (auto& descriptor : descriptors) la::normalizeL2(descriptor.values);
  return descriptors;
}

}  // namespace

LevelHashNormITQ::LevelHashNormITQ() : LevelHashITQBase("LevelHashMapperNormalized", 1, 0, 32, 2) {}

LevelHashNormITQ::~LevelHashNormITQ() = default;

std::vector<char> LevelHashNormITQ::compute(std::vector<float> const& descriptorValues) const {
  std::vector<float> normalised = descriptorValues;
  la::normalizeL2(normalised);
  // Qualified call to the base version, since an unqualified one would recurse into this override.
  return LevelHash::compute(normalised);
}

void LevelHashNormITQ::trainProjection(std::vector<fe::Descriptor<float>> const& descriptors) {
  LevelHashITQBase::trainProjection(_normalised(descriptors));
}

// The thresholds are learned where compute applies them: on the normalised
// descriptors.
void LevelHashNormITQ::trainQuantization(std::vector<fe::Descriptor<float>> const& descriptors) {
  LevelHash::trainQuantization(_normalised(descriptors));
}

std::shared_ptr<Mapper> createLevelHashNormITQ() { return std::make_shared<LevelHashNormITQ>(); }

}  // namespace qor::algorithms::mapping::bitcodes

BOOST_DLL_ALIAS(qor::algorithms::mapping::bitcodes::createLevelHashNormITQ, create_plugin_object)
