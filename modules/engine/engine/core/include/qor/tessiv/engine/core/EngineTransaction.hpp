#pragma once

#include "qor/tessiv/engine/database/DatabaseTransaction.hpp"

namespace qor::tessiv::engine {

// The one transaction type the engine core is built over: the SQL composer,
// the connection pool and the result parser of the database layer.
using EngineTransaction = database::DatabaseTransaction<database::sqlite::QueryComposer,
                                                        database::sqlite::DatabaseInterface,
                                                        database::sqlite::QueryResultParser>;

}  // namespace qor::tessiv::engine
