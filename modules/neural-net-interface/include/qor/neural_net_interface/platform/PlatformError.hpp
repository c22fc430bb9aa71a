#pragma once

#include <string>

#include "qor/neural_net_interface/Export.hpp"

// The platform layer stands in for the system's model runtime: it loads,
// compiles and runs models with OpenCV's dnn module. Like the runtime it
// replaces, its operations report failure by returning nothing and setting an
// error out-parameter, which the network wrapper turns into exceptions.
namespace qor::neural_net_interface::platform {

// What went wrong, where a caller can do something about it.
enum class ErrorCode : long {
  Other = 0,
  // A network's model file no longer holds the bytes it was read from (a
  // damaged copy, another version put in its place by rewriting it): a
  // caller that knows where the file came from can make it anew.
  ModelFileChanged = 1,
};

// The error object of a failed platform call.
struct QOR_NEURAL_NET_INTERFACE_API Error {
  std::string localizedDescription;
  ErrorCode code = ErrorCode::Other;
};

}  // namespace qor::neural_net_interface::platform
