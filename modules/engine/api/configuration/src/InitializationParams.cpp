/*
 * Function-local statics give one process-wide parameters instance and one recursive mutex, each
 * built on first call.
 */
#include "qor/tessiv/configuration/InitializationParams.hpp"

namespace qor::tessiv::api::initialization {

InitializationParams& InitializationParams::getInstance() {
  static InitializationParams instance;
  return instance;
}

std::recursive_mutex& InitializationParams::mutex() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace qor::tessiv::api::initialization
