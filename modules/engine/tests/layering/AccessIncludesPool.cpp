// Must not compile: the connection pool sits above the SQLite access.
#include "qor/tessiv/engine/database/sqlite/DatabaseInterface.hpp"
#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"
