#pragma once

#include <string>

#include "qor/independent/PlainData.hpp"
#include "qor/tessiv/engine/Visitable.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResultList.hpp"
#include "qor/tessiv/engine/database/results/ResultTexts.hpp"

namespace qor::tessiv::engine::database::operations {

// Root of the database results: what one operation's SQL returned. A handler
// constructs the result as a local, hands it with the operation to the
// database transaction and reads it afterwards; only the query result parser
// fills it. Not shared between threads.
//
// The pair (status, description) after a transaction:
// - true and empty: the SQL ran and the data members hold what the rows said;
// - false and another text: the SQL or reading its rows failed; the text says
//   why and the data members are not to be read;
// - false and "Default description": no SQL ran (the database is disabled), so
//   the object is as constructed.
class DatabaseOperationResult : public VisitableBase<DatabaseOperationResult> {
 public:
  DEFINE_VISITABLE()

  // clang-format off
  QOR_PLAIN_DATA(public, DatabaseOperationResult,
    (set, bool,        status,      setStatus)
    (set, std::string, description, setDescription, texts::kDefaultDescription))
  // clang-format on
};

}  // namespace qor::tessiv::engine::database::operations
