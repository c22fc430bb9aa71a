#pragma once

#include "qor/tessiv/engine/Visitable.hpp"
#include "qor/tessiv/engine/database/operations/DatabaseOperationList.hpp"

namespace qor::tessiv::engine::database::operations {

// Root of the database operations: small immutable objects that name one piece
// of database work and carry its parameters, and nothing else. A handler builds
// one as a local, pairs it with a result object and hands both to the database
// transaction, which asks the SQL composer for the statements by the
// operation's tag. Every operation class derives directly from this root and
// is written as one QOR_PLAIN_DATA table of `in` rows (PlainData.hpp), which
// holds its parameters in constructor order and gives one const accessor per
// member; none has setters, SQL or behaviour of its own. Immutable operations
// may be read by several threads at once.
class DatabaseOperation : public VisitableBase<DatabaseOperation> {
 public:
  DEFINE_VISITABLE()
};

}  // namespace qor::tessiv::engine::database::operations
