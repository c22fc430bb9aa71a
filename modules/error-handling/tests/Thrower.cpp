// A stand-in for a plug-in: built like one (hidden visibility, only one
// exported entry point) and loaded by the test with dlopen.
#include "qor/error_handling/AlgorithmsException.hpp"

#include <cstdint>

extern "C" __attribute__((visibility("default"))) void qorTestThrowAlgorithmsException(
    std::uint32_t code, const char* description) {
  throw qor::error_handling::AlgorithmsException(
      static_cast<qor::error_handling::AlgorithmsStatusCodes>(code), description);
}
