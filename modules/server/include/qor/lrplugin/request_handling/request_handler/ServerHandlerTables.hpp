#pragma once

#include "qor/lrplugin/request_handling/HandlerTable.hpp"

namespace qor::lrplugin::request_handling::request_handler {

// The server's two handler sets, every request type the parser produces in
// exactly one of them, each row built from the class that answers it:
//   control (the two control workers): shutdown, status, cancelling the
//   initialisation or a task, re-initialisation, the translation flag, the
//   update steps and bringing Lightroom to the front;
//   general (every other worker): every other type.
HandlerTables const& serverHandlerTables();

}  // namespace qor::lrplugin::request_handling::request_handler
