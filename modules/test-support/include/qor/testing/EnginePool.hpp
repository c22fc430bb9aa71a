#pragma once

// For the test programs that run the engine in their own process: its
// connection pool is one per process and outlives each test.

#include "qor/tessiv/engine/database/sqlite/DatabaseInterface.hpp"
#include "qor/tessiv/engine/database/utility/make_static.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::testing {

inline tessiv::engine::database::sqlite::DatabaseInterface& enginePool() {
  return tessiv::utility::make_static<tessiv::engine::database::sqlite::DatabaseInterface>();
}

// Closes every connection of the engine's pool, whatever state an earlier
// test left it in; enginePool().reinitialize() opens it again.
inline void resetEnginePool() {
  try {
    enginePool().reset();
  } catch (tessiv::error_handling::TessivException const& e) {
    // Reset already: no connection was made since.
    if (e.statusCode() != tessiv::error_handling::DATABASE_INTERFACE_RESET) throw;
  }
}

// Points the engine's connection pool at the database of the configuration
// installed now, whatever state an earlier test left the pool in.
inline void repointEnginePool() {
  resetEnginePool();
  enginePool().reinitialize();
}

}  // namespace qor::testing
