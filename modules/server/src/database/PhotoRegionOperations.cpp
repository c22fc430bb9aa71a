// The statements of the photo, region and backup operations.

#include <algorithm>
#include <string>

#include "DatabaseSql.hpp"
#include "qor/lrplugin/database/operations/BackupDatabaseOperation.hpp"
#include "qor/lrplugin/database/operations/GetRegionsOperation.hpp"
#include "qor/lrplugin/database/operations/RemovePhotosOperation.hpp"
#include "qor/lrplugin/database/operations/RemoveRegionIdOperation.hpp"
#include "qor/lrplugin/database/operations/UpdateRegionIdOperation.hpp"

namespace qor::lrplugin::database {

// Builds one id list per chunk of REMOVE_PHOTOS_CHUNK ids, joined with kIdListSeparator. For
// example, with a chunk of 1000, 2500 ids give lists of 1000, 1000 and 500. An empty input adds no
// queries.
RemovePhotosOperation::RemovePhotosOperation(std::vector<int> const& photoIds) {
  // SQLite refuses statements longer than 1,000,000 bytes; a chunk of ids
  // stays far below that (at most 13 bytes an id).
  std::vector<std::string> lists;
  for (std::size_t first = 0; first < photoIds.size(); first += REMOVE_PHOTOS_CHUNK) {
    std::size_t const end = std::min(photoIds.size(), first + REMOVE_PHOTOS_CHUNK);
    std::string list;
    for (std::size_t i = first; i < end; ++i) {
      if (i > first) list += sql::kIdListSeparator;
      list += std::to_string(photoIds[i]);
    }
    lists.push_back(std::move(list));
  }
  // Every cluster-photo deletion is added before any project-photo deletion, across all chunks.
  for (std::string const& list : lists) {
    add(DatabaseQuery(sql::deleteClusterPhotos(list)));
  }
  for (std::string const& list : lists) {
    add(DatabaseQuery(sql::deleteProjectPhotos(list)));
  }
}

GetRegionsOperation::GetRegionsOperation(std::string const& projectName,
                                         std::string const& clusterName) {
  // The project and cluster names are bound as parameters 1 and 2, not written into the SQL text.
  add(DatabaseQuery(sql::kSelectRegions, {{1, projectName}, {2, clusterName}}));
}

UpdateRegionIdOperation::UpdateRegionIdOperation(int photoId, int oldRegionId, int newRegionId) {
  // The ids are written into the SQL as decimal text rather than bound. Being ints, they contain
  // only digits and a possible minus sign.
  add(DatabaseQuery(sql::updateRegion(std::to_string(newRegionId), std::to_string(photoId),
                                      std::to_string(oldRegionId))));
}

RemoveRegionIdOperation::RemoveRegionIdOperation(int photoId, int regionId) {
  add(DatabaseQuery(sql::deleteRegion(std::to_string(photoId), std::to_string(regionId))));
}

BackupDatabaseOperation::BackupDatabaseOperation(std::string const& targetPath) {
  // The target path is bound as parameter 1; writtenFiles reads it back from there.
  add(DatabaseQuery(sql::kVacuumInto, {{1, targetPath}}));
}

std::vector<std::string> BackupDatabaseOperation::writtenFiles() const {
  // Reads parameter 1 of the first query. at() throws if that parameter is missing.
  return {queries().front().parameters().at(1)};
}

}  // namespace qor::lrplugin::database
