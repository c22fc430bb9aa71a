#pragma once

#include <cstdint>

namespace qor::tessiv::engine {

// The kind of an asynchronous task, named by the request that started it.
enum class AsyncTaskType : std::uint32_t {
  FIND_DUPLICATE_IMAGES = 0,
  FILTER_DUPLICATE_IMAGES_BY_FILE_HASHES = 1,
  REPAIR_BITCODES = 2,
};

}  // namespace qor::tessiv::engine
