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

RemovePhotosOperation::RemovePhotosOperation(std::vector<int> const& photoIds) {
  // SQLite refuses statements longer than 1,000,000 bytes; a chunk of ids
  // stays far below that (at most 13 bytes an id).
  std::vector<std::string> lists;
  for (std::size_t first = 0; first < photoIds.size(); first += REMOVE_PHOTOS_CHUNK) {
    std::size_t const end = std::min(photoIds.size(), first + REMOVE_PHOTOS_CHUNK);
    std::string list;
    for (std::size_t i = first; i < end; ++i) {
      if (i > first) list += sql::ID_LIST_SEPARATOR;
      list += std::to_string(photoIds[i]);
    }
    lists.push_back(std::move(list));
  }
  for (std::string const& list : lists) {
    add(DatabaseQuery(sql::DELETE_CLUSTER_PHOTOS_BEFORE + list + sql::ID_LIST_AFTER));
  }
  for (std::string const& list : lists) {
    add(DatabaseQuery(sql::DELETE_PROJECT_PHOTOS_BEFORE + list + sql::ID_LIST_AFTER));
  }
}

GetRegionsOperation::GetRegionsOperation(std::string const& projectName,
                                         std::string const& clusterName) {
  add(DatabaseQuery(sql::SELECT_REGIONS, {{1, projectName}, {2, clusterName}}));
}

UpdateRegionIdOperation::UpdateRegionIdOperation(int photoId, int oldRegionId, int newRegionId) {
  add(DatabaseQuery(sql::UPDATE_REGION_BEFORE + std::to_string(newRegionId) +
                    sql::UPDATE_REGION_PHOTO + std::to_string(photoId) + sql::UPDATE_REGION_OLD +
                    std::to_string(oldRegionId) + sql::STATEMENT_END));
}

RemoveRegionIdOperation::RemoveRegionIdOperation(int photoId, int regionId) {
  add(DatabaseQuery(sql::DELETE_REGION_BEFORE + std::to_string(photoId) + sql::UPDATE_REGION_OLD +
                    std::to_string(regionId) + sql::STATEMENT_END));
}

BackupDatabaseOperation::BackupDatabaseOperation(std::string const& targetPath) {
  add(DatabaseQuery(sql::VACUUM_INTO, {{1, targetPath}}));
}

std::vector<std::string> BackupDatabaseOperation::writtenFiles() const {
  return {queries().front().parameters().at(1)};
}

}  // namespace qor::lrplugin::database
