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
  return std::to_string(static_cast<int>(static_cast<std::uint8_t>(type)));
}

// P(cluster): the cluster's photos, in list order, into the cluster whose id
// the cache holds; with the region where the cluster's map has one.
template <class Add>
void _addClusterPhotos(CullingCluster const& cluster, Add&& add) {
  for (int const photo : cluster.photoIds()) {
    auto const region = cluster.photoRegionIds().find(photo);
    if (region != cluster.photoRegionIds().end()) {
      add(DatabaseQuery(sql::INSERT_REGION_PHOTO_BEFORE + std::to_string(photo) +
                        sql::INSERT_REGION_PHOTO_BETWEEN + std::to_string(region->second) +
                        sql::INSERT_REGION_PHOTO_AFTER));
    } else {
      add(DatabaseQuery(sql::INSERT_PHOTO_BEFORE + std::to_string(photo) +
                        sql::INSERT_PHOTO_AFTER));
    }
  }
}

// D(type): the clusters of one type of the project whose id the cache holds.
std::string _deleteClustersOfType(CullingSubcollectionType type) {
  return sql::DELETE_TYPE_CLUSTERS_BEFORE + _type(type);
}

DatabaseQuery::Parameters _name(std::string const& name) { return {{1, name}}; }

}  // namespace

CreateTablesOperation::CreateTablesOperation() {
  for (char const* statement : sql::CREATE_TABLES) add(DatabaseQuery(statement));
}

GetMissingTablesOperation::GetMissingTablesOperation() { add(DatabaseQuery(sql::MISSING_TABLES)); }

AddCullingProjectOperation::AddCullingProjectOperation(
    unsigned int projectId, std::string const& name,
    model::CullingConfiguration const& configuration, std::vector<int> const& photoIds,
    std::vector<CullingCluster> const& clusters) {
  auto const addQuery = [this](DatabaseQuery query) { add(std::move(query)); };
  std::string const id = std::to_string(projectId);
  add(DatabaseQuery(sql::INSERT_PROJECT_BEFORE + id + sql::INSERT_PROJECT_AFTER,
                    {{1, name}, {2, configuration.serialize()}}));
  for (int const photo : photoIds) {
    add(DatabaseQuery(sql::INSERT_PROJECT_PHOTO_BEFORE + id + sql::INSERT_PROJECT_PHOTO_BETWEEN +
                      std::to_string(photo) + sql::INSERT_PROJECT_PHOTO_AFTER));
  }
  add(DatabaseQuery(sql::CREATE_CLUSTER_CACHE));
  add(DatabaseQuery(sql::INIT_CLUSTER_CACHE));
  for (CullingCluster const& cluster : clusters) {
    add(DatabaseQuery(sql::INSERT_CLUSTER_BEFORE + id + sql::INSERT_CLUSTER_BETWEEN +
                          _type(cluster.subcollectionType()) + sql::INSERT_CLUSTER_AFTER,
                      _name(cluster.name())));
    add(DatabaseQuery(sql::CACHE_INSERTED_CLUSTER));
    _addClusterPhotos(cluster, addQuery);
  }
  add(DatabaseQuery(sql::DROP_CACHE));
}

AdjustCullingProjectOperation::AdjustCullingProjectOperation(
    std::string const& name, model::CullingConfiguration const& configuration,
    std::vector<CullingCluster> const& clusters,
    std::vector<CullingSubcollectionType> const& replacedTypes) {
  auto const addQuery = [this](DatabaseQuery query) { add(std::move(query)); };
  add(DatabaseQuery(sql::UPDATE_CONFIGURATION, {{1, name}, {2, configuration.serialize()}}));
  add(DatabaseQuery(sql::CREATE_COLLECTION_CLUSTER_CACHE));
  add(DatabaseQuery(sql::FILL_COLLECTION_CACHE, _name(name)));
  std::vector<CullingSubcollectionType> types = replacedTypes;
  for (CullingCluster const& cluster : clusters) types.push_back(cluster.subcollectionType());
  std::set<CullingSubcollectionType> replaced;
  for (CullingSubcollectionType const type : types) {
    if (!replaced.insert(type).second) continue;
    add(DatabaseQuery(sql::DELETE_TYPE_RELATIONS_BEFORE + _type(type) +
                      sql::DELETE_TYPE_RELATIONS_AFTER));
    add(DatabaseQuery(_deleteClustersOfType(type)));
  }
  for (CullingCluster const& cluster : clusters) {
    add(DatabaseQuery(sql::INSERT_CACHED_CLUSTER_BEFORE + _type(cluster.subcollectionType()) +
                          sql::INSERT_CACHED_CLUSTER_AFTER,
                      _name(cluster.name())));
    add(DatabaseQuery(sql::CACHE_INSERTED_CLUSTER));
    _addClusterPhotos(cluster, addQuery);
  }
  add(DatabaseQuery(sql::DROP_CACHE));
}

RemoveClustersFromProjectOperation::RemoveClustersFromProjectOperation(
    std::string const& name, std::vector<CullingSubcollectionType> const& types) {
  add(DatabaseQuery(sql::CREATE_COLLECTION_CACHE));
  add(DatabaseQuery(sql::FILL_COLLECTION_CACHE, _name(name)));
  for (CullingSubcollectionType const type : types) add(DatabaseQuery(_deleteClustersOfType(type)));
  add(DatabaseQuery(sql::DROP_CACHE));
}

RemoveClustersFromProjectOperation::RemoveClustersFromProjectOperation(
    std::string const& name, NamedClusters const& clusters) {
  add(DatabaseQuery(sql::CREATE_COLLECTION_CACHE));
  add(DatabaseQuery(sql::FILL_COLLECTION_CACHE, _name(name)));
  for (auto const& [type, clusterName] : clusters) {
    add(DatabaseQuery(_deleteClustersOfType(type) + sql::AND_CLUSTER_NAME, _name(clusterName)));
  }
  add(DatabaseQuery(sql::DROP_CACHE));
}

GetCullingConfigurationOperation::GetCullingConfigurationOperation(std::string const& name) {
  add(DatabaseQuery(sql::SELECT_CONFIGURATION, _name(name)));
}

GetCullingClustersOperation::GetCullingClustersOperation(std::string const& name) {
  add(DatabaseQuery(sql::SELECT_CLUSTERS, _name(name)));
}

GetCullingProjectPhotosOperation::GetCullingProjectPhotosOperation(std::string const& name) {
  add(DatabaseQuery(sql::SELECT_PROJECT_PHOTOS, _name(name)));
}

DeleteCullingProjectOperation::DeleteCullingProjectOperation(std::string const& name) {
  add(DatabaseQuery(sql::DELETE_PROJECT, _name(name)));
}

GetCullingProjectsOperation::GetCullingProjectsOperation() {
  add(DatabaseQuery(sql::SELECT_PROJECTS));
}

RenameCullingClusterOperation::RenameCullingClusterOperation(std::string const& name,
                                                             CullingSubcollectionType type,
                                                             std::string const& currentName,
                                                             std::string const& newName) {
  add(DatabaseQuery(sql::RENAME_CLUSTER_BEFORE + _type(type) + sql::RENAME_CLUSTER_AFTER,
                    {{1, newName}, {2, currentName}, {3, name}}));
}

}  // namespace qor::lrplugin::database
