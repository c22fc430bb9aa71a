#pragma once

#include "qor/lrplugin/request_handling/HandlerTable.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// The server's two handler sets, every request type the parser produces in
// exactly one of them, each row with the class that answers it:
//   control (the two control workers): 6, 7, 10, 25, 50, 52, 53, 64;
//   general (every other worker): the remaining 45 types.
HandlerTables const& serverHandlerTables();

}  // namespace qor::lrplugin::request_handling::request_handler
