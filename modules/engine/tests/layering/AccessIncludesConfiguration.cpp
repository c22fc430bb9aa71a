// Must not compile: the SQLite access reads no configuration, so that the
// database updater can link it without the engine's settings.
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"
