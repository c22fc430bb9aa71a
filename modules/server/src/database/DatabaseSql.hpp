/*
 * Holds every SQL statement of the server database, either as a fixed text or as a function that
 * splices decimal ids into a text through joined. Placeholders ?N are bound as text by
 * DatabaseConnection::executeQuery. Operations made of several statements pass ids from one
 * statement to the next through a TEMP table named cache. Such a table belongs to one connection
 * and lives inside the operation's transaction. The create, fill, use and drop statements must
 * therefore run in that order within one operation.
 */
#pragma once

// Every SQL text of the server database, as sent: blanks and line breaks are
// part of the texts. A statement that carries numbers is a function returning
// it whole; "?N" are parameters bound as text.

#include <string>
#include <string_view>

#include "Joined.hpp"

namespace qor::lrplugin::database::sql {

// clang-format off

// The schema, in this order
inline constexpr std::string_view kCreateTables[]               = {
    "\n        CREATE TABLE update_steps (\n            id INTEGER PRIMARY KEY,\n            name TEXT NOT NULL\n        ); ",
    "CREATE UNIQUE INDEX update_steps_name_index ON update_steps(name);",
    "\n        CREATE TABLE culling_collections (\n            id INTEGER PRIMARY KEY,\n            name TEXT NOT NULL,\n            configuration TEXT NOT NULL\n        ); ",
    "CREATE UNIQUE INDEX culling_collections_name_index ON culling_collections(name);",
    "\n        CREATE TABLE culling_clusters (\n            id INTEGER PRIMARY KEY,\n            name TEXT NOT NULL,\n            culling_collection_id INTEGER NOT NULL,\n            culling_subcollection_type INTEGER NOT NULL,\n            renamed INTEGER NOT NULL,\n            FOREIGN KEY (culling_collection_id) REFERENCES culling_collections(id) ON DELETE CASCADE\n        ); ",
    "CREATE INDEX culling_clusters_subcollection_type_index ON culling_clusters(culling_subcollection_type);",
    "\n        CREATE TABLE culling_collections_photos_relation (\n            culling_collection_id INTEGER NOT NULL,\n            photo_id INTEGER NOT NULL,\n            FOREIGN KEY (culling_collection_id) REFERENCES culling_collections(id) ON DELETE CASCADE\n        ); ",
    "CREATE INDEX culling_collections_photos_relation_photo_id_index ON culling_collections_photos_relation(photo_id);",
    "\n        CREATE TABLE culling_clusters_photos_relation (\n            id INTEGER PRIMARY KEY,\n            culling_cluster_id INTEGER NOT NULL,\n            photo_id INTEGER NOT NULL,\n            region_id INTEGER,\n            FOREIGN KEY (culling_cluster_id) REFERENCES culling_clusters(id) ON DELETE CASCADE\n        ); ",
    "CREATE INDEX culling_clusters_photos_relation_photo_id_index ON culling_clusters_photos_relation(photo_id);",
    "CREATE INDEX culling_clusters_photos_relation_culling_cluster_id_index ON culling_clusters_photos_relation(culling_cluster_id);",
};
// The schema's tables that a file lacks, in the order above
inline constexpr std::string_view kMissingTables                = "SELECT name FROM (SELECT 1 AS position, 'update_steps' AS name UNION ALL SELECT 2, 'culling_collections' UNION ALL SELECT 3, 'culling_clusters' UNION ALL SELECT 4, 'culling_collections_photos_relation' UNION ALL SELECT 5, 'culling_clusters_photos_relation') WHERE name NOT IN (SELECT name FROM sqlite_master WHERE type = 'table') ORDER BY position;";

// Adding a project
inline constexpr std::string_view kCreateClusterCache           = "CREATE TEMP TABLE cache (last_cluster_id INTEGER);";
// Gives cache its single row. Every later UPDATE and sub-select of cache works on that one row.
inline constexpr std::string_view kInitClusterCache             = "INSERT INTO cache (last_cluster_id) VALUES(0);";

// Adjusting a project
inline constexpr std::string_view kUpdateConfiguration          = "UPDATE culling_collections SET configuration = ?2 WHERE name = ?1";
// kFillCollectionCache inserts nothing when no project has the name. Sub-selects of
// last_collection_id then yield NULL: deletes match nothing, and insertCachedCluster fails the NOT
// NULL constraint of culling_clusters.
inline constexpr std::string_view kCreateCollectionClusterCache = "CREATE TEMP TABLE cache (last_collection_id INTEGER NOT NULL, last_cluster_id INTEGER);";
inline constexpr std::string_view kFillCollectionCache          = "INSERT INTO cache (last_collection_id) SELECT id from culling_collections WHERE name = ?1;";
// The row the cluster insert just made, whatever other clusters share its
// type and name
inline constexpr std::string_view kCacheInsertedCluster         = "UPDATE cache set last_cluster_id = last_insert_rowid();";

// TEMP tables outlive statements on a pooled connection, so cache must be dropped before the next
// operation creates it again. When an operation fails, its rollback also undoes the CREATE.
inline constexpr std::string_view kDropCache                    = "DROP TABLE cache;";

// Removing clusters
inline constexpr std::string_view kCreateCollectionCache        = "CREATE TEMP TABLE cache (last_collection_id INTEGER NOT NULL);";

// Reading, deleting and renaming
inline constexpr std::string_view kSelectConfiguration          = "SELECT id, configuration FROM culling_collections WHERE name = ?1";
// Returns six columns in the order CullingClustersResult reads them. The LEFT JOIN gives a cluster
// without photos one row whose photo columns are NULL. Ordering by relation id keeps each
// cluster's photos in insertion order.
inline constexpr std::string_view kSelectClusters               = "\n        SELECT culling_clusters.name, culling_clusters.culling_subcollection_type, culling_clusters.renamed, culling_clusters_photos_relation.photo_id, culling_clusters_photos_relation.region_id, culling_clusters_photos_relation.id as photo_relation_id\n        FROM culling_collections\n        JOIN culling_clusters ON culling_collections.id = culling_clusters.culling_collection_id\n        LEFT JOIN culling_clusters_photos_relation ON culling_clusters.id = culling_clusters_photos_relation.culling_cluster_id\n        WHERE culling_collections.name = ?1\n        ORDER BY culling_clusters.name, photo_relation_id\n        ";
// One column, matching PhotosResult. A name that matches no project makes the sub-select NULL, so
// no row is returned.
inline constexpr std::string_view kSelectProjectPhotos          = "\n        SELECT photo_id\n        FROM culling_collections_photos_relation\n        WHERE culling_collections_photos_relation.culling_collection_id = (\n            SELECT id FROM culling_collections WHERE name = ?1\n        )\n        ";
// With foreign keys on, deleting the collection also removes its clusters, their photo relations
// and its project-photo relations through ON DELETE CASCADE.
inline constexpr std::string_view kDeleteProject                = "\n        DELETE FROM culling_collections\n        WHERE name = ?1\n        ";
// Returns two columns, id then name, as CullingProjectsResult reads them.
inline constexpr std::string_view kSelectProjects               = "SELECT id, name FROM culling_collections;";

// Photos, regions and backups
inline constexpr std::string_view kSelectRegions                = "\n            SELECT relation.photo_id, relation.region_id\n            FROM culling_clusters_photos_relation AS relation\n            JOIN culling_clusters AS cluster \n            ON relation.culling_cluster_id = cluster.id\n            JOIN culling_collections AS collection \n            ON cluster.culling_collection_id = collection.id\n            WHERE collection.name = ?1\n            AND cluster.name = ?2;\n        ";
// Writes a compacted copy of the database into the file named by the text bound to ?1.
inline constexpr std::string_view kVacuumInto                   = "VACUUM INTO ?1";

// The connection's own statements
inline constexpr std::string_view kForeignKeysOn                = "PRAGMA foreign_keys = ON;";
// The answer is compared with kWalAnswer, which decides whether NORMAL or FULL sync is used.
inline constexpr std::string_view kJournalModeWal               = "PRAGMA journal_mode=WAL;";
inline constexpr std::string_view kWalAnswer                    = "wal";
inline constexpr std::string_view kSynchronousNormal            = "PRAGMA synchronous=NORMAL;";
// Without WAL, anything below FULL risks a damaged file on power loss.
inline constexpr std::string_view kSynchronousFull              = "PRAGMA synchronous = FULL;";
// IMMEDIATE takes the write lock at BEGIN, so a busy database is met where beginImmediate retries,
// not at some later write inside the transaction.
inline constexpr std::string_view kBeginImmediate               = "BEGIN IMMEDIATE";
inline constexpr std::string_view kCommit                       = "COMMIT";
inline constexpr std::string_view kRollback                     = "ROLLBACK";


// The statements that carry numbers: each number is spliced as its decimal
// text where the statement leaves room for it.

// Adding a project: the project, each of its photos, then C1(type) per cluster
inline std::string insertProject(std::string_view projectId) {
  // The caller passes decimal text. insertProject("7") gives VALUES (7, ?1, ?2), with ?1 bound to
  // the name and ?2 to the configuration.
  return joined("INSERT INTO culling_collections (id, name, configuration) VALUES (", projectId, ", ?1, ?2)");
}
inline std::string insertProjectPhoto(std::string_view projectId, std::string_view photoId) {
  // For example, insertProjectPhoto("7", "42") adds the pair (7, 42) to the project's photos.
  return joined("\n            INSERT INTO culling_collections_photos_relation (culling_collection_id, photo_id) VALUES (\n                ", projectId,
                ",\n                ", photoId, "\n            ); ");
}
inline std::string insertCluster(std::string_view projectId, std::string_view type) {
  // A new cluster starts with renamed 0. kCacheInsertedCluster must follow it, so that the photo
  // inserts after it find the new row's id.
  return joined("\n            INSERT INTO culling_clusters (name, culling_collection_id, culling_subcollection_type, renamed) VALUES (\n                ?1,\n                ",
                projectId, ",\n                ", type, ",\n                0\n            ); ");
}

// Adjusting a project: the relations of one type, then C2(type)
inline std::string deleteTypeRelations(std::string_view type) {
  // Removes only the photo relations of the clusters of one type in the cached project. The
  // clusters themselves stay; C2 then inserts the new ones.
  return joined("\n                DELETE FROM culling_clusters_photos_relation\n                WHERE culling_cluster_id IN (\n                    SELECT id FROM culling_clusters\n                    WHERE culling_collection_id = (\n                        SELECT last_collection_id FROM cache\n                    ) \n                    AND culling_subcollection_type = ",
                type, " );\n            ");
}
inline std::string insertCachedCluster(std::string_view type) {
  // Same as insertCluster, but the project id comes from cache instead of being spliced in.
  return joined("\n            INSERT INTO culling_clusters (name, culling_collection_id, culling_subcollection_type, renamed) VALUES (\n                ?1,\n                (SELECT last_collection_id FROM cache),\n                ",
                type, ",\n                0\n            ); ");
}

// A cluster's photos: P1 with a region, P2 without
inline std::string insertRegionPhoto(std::string_view photoId, std::string_view regionId) {
  // The cluster id comes from cache's last_cluster_id, so kCacheInsertedCluster has to run after
  // each cluster insert and before its photos are inserted.
  return joined("\n                    INSERT INTO culling_clusters_photos_relation (culling_cluster_id, photo_id, region_id) VALUES (\n                        (SELECT last_cluster_id FROM cache),\n                        ",
                photoId, ",\n                        ", regionId, "\n                    ); ");
}
inline std::string insertPhoto(std::string_view photoId) {
  // Leaves region_id NULL. Such rows are skipped by RegionsResult and by CullingClustersResult's
  // region map.
  return joined("\n                    INSERT INTO culling_clusters_photos_relation (culling_cluster_id, photo_id) VALUES (\n                        (SELECT last_cluster_id FROM cache),\n                        ",
                photoId, "\n                    ); ");
}

// Removing clusters: D(type), or only those of one name
inline std::string deleteTypeClusters(std::string_view type) {
  // There is no closing semicolon, so deleteNamedTypeClusters can extend the WHERE.
  // deleteNamedTypeClusters("2") ends with culling_subcollection_type = 2 AND name = ?1;.
  return joined("\n                DELETE FROM culling_clusters \n                WHERE culling_collection_id = (SELECT last_collection_id FROM cache) \n                AND culling_subcollection_type = ", type);
}
inline std::string deleteNamedTypeClusters(std::string_view type) {
  return joined(deleteTypeClusters(type), "\n                AND name = ?1; ");
}

// Renaming a cluster of one type
inline std::string renameCluster(std::string_view type) {
  // Here ?1 is the new name, ?2 the old name and ?3 the project name. The row gets renamed = 1,
  // which CullingClustersResult reads from the third column.
  return joined("\n        UPDATE culling_clusters SET name = ?1, renamed = 1\n        WHERE culling_subcollection_type == ", type,
                "\n        AND name == ?2\n        AND culling_collection_id = (SELECT id FROM culling_collections WHERE name = ?3); ");
}

// Photos and regions: a list is ids joined by kIdListSeparator
inline constexpr std::string_view kIdListSeparator = ", ";
inline std::string deleteClusterPhotos(std::string_view idList) {
  // idList is ids joined by kIdListSeparator, such as "3, 5, 8". An empty list gives IN (), which
  // SQLite accepts and which matches no row.
  return joined("DELETE FROM culling_clusters_photos_relation WHERE photo_id IN (", idList, ")");
}
inline std::string deleteProjectPhotos(std::string_view idList) {
  // Same list form as deleteClusterPhotos, applied to the project-photo relations.
  return joined("DELETE FROM culling_collections_photos_relation WHERE photo_id IN (", idList, ")");
}
inline std::string updateRegion(std::string_view newRegionId, std::string_view photoId,
                                std::string_view oldRegionId) {
  // updateRegion("4", "12", "3") gives SET region_id = 4 WHERE photo_id = 12 AND region_id = 3;.
  // Rows whose region is NULL never match.
  return joined("UPDATE culling_clusters_photos_relation SET region_id = ", newRegionId, " WHERE photo_id = ", photoId,
                " AND region_id = ", oldRegionId, ";");
}
inline std::string deleteRegion(std::string_view photoId, std::string_view regionId) {
  // Only rows with exactly this region are deleted. The same photo without a region, or with
  // another region, stays.
  return joined("DELETE FROM culling_clusters_photos_relation WHERE photo_id = ", photoId, " AND region_id = ", regionId,
                ";");
}
// clang-format on

}  // namespace qor::lrplugin::database::sql
