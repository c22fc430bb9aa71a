#pragma once

#include <cstdint>
#include <string>

#include "qor/neural_net_interface/Export.hpp"

namespace qor::neural_net_interface {

// The element type of a tensor.
enum class UnderlyingDataType : std::int32_t {
  UNDEFINED = 0,
  FLOAT32 = 1,
  FLOAT64 = 2,
  UINT8 = 3,
  INT32 = 4,
  UINT32 = 5,
  INT64 = 6,
  UINT64 = 7,
};

// "float32", "uint8", ... for the values above, "unknown" otherwise. Never throws.
QOR_NEURAL_NET_INTERFACE_API std::string underlyingDataTypeToString(const UnderlyingDataType& type);

// The element size in bytes of types FLOAT32 to UINT64, 0 for any other value.
QOR_NEURAL_NET_INTERFACE_API std::uint64_t elementSizeOf(const UnderlyingDataType& type);

// The element type of an OpenCV matrix type, judged by its depth alone
// (CV_8U, CV_32S, CV_32F, CV_64F); any other depth throws std::runtime_error
// "Unsupported OpenCV type: <cvType>".
QOR_NEURAL_NET_INTERFACE_API UnderlyingDataType cvTypeToUnderlyingDataType(const int& cvType);

// The OpenCV depth of FLOAT32, FLOAT64, UINT8 and INT32; any other type throws
// std::runtime_error "Unsupported underlying data type!".
QOR_NEURAL_NET_INTERFACE_API int underlyingDataTypeToCvType(const UnderlyingDataType& type);

// The OpenCV type of a `channels`-channel matrix of `type`; refuses the same
// types as underlyingDataTypeToCvType.
QOR_NEURAL_NET_INTERFACE_API int underlyingDataTypeToCvTypeWithChannels(
    const UnderlyingDataType& type, const int& channels);

}  // namespace qor::neural_net_interface
