/*
 * Keeps an optional callback that decides whether the database is on; with none set,
 * databaseEnabled reports true. The pointer is atomic, so it may be replaced while other threads
 * read it.
 */
#include "qor/tessiv/engine/database/DatabaseEnabled.hpp"

#include <atomic>

namespace qor::tessiv::engine::database {

namespace {
std::atomic<DatabaseEnabledReader> _reader{nullptr};
}  // namespace

void setDatabaseEnabledReader(DatabaseEnabledReader reader) { _reader.store(reader); }

bool databaseEnabled() {
  DatabaseEnabledReader const reader = _reader.load();
  return reader == nullptr || reader();
}

}  // namespace qor::tessiv::engine::database
