#pragma once

#include <cstdint>
#include <string>

#include "qor/neural_net_interface/Export.hpp"

namespace qor::neural_net_interface {

// The compute device a network runs on. The Core ML network accepts DEFAULT
// and the three COREML_ values; the OPENVINO_ values name devices of engines
// this build does not contain.
enum class Device : std::int32_t {
  DEFAULT = 0,
  OPENVINO_CPU = 1,
  OPENVINO_GPU = 2,
  OPENVINO_HETERO = 3,
  OPENVINO_VPU_MYRIAD = 4,
  COREML_ALL = 5,
  COREML_CPU_AND_GPU = 6,
  COREML_CPU_ONLY = 7,
};

// The device's name ("DEFAULT", "COREML_ALL", ...), "UNKNOWN_DEVICE" for a
// value outside the enumeration. Never throws; safe from any thread.
QOR_NEURAL_NET_INTERFACE_API std::string to_string(Device device);

}  // namespace qor::neural_net_interface
