// Must not compile: the server reaches the engine through its API only, so no
// header of a layer behind it is within the server's reach. The build names
// the header, one check per layer.
#include "qor/lrplugin/engine/EngineCalls.hpp"
#include QOR_ENGINE_LAYER_HEADER
