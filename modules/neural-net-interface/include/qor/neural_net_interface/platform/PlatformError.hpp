#pragma once

#include <string>

#include "qor/neural_net_interface/Export.hpp"

// The platform layer stands in for the system's model runtime: it loads,
// compiles and runs models with OpenCV's dnn module. Like the runtime it
// replaces, its operations report failure by returning nothing and setting an
// error out-parameter, which the network wrapper turns into exceptions.
namespace qor::neural_net_interface::platform {

// The error object of a failed platform call.
struct QOR_NEURAL_NET_INTERFACE_API Error {
  std::string localizedDescription;
};

}  // namespace qor::neural_net_interface::platform
