// search-backend: the analysis and search server of the photo-library
// plug-in.

#include "ServerProcess.hpp"
#include "qor/lrplugin/request_handling/request_handler/ServerHandlerTables.hpp"

int main(int argc, char** argv) {
  return qor::lrplugin::server::serverMain(
      argc, argv, qor::lrplugin::request_handling::request_handler::serverHandlerTables());
}
