#pragma once

// Descriptor records of feature extractors: plain values, copied freely.
// Field order is shared with every plug-in library.

#include <cstdint>
#include <utility>
#include <vector>

namespace qor::algorithms::fe {

/// The values of one descriptor. `reserved` keeps its place in the record
/// shared with the plug-ins; it is zero in every descriptor made here and is
/// carried along unchanged by copies.
template <typename T>
struct Descriptor {
  Descriptor() = default;
  explicit Descriptor(std::vector<T> values) : values(std::move(values)) {}

  std::vector<T> values;
  std::uint64_t reserved = 0;
};

/// The descriptor of one region, named by the region's global index (1 is the
/// whole image).
template <typename T>
struct LocalizedDescriptorResult {
  LocalizedDescriptorResult(std::int32_t regionIndex, Descriptor<T> descriptor)
      : regionIndex(regionIndex), descriptor(std::move(descriptor)) {}

  std::int32_t regionIndex;
  Descriptor<T> descriptor;
};

}  // namespace qor::algorithms::fe
