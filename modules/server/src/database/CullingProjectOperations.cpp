// The statements of the culling-project operations and of the schema.

#include <cstdint>
#include <set>
#include <string>

#include "DatabaseSql.hpp"
#include "qor/lrplugin/database/operations/AddCullingProjectOperation.hpp"
#include "qor/lrplugin/database/operations/AdjustCullingProjectOperation.hpp"
#include "qor/lrplugin/database/operations/CreateTablesOperation.hpp"
#include "qor/lrplugin/database/operations/DeleteCullingProjectOperation.hpp"
#include "qor/lrplugin/database/operations/GetCullingClustersOperation.hpp"
#include "qor/lrplugin/database/operations/GetCullingConfigurationOperation.hpp"
#include "qor/lrplugin/database/operations/GetCullingProjectPhotosOperation.hpp"
#include "qor/lrplugin/database/operations/GetCullingProjectsOperation.hpp"
#include "qor/lrplugin/database/operations/GetMissingTablesOperation.hpp"
#include "qor/lrplugin/database/operations/RemoveClustersFromProjectOperation.hpp"
#include "qor/lrplugin/database/operations/RenameCullingClusterOperation.hpp"

namespace qor::lrplugin::database {

using model::CullingCluster;
using model::CullingSubcollectionType;

namespace {

// A subcollection type as the number the tables store.
std::string _type(CullingSubcollectionType type) {
  // The cast goes through uint8_t and then int so that to_string prints the number and not a
  // character; a type of value 3 becomes "3".
  return std::to_string(static_cast<int>(static_cast<std::uint8_t>(type)));
}

// P(cluster): the cluster's photos, in list order, into the cluster whose id
// the cache holds; with the region where the cluster's map has one.
template <class Add>
void _addClusterPhotos(CullingCluster const& cluster, Add&& add) {
  // Each photo is inserted as a plain SQL statement with no bound parameters. These statements
  // find their cluster through the cache, so callers add them right after kCacheInsertedCluster
  // for that cluster and before the next cluster's insert.
  for (int const photo : cluster.photoIds()) {
    auto const region = cluster.photoRegionIds().find(photo);
    if (region != cluster.photoRegionIds().end()) {
      add(DatabaseQuery(
          sql::insertRegionPhoto(std::to_string(photo), std::to_string(region->second))));
    } else {
      add(DatabaseQuery(sql::insertPhoto(std::to_string(photo))));
    }
  }
}

// Names are bound as parameter 1 and never spliced into the statement text. Ids and type numbers
// are spliced in as decimal strings.
DatabaseQuery::Parameters _name(std::string const& name) { return {{1, name}}; }

}  // namespace

// One query is added per schema statement, in the order kCreateTables lists them.
CreateTablesOperation::CreateTablesOperation() {
  for (std::string_view const statement : sql::kCreateTables) add(DatabaseQuery(statement));
}

GetMissingTablesOperation::GetMissingTablesOperation() { add(DatabaseQuery(sql::kMissingTables)); }

AddCullingProjectOperation::AddCullingProjectOperation(
    unsigned int projectId, std::string const& name,
    model::CullingConfiguration const& configuration, std::vector<int> const& photoIds,
    std::vector<CullingCluster> const& clusters) {
  // The queries go in this order: the project row, its photos, the cluster cache, and then each
  // cluster followed by its cached id and its photos. Dropping the cache comes last, after every
  // statement that reads it.
  auto const addQuery = [this](DatabaseQuery query) { add(std::move(query)); };
  std::string const id = std::to_string(projectId);
  // The name is bound as parameter 1 and the serialized configuration as parameter 2.
  add(DatabaseQuery(sql::insertProject(id), {{1, name}, {2, configuration.serialize()}}));
  for (int const photo : photoIds) {
    add(DatabaseQuery(sql::insertProjectPhoto(id, std::to_string(photo))));
  }
  add(DatabaseQuery(sql::kCreateClusterCache));
  add(DatabaseQuery(sql::kInitClusterCache));
  for (CullingCluster const& cluster : clusters) {
    add(DatabaseQuery(sql::insertCluster(id, _type(cluster.subcollectionType())),
                      _name(cluster.name())));
    add(DatabaseQuery(sql::kCacheInsertedCluster));
    _addClusterPhotos(cluster, addQuery);
  }
  add(DatabaseQuery(sql::kDropCache));
}

AdjustCullingProjectOperation::AdjustCullingProjectOperation(
    std::string const& name, model::CullingConfiguration const& configuration,
    std::vector<CullingCluster> const& clusters,
    std::vector<CullingSubcollectionType> const& replacedTypes) {
  auto const addQuery = [this](DatabaseQuery query) { add(std::move(query)); };
  add(DatabaseQuery(sql::kUpdateConfiguration, {{1, name}, {2, configuration.serialize()}}));
  add(DatabaseQuery(sql::kCreateCollectionClusterCache));
  add(DatabaseQuery(sql::kFillCollectionCache, _name(name)));
  // Every type in replacedTypes and every type of a new cluster is cleared once, and all clears
  // run before any insert, so no new cluster is deleted by a later clear. For example,
  // replacedTypes {2} with cluster types {2, 3, 3} clears type 2 and type 3 once each.
  std::vector<CullingSubcollectionType> types = replacedTypes;
  for (CullingCluster const& cluster : clusters) types.push_back(cluster.subcollectionType());
  std::set<CullingSubcollectionType> replaced;
  for (CullingSubcollectionType const type : types) {
    if (!replaced.insert(type).second) continue;
    // For each type, its relations are deleted before its clusters.
    add(DatabaseQuery(sql::deleteTypeRelations(_type(type))));
    add(DatabaseQuery(sql::deleteTypeClusters(_type(type))));
  }
  // New clusters go into the project that kFillCollectionCache found by name, one after another,
  // each followed by its cached id and its photos.
  for (CullingCluster const& cluster : clusters) {
    add(DatabaseQuery(sql::insertCachedCluster(_type(cluster.subcollectionType())),
                      _name(cluster.name())));
    add(DatabaseQuery(sql::kCacheInsertedCluster));
    _addClusterPhotos(cluster, addQuery);
  }
  add(DatabaseQuery(sql::kDropCache));
}

RemoveClustersFromProjectOperation::RemoveClustersFromProjectOperation(
    std::string const& name, std::vector<CullingSubcollectionType> const& types) {
  // The project is found by name into a cache, and then every listed type's clusters are deleted.
  // A type listed twice is deleted twice.
  add(DatabaseQuery(sql::kCreateCollectionCache));
  add(DatabaseQuery(sql::kFillCollectionCache, _name(name)));
  for (CullingSubcollectionType const type : types)
    add(DatabaseQuery(sql::deleteTypeClusters(_type(type))));
  add(DatabaseQuery(sql::kDropCache));
}

RemoveClustersFromProjectOperation::RemoveClustersFromProjectOperation(
    std::string const& name, NamedClusters const& clusters) {
  add(DatabaseQuery(sql::kCreateCollectionCache));
  add(DatabaseQuery(sql::kFillCollectionCache, _name(name)));
  // Only the clusters that have both this type and this name are deleted. The name is bound as
  // parameter 1.
  for (auto const& [type, clusterName] : clusters) {
    add(DatabaseQuery(sql::deleteNamedTypeClusters(_type(type)), _name(clusterName)));
  }
  add(DatabaseQuery(sql::kDropCache));
}

// The read operations hold one query each, with the project name bound as parameter 1.
GetCullingConfigurationOperation::GetCullingConfigurationOperation(std::string const& name) {
  add(DatabaseQuery(sql::kSelectConfiguration, _name(name)));
}

GetCullingClustersOperation::GetCullingClustersOperation(std::string const& name) {
  add(DatabaseQuery(sql::kSelectClusters, _name(name)));
}

GetCullingProjectPhotosOperation::GetCullingProjectPhotosOperation(std::string const& name) {
  add(DatabaseQuery(sql::kSelectProjectPhotos, _name(name)));
}

DeleteCullingProjectOperation::DeleteCullingProjectOperation(std::string const& name) {
  add(DatabaseQuery(sql::kDeleteProject, _name(name)));
}

GetCullingProjectsOperation::GetCullingProjectsOperation() {
  add(DatabaseQuery(sql::kSelectProjects));
}

RenameCullingClusterOperation::RenameCullingClusterOperation(std::string const& name,
                                                             CullingSubcollectionType type,
                                                             std::string const& currentName,
                                                             std::string const& newName) {
  // The parameters are bound as 1 for the new name, 2 for the current name and 3 for the project
  // name. The type is spliced into the statement text.
  add(DatabaseQuery(sql::renameCluster(_type(type)), {{1, newName}, {2, currentName}, {3, name}}));
}

}  // namespace qor::lrplugin::database
