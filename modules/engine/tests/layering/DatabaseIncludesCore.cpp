// Must not compile: the database layer sits below the engine core.
#include "qor/tessiv/engine/core/RequestHandler.hpp"
#include "qor/tessiv/engine/database/DatabaseTransaction.hpp"
