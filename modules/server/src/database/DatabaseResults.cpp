// Reading the rows of the culling-project and region operations.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DatabaseTexts.hpp"
#include "qor/lrplugin/database/DatabaseException.hpp"
#include "qor/lrplugin/database/results/CullingClustersResult.hpp"
#include "qor/lrplugin/database/results/CullingConfigurationResult.hpp"
#include "qor/lrplugin/database/results/CullingProjectsResult.hpp"
#include "qor/lrplugin/database/results/PhotosResult.hpp"
#include "qor/lrplugin/database/results/RegionsResult.hpp"
#include "qor/lrplugin/database/results/TableNamesResult.hpp"

namespace qor::lrplugin::database {

namespace {

// Returns the exception rather than throwing it, so callers write throw and the compiler sees that
// the path ends.
DatabaseException _wrongColumns(char const* result, std::size_t expected, std::size_t columns) {
  return DatabaseException(DatabaseErrorCode::UNEXPECTED_RESULT,
                           texts::wrongColumns(result, expected, columns));
}

// Throws UNEXPECTED_RESULT unless the rows have `expected` columns or none
// came.
void _expectColumns(DatabaseQueryResult const& rows, char const* result, std::size_t expected) {
  std::size_t const columns = rows.columnNames().size();
  // A result with zero columns means no row came, since names are read only at the first row. An
  // empty result therefore passes for any expected count.
  if (columns != 0 && columns != expected) throw _wrongColumns(result, expected, columns);
}

// A project id: read as unsigned long, kept in 32 bits.
std::uint32_t _projectId(std::string const& cell) {
  // std::stoul throws invalid_argument or out_of_range on a bad cell. The cast keeps only the low
  // 32 bits.
  return static_cast<std::uint32_t>(std::stoul(cell));
}

// One cluster while its rows are read.
struct ClusterRows {
  // Holds one cluster while its rows are collected: whether it was renamed, its photo ids in row
  // order, and the region of each photo.
  bool renamed = false;
  std::vector<int> photoIds;
  model::CullingCluster::PhotoRegionIds photoRegionIds;
};

}  // namespace

void CullingConfigurationResult::parse(DatabaseQueryResult const& rows) {
  std::size_t const columns = rows.columnNames().size();
  // An empty result means no project had the name, so it is reported as EMPTY_RESULT before any
  // column check. Only the first row is read.
  if (rows.rows().empty())
    throw DatabaseException(DatabaseErrorCode::EMPTY_RESULT, /*description=*/"");
  if (columns != 2) throw _wrongColumns("CullingConfigurationResult", 2, columns);
  auto const& first = rows.rows().front();
  projectId_ = _projectId(first[0]);
  configuration_ = model::CullingConfiguration::parse(first[1]);
}

void CullingClustersResult::parse(DatabaseQueryResult const& rows) {
  _expectColumns(rows, "CullingClustersResult", 6);
  // Rows are grouped by the pair (type, name). The map orders the clusters by type, then name,
  // whatever order the SQL returned them in.
  std::map<std::pair<model::CullingSubcollectionType, std::string>, ClusterRows> byKey;
  for (auto const& row : rows.rows()) {
    model::CullingSubcollectionType const type =
        model::getCullingSubcollectionType(static_cast<std::uint8_t>(std::stoi(row[1])));
    bool const renamed = std::stoi(row[2]) != 0;
    auto const [entry, inserted] = byKey.try_emplace({type, row[0]});
    ClusterRows& cluster = entry->second;
    // Renamed is taken from a cluster's first row; its later rows repeat the same cluster columns.
    if (inserted) cluster.renamed = renamed;
    // An empty photo cell comes from the LEFT JOIN for a cluster without photos. The cluster is
    // kept, with no photos.
    if (row[3].empty()) continue;
    int const photo = std::stoi(row[3]);
    cluster.photoIds.push_back(photo);
    // try_emplace keeps the first region if a photo appears twice in one cluster.
    if (!row[4].empty()) cluster.photoRegionIds.try_emplace(photo, std::stoi(row[4]));
  }
  clusters_.clear();
  for (auto& [key, cluster] : byKey) {
    clusters_.emplace_back(key.second, key.first, std::move(cluster.photoIds),
                           std::move(cluster.photoRegionIds), cluster.renamed);
  }
}

void PhotosResult::parse(DatabaseQueryResult const& rows) {
  _expectColumns(rows, "PhotosResult", 1);
  // Appends to photoIds_ without clearing it first, unlike clusters_ above.
  for (auto const& row : rows.rows()) photoIds_.push_back(std::stoi(row[0]));
}

void TableNamesResult::parse(DatabaseQueryResult const& rows) {
  _expectColumns(rows, "TableNamesResult", 1);
  for (auto const& row : rows.rows()) names_.push_back(row[0]);
}

void CullingProjectsResult::parse(DatabaseQueryResult const& rows) {
  _expectColumns(rows, "CullingProjectsResult", 2);
  for (auto const& row : rows.rows()) projects_.emplace_back(_projectId(row[0]), row[1]);
}

void RegionsResult::parse(DatabaseQueryResult const& rows) {
  _expectColumns(rows, "RegionsResult", 2);
  for (auto const& row : rows.rows()) {
    // A cluster entry without a region (NULL) has nothing to report; it
    // must not keep the regions of the other photos from being read.
    if (row[1].empty()) continue;
    // If a photo appears in several rows, the last region read wins.
    regions_[std::stoi(row[0])] = std::stoi(row[1]);
  }
}

}  // namespace qor::lrplugin::database
