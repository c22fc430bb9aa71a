#pragma once

#include <cstdint>

#include "qor/neural_net_interface/Export.hpp"

namespace qor::neural_net_interface {

// How many threads and parallel model instances a network uses.
struct QOR_NEURAL_NET_INTERFACE_API ThreadConfiguration {
  ThreadConfiguration(const unsigned& numThreads, const unsigned& numStreams)
      : numThreads(numThreads), numStreams(numStreams) {}

  // Threads the inference engine may use; the Core ML network ignores it.
  std::uint32_t numThreads;
  // Model instances the network keeps, and so the number of calls that run
  // at the same time. Must be at least 1.
  std::uint32_t numStreams;
};

}  // namespace qor::neural_net_interface
