// search-backend: the analysis and search server of the photo-library
// plug-in.

#include <malloc.h>

#include <cstdlib>

#include "ServerProcess.hpp"
#include "qor/lrplugin/request_handling/request_handler/ServerHandlerTables.hpp"

int main(int argc, char** argv) {
  // glibc gives each thread that allocates at once an arena of its own, up to
  // eight per core, and an arena keeps the freed pages of a photo's large
  // blocks for its next ones: with seven analysis threads that held some
  // hundred megabytes more at the peak of a batch than two arenas shared,
  // which cost no measurable time. A limit set in the environment stands.
  if (std::getenv("MALLOC_ARENA_MAX") == nullptr) ::mallopt(M_ARENA_MAX, 2);
  return qor::lrplugin::server::serverMain(
      argc, argv, qor::lrplugin::request_handling::request_handler::serverHandlerTables());
}
