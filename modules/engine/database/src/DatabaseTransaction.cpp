#include "qor/tessiv/engine/database/DatabaseTransaction.hpp"

namespace qor::tessiv::engine::database {

template class DatabaseTransaction<sqlite::QueryComposer, sqlite::DatabaseInterface,
                                   sqlite::QueryResultParser>;

}  // namespace qor::tessiv::engine::database
