#pragma once

#include <cstddef>

#include "qor/neural_net_interface/Export.hpp"

namespace qor::neural_net_interface {

// Values that are not numbers from outputs that hold trained weights.
//
// An output that holds no trained weights (a placeholder) may give NaN by
// design; its model file names it, with the others of its kind, in the
// creator-defined metadata entry "untrained outputs" (output names separated
// by ","). NaN from any other output means the network broke down on its
// input, but the plug-in that ran it leaves the value out before its caller
// sees it. So every pass of a network counts, for the thread that ran it,
// the returned float outputs not named untrained that hold a NaN.
//
// The count lives in this library, which is one shared object per process,
// loaded alike by the engine and by every plug-in: a caller that runs a
// plug-in on its thread reads here what the networks that plug-in ran on
// that thread gave. Passes a plug-in runs on threads of its own are counted
// on those threads.
//
// Returns the number of such outputs counted on the calling thread since its
// last call, and sets that count to 0.
QOR_NEURAL_NET_INTERFACE_API std::size_t takeNotANumberOutputs() noexcept;

}  // namespace qor::neural_net_interface
