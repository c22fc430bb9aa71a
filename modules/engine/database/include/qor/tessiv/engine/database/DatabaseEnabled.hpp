#pragma once

namespace qor::tessiv::engine::database {

// Whether the engine uses its database: read by every database transaction
// before any SQL runs. The answer comes from a reader that the engine's
// configuration installs when it is set up (its databaseEnabled() setting);
// until a reader is installed the database counts as enabled, so the
// connection pool's database name alone decides where queries go.
//
// The reader is called on any thread, once per transaction, and must not
// throw anything but the configuration's own exceptions (which pass on to the
// transaction's caller). Installing is thread-safe; nullptr removes the reader.
using DatabaseEnabledReader = bool (*)();

void setDatabaseEnabledReader(DatabaseEnabledReader reader);

// The installed reader's answer, or true without one.
bool databaseEnabled();

}  // namespace qor::tessiv::engine::database
