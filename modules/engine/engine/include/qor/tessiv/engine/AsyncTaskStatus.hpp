#pragma once

#include <cstdint>

namespace qor::tessiv::engine {

// The state of an asynchronous task. The numbers match the engine API's.
enum class AsyncTaskStatus : std::uint32_t {
  CREATED = 0,  // created; its thread does not run the work yet
  RUNNING = 1,
  FINISHED = 2,  // its reply is stored until fetched
  CANCELED = 3,  // no reply
};

}  // namespace qor::tessiv::engine
