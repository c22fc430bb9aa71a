/*
 * Defines the LevelHashMapper plug-in, version 1.0, with 32-bit codes of 2-bit dimensions, and
 * exports its factory as create_plugin_object.
 */
#include "LevelHashITQ.hpp"

#include <memory>

#include <boost/dll/alias.hpp>

namespace qor::algorithms::mapping::bitcodes {

// 32 bits at 2 bits each give 16 dimensions of 4 levels and 4-byte codes.
LevelHashITQ::LevelHashITQ() : LevelHashITQBase("LevelHashMapper", 1, 0, 32, 2) {}

LevelHashITQ::~LevelHashITQ() = default;

std::shared_ptr<Mapper> createLevelHashITQ() { return std::make_shared<LevelHashITQ>(); }

}  // namespace qor::algorithms::mapping::bitcodes

BOOST_DLL_ALIAS(qor::algorithms::mapping::bitcodes::createLevelHashITQ, create_plugin_object)
