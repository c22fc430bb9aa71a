#pragma once

// Every SQL text of the server database, as sent: blanks and line breaks are
// part of the texts. A text that ends in "_BEFORE" is followed by a number,
// and so on through "_AFTER"; "?N" are parameters bound as text.

namespace qor::lrplugin::database::sql {

// clang-format off

// The schema, in this order
inline constexpr char const* CREATE_TABLES[] = {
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
inline constexpr char const* MISSING_TABLES                = "SELECT name FROM (SELECT 1 AS position, 'update_steps' AS name UNION ALL SELECT 2, 'culling_collections' UNION ALL SELECT 3, 'culling_clusters' UNION ALL SELECT 4, 'culling_collections_photos_relation' UNION ALL SELECT 5, 'culling_clusters_photos_relation') WHERE name NOT IN (SELECT name FROM sqlite_master WHERE type = 'table') ORDER BY position;";

// Adding a project
inline constexpr char const* INSERT_PROJECT_BEFORE         = "INSERT INTO culling_collections (id, name, configuration) VALUES (";
inline constexpr char const* INSERT_PROJECT_AFTER          = ", ?1, ?2)";
inline constexpr char const* INSERT_PROJECT_PHOTO_BEFORE   = "\n            INSERT INTO culling_collections_photos_relation (culling_collection_id, photo_id) VALUES (\n                ";
inline constexpr char const* INSERT_PROJECT_PHOTO_BETWEEN  = ",\n                ";
inline constexpr char const* INSERT_PROJECT_PHOTO_AFTER    = "\n            ); ";
inline constexpr char const* CREATE_CLUSTER_CACHE          = "CREATE TEMP TABLE cache (last_cluster_id INTEGER);";
inline constexpr char const* INIT_CLUSTER_CACHE            = "INSERT INTO cache (last_cluster_id) VALUES(0);";
// C1(type): between the project id and the type, then after the type
inline constexpr char const* INSERT_CLUSTER_BEFORE         = "\n            INSERT INTO culling_clusters (name, culling_collection_id, culling_subcollection_type, renamed) VALUES (\n                ?1,\n                ";
inline constexpr char const* INSERT_CLUSTER_BETWEEN        = ",\n                ";
inline constexpr char const* INSERT_CLUSTER_AFTER          = ",\n                0\n            ); ";

// Adjusting a project
inline constexpr char const* UPDATE_CONFIGURATION          = "UPDATE culling_collections SET configuration = ?2 WHERE name = ?1";
inline constexpr char const* CREATE_COLLECTION_CLUSTER_CACHE = "CREATE TEMP TABLE cache (last_collection_id INTEGER NOT NULL, last_cluster_id INTEGER);";
inline constexpr char const* FILL_COLLECTION_CACHE         = "INSERT INTO cache (last_collection_id) SELECT id from culling_collections WHERE name = ?1;";
inline constexpr char const* DELETE_TYPE_RELATIONS_BEFORE  = "\n                DELETE FROM culling_clusters_photos_relation\n                WHERE culling_cluster_id IN (\n                    SELECT id FROM culling_clusters\n                    WHERE culling_collection_id = (\n                        SELECT last_collection_id FROM cache\n                    ) \n                    AND culling_subcollection_type = ";
inline constexpr char const* DELETE_TYPE_RELATIONS_AFTER   = " );\n            ";
// C2(type)
inline constexpr char const* INSERT_CACHED_CLUSTER_BEFORE  = "\n            INSERT INTO culling_clusters (name, culling_collection_id, culling_subcollection_type, renamed) VALUES (\n                ?1,\n                (SELECT last_collection_id FROM cache),\n                ";
inline constexpr char const* INSERT_CACHED_CLUSTER_AFTER   = ",\n                0\n            ); ";
// The row the cluster insert just made, whatever other clusters share its
// type and name
inline constexpr char const* CACHE_INSERTED_CLUSTER        = "UPDATE cache set last_cluster_id = last_insert_rowid();";

// A cluster's photos: P1 with a region, P2 without
inline constexpr char const* INSERT_REGION_PHOTO_BEFORE    = "\n                    INSERT INTO culling_clusters_photos_relation (culling_cluster_id, photo_id, region_id) VALUES (\n                        (SELECT last_cluster_id FROM cache),\n                        ";
inline constexpr char const* INSERT_REGION_PHOTO_BETWEEN   = ",\n                        ";
inline constexpr char const* INSERT_REGION_PHOTO_AFTER     = "\n                    ); ";
inline constexpr char const* INSERT_PHOTO_BEFORE           = "\n                    INSERT INTO culling_clusters_photos_relation (culling_cluster_id, photo_id) VALUES (\n                        (SELECT last_cluster_id FROM cache),\n                        ";
inline constexpr char const* INSERT_PHOTO_AFTER            = "\n                    ); ";
inline constexpr char const* DROP_CACHE                    = "DROP TABLE cache;";

// Removing clusters: D(type), optionally restricted to a name
inline constexpr char const* CREATE_COLLECTION_CACHE       = "CREATE TEMP TABLE cache (last_collection_id INTEGER NOT NULL);";
inline constexpr char const* DELETE_TYPE_CLUSTERS_BEFORE   = "\n                DELETE FROM culling_clusters \n                WHERE culling_collection_id = (SELECT last_collection_id FROM cache) \n                AND culling_subcollection_type = ";
inline constexpr char const* AND_CLUSTER_NAME              = "\n                AND name = ?1; ";

// Reading, deleting and renaming
inline constexpr char const* SELECT_CONFIGURATION          = "SELECT id, configuration FROM culling_collections WHERE name = ?1";
inline constexpr char const* SELECT_CLUSTERS               = "\n        SELECT culling_clusters.name, culling_clusters.culling_subcollection_type, culling_clusters.renamed, culling_clusters_photos_relation.photo_id, culling_clusters_photos_relation.region_id, culling_clusters_photos_relation.id as photo_relation_id\n        FROM culling_collections\n        JOIN culling_clusters ON culling_collections.id = culling_clusters.culling_collection_id\n        LEFT JOIN culling_clusters_photos_relation ON culling_clusters.id = culling_clusters_photos_relation.culling_cluster_id\n        WHERE culling_collections.name = ?1\n        ORDER BY culling_clusters.name, photo_relation_id\n        ";
inline constexpr char const* SELECT_PROJECT_PHOTOS         = "\n        SELECT photo_id\n        FROM culling_collections_photos_relation\n        WHERE culling_collections_photos_relation.culling_collection_id = (\n            SELECT id FROM culling_collections WHERE name = ?1\n        )\n        ";
inline constexpr char const* DELETE_PROJECT                = "\n        DELETE FROM culling_collections\n        WHERE name = ?1\n        ";
inline constexpr char const* SELECT_PROJECTS               = "SELECT id, name FROM culling_collections;";
inline constexpr char const* RENAME_CLUSTER_BEFORE         = "\n        UPDATE culling_clusters SET name = ?1, renamed = 1\n        WHERE culling_subcollection_type == ";
inline constexpr char const* RENAME_CLUSTER_AFTER          = "\n        AND name == ?2\n        AND culling_collection_id = (SELECT id FROM culling_collections WHERE name = ?3); ";

// Photos, regions and backups
inline constexpr char const* DELETE_CLUSTER_PHOTOS_BEFORE  = "DELETE FROM culling_clusters_photos_relation WHERE photo_id IN (";
inline constexpr char const* DELETE_PROJECT_PHOTOS_BEFORE  = "DELETE FROM culling_collections_photos_relation WHERE photo_id IN (";
inline constexpr char const* ID_LIST_SEPARATOR             = ", ";
inline constexpr char const* ID_LIST_AFTER                 = ")";
inline constexpr char const* SELECT_REGIONS                = "\n            SELECT relation.photo_id, relation.region_id\n            FROM culling_clusters_photos_relation AS relation\n            JOIN culling_clusters AS cluster \n            ON relation.culling_cluster_id = cluster.id\n            JOIN culling_collections AS collection \n            ON cluster.culling_collection_id = collection.id\n            WHERE collection.name = ?1\n            AND cluster.name = ?2;\n        ";
inline constexpr char const* UPDATE_REGION_BEFORE          = "UPDATE culling_clusters_photos_relation SET region_id = ";
inline constexpr char const* UPDATE_REGION_PHOTO           = " WHERE photo_id = ";
inline constexpr char const* UPDATE_REGION_OLD             = " AND region_id = ";
inline constexpr char const* STATEMENT_END                 = ";";
inline constexpr char const* DELETE_REGION_BEFORE          = "DELETE FROM culling_clusters_photos_relation WHERE photo_id = ";
inline constexpr char const* VACUUM_INTO                   = "VACUUM INTO ?1";

// The connection's own statements
inline constexpr char const* FOREIGN_KEYS_ON               = "PRAGMA foreign_keys = ON;";
inline constexpr char const* JOURNAL_MODE_WAL              = "PRAGMA journal_mode=WAL;";
inline constexpr char const* WAL_ANSWER                    = "wal";
inline constexpr char const* SYNCHRONOUS_NORMAL            = "PRAGMA synchronous=NORMAL;";
// Without WAL, anything below FULL risks a damaged file on power loss.
inline constexpr char const* SYNCHRONOUS_FULL              = "PRAGMA synchronous = FULL;";
inline constexpr char const* BEGIN_IMMEDIATE               = "BEGIN IMMEDIATE";
inline constexpr char const* COMMIT                        = "COMMIT";
inline constexpr char const* ROLLBACK                      = "ROLLBACK";

// clang-format on

}  // namespace qor::lrplugin::database::sql
