#pragma once

// What the handler's construction shares with its reset and
// reinitialisation (src/LifeCycle.cpp).

namespace qor::tessiv::engine {

// Closes the process-wide connection pool (one closed already stays so) and
// opens it again on the configured database.
void reopenPool();

}  // namespace qor::tessiv::engine
