#pragma once

// The conversion of an engine database of the releases before regions into
// the regions schema: the copy step of the regions migration.

#include <memory>

#include "qor/tessiv/engine/database/sqlite/Sqlite3Database.hpp"

namespace qor::tessiv::tools::detail {

// Copies every row of the old database (schema main) into the new one
// attached as "new", which has the current schema: plug-ins at version
// (0, 1) with the colour-histogram plug-in renamed, the whole-image plug-in
// and its one region added, images with analysis status 1 related to both,
// tags, thumbnails, descriptors and codes on that region, and the new tags of
// the renamed scene annotations beside the old ones. Each statement runs by
// itself in the binding order of the foreign keys. Returns false, changing
// nothing, when the old database has no table "segmentations" (it is already
// migrated; an error line says so). Throws TessivException 203 on a failed
// statement or unexpected result.
bool copyToRegionsSchema(std::unique_ptr<engine::database::sqlite::Sqlite3Database>& connection);

}  // namespace qor::tessiv::tools::detail
