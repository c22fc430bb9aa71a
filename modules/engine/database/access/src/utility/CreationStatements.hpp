/*
 * Keeps every statement text of a new database in one constexpr array of string_view, so each text
 * sits in static storage and the builders copy it into their std::string lists only when they use
 * it. A statement's ID is its array index, and the static_assert after the table holds the count
 * at seventy, so adding or removing an entry without changing the check fails to compile. Builders
 * read entries only through creationStatement, usually as short runs of IDs such as 15 to 17 for
 * the images table.
 */
#pragma once

// The seventy statements of a new engine database, by ID (their position in
// the creation list). The schema builders and the update builders take their
// texts from here, so a statement that both a new file and an update step run
// is written once. Spacing and line feeds are part of the stored schema.

#include <string_view>

namespace qor::tessiv::utility::detail {

// clang-format off
inline constexpr std::string_view kCreationStatements[] = {
    /*  0 */ "PRAGMA foreign_keys = ON;",
    /*  1 */ "CREATE TABLE IF NOT EXISTS tessiv_version_info (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, tessiv_version_major INTEGER NOT NULL, tessiv_version_minor INTEGER NOT NULL);",
    /*  2 */ "CREATE UNIQUE INDEX IF NOT EXISTS tessiv_version_index ON tessiv_version_info(tessiv_version_major, tessiv_version_minor);",
    /*  3 */ "CREATE TABLE IF NOT EXISTS database_update_info (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, processed_update TEXT NOT NULL);",
    /*  4 */ "CREATE TABLE IF NOT EXISTS database_user_update_info (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, processed_update TEXT NOT NULL);",
    /*  5 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedCreateTableDatabaseUserUpdateInfo');",
    /*  6 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdateInitializeRepairHSVBitcodes');",
    /*  7 */ "INSERT INTO database_user_update_info (processed_update) VALUES ('update-ai-zk4');",
    /*  8 */ "CREATE TABLE IF NOT EXISTS tessiv_info (key TEXT PRIMARY KEY NOT NULL, value TEXT);",
    /*  9 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedCreateTableTessivInfo');",
    /* 10 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedRemoveInferenceEngineFromTableTessivInfo');",
    /* 11 */ "CREATE TABLE IF NOT EXISTS error_images (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, file_uri TEXT NOT NULL, custom_id INTEGER, error_code INTEGER NOT NULL);",
    /* 12 */ "CREATE UNIQUE INDEX IF NOT EXISTS error_images_index ON error_images(file_uri);",
    /* 13 */ "CREATE INDEX IF NOT EXISTS error_images_customid_index ON error_images(custom_id);",
    /* 14 */ "CREATE INDEX IF NOT EXISTS error_images_error_code_index ON error_images(error_code);",
    /* 15 */ "CREATE TABLE IF NOT EXISTS images (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, file_uri TEXT NOT NULL, custom_id INTEGER, analysis_status INTEGER NOT NULL);",
    /* 16 */ "CREATE UNIQUE INDEX IF NOT EXISTS image_index ON images(file_uri);",
    /* 17 */ "CREATE INDEX IF NOT EXISTS image_customid_index ON images(custom_id);",
    /* 18 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedImagesTableRemovedHashKey');",
    /* 19 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedImagesTableAddAnalysisStatus');",
    /* 20 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedFixImageAnalysisStatus2');",
    /* 21 */ "CREATE TABLE IF NOT EXISTS thumbnails (image_id INTEGER PRIMARY KEY NOT NULL, thumbnail_data BLOB NOT NULL, FOREIGN KEY (image_id) REFERENCES images(id) ON DELETE CASCADE);",
    /* 22 */ "CREATE TABLE IF NOT EXISTS annotations (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, annotation TEXT NOT NULL,images_count INTEGER DEFAULT 0);",
    /* 23 */ "CREATE UNIQUE INDEX IF NOT EXISTS annotations_annotation_index ON annotations(annotation);",
    /* 24 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedAddColumnImagesCountToTableAnnotations');",
    /* 25 */ "CREATE TABLE IF NOT EXISTS regions (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, region_number INTEGER NOT NULL, region_data TEXT NOT NULL, region_type INTEGER NOT NULL);",
    /* 26 */ "CREATE UNIQUE INDEX IF NOT EXISTS regions_region_data_index ON regions(region_data);",
    /* 27 */ "CREATE TABLE IF NOT EXISTS plugins (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, plugin_name TEXT NOT NULL, major_version INTEGER NOT NULL, minor_version INTEGER NOT NULL);",
    /* 28 */ "CREATE INDEX IF NOT EXISTS plugins_plugin_name_index on plugins(plugin_name);",
    /* 29 */ "CREATE UNIQUE INDEX IF NOT EXISTS plugins_plugin_name_version_index on plugins(plugin_name, major_version, minor_version);",
    /* 30 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedPluginsVersions');",
    /* 31 */ "CREATE TABLE IF NOT EXISTS annotation_relations (image_id INTEGER NOT NULL, region_id INTEGER NOT NULL, annotation_id INTEGER NOT NULL, plugin_id INTEGER NOT NULL, confidence REAL NOT NULL, PRIMARY KEY (image_id, region_id, annotation_id, plugin_id), FOREIGN KEY (image_id, plugin_id) REFERENCES images_plugins_relations(image_id, plugin_id) ON DELETE CASCADE, FOREIGN KEY (image_id, region_id) REFERENCES region_relations(image_id, region_id) ON DELETE CASCADE, FOREIGN KEY (annotation_id, plugin_id) REFERENCES annotations_plugins_relations(annotation_id, plugin_id) ON DELETE CASCADE);",
    /* 32 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedCorrectAnnotationConfidences');",
    /* 33 */ "CREATE INDEX IF NOT EXISTS annotation_relations_plugin_id_index ON annotation_relations(plugin_id);",
    /* 34 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedAnnotationRelationsPluginIdIndex');",
    /* 35 */ "CREATE INDEX IF NOT EXISTS annotation_relations_annotation_id_index ON annotation_relations(annotation_id);",
    /* 36 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedAnnotationRelationsAnnotationIdIndex');",
    /* 37 */ "CREATE TABLE IF NOT EXISTS region_relations (image_id INTEGER NOT NULL, region_id INTEGER NOT NULL, plugin_id INTEGER NOT NULL, PRIMARY KEY (image_id, region_id), FOREIGN KEY (image_id, plugin_id) REFERENCES images_plugins_relations(image_id, plugin_id) ON DELETE CASCADE, FOREIGN KEY (region_id) REFERENCES regions(id) ON DELETE CASCADE);",
    /* 38 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedRegionRelationsForeignKey');",
    /* 39 */ "CREATE INDEX IF NOT EXISTS region_relations_plugin_id_region_id_image_id_index on region_relations(plugin_id, region_id, image_id);",
    /* 40 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedRegionRelationsCoveringIndex');",
    /* 41 */ "CREATE INDEX IF NOT EXISTS region_relations_image_id_index on region_relations(image_id);",
    /* 42 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedRegionRelationsImageIdIndex');",
    /* 43 */ "CREATE TABLE IF NOT EXISTS images_plugins_relations (image_id INTEGER NOT NULL, plugin_id INTEGER NOT NULL, PRIMARY KEY (image_id, plugin_id), FOREIGN KEY (image_id) REFERENCES images(id) ON DELETE CASCADE, FOREIGN KEY (plugin_id) REFERENCES plugins(id) ON DELETE CASCADE);",
    /* 44 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedFixImagesPluginsRelationPreserveAnnotations');",
    /* 45 */ "CREATE TABLE IF NOT EXISTS annotations_plugins_relations (annotation_id INTEGER NOT NULL, plugin_id INTEGER NOT NULL, PRIMARY KEY (annotation_id, plugin_id), FOREIGN KEY (annotation_id) REFERENCES annotations(id) ON DELETE CASCADE, FOREIGN KEY (plugin_id) REFERENCES plugins(id) ON DELETE CASCADE);",
    /* 46 */ "CREATE TABLE IF NOT EXISTS images_annotations_detachments (image_id INTEGER NOT NULL, annotation_id INTEGER NOT NULL, PRIMARY KEY (image_id, annotation_id));",
    /* 47 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedImagesAnnotationsDetachments');",
    /* 48 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedRemoveForeignKeysDetachments');",
    /* 49 */ "CREATE TABLE IF NOT EXISTS images_annotations_attachments (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, image_id INTEGER NOT NULL, region_id INTEGER NOT NULL, annotation_id INTEGER NOT NULL, plugin_id INTEGER NOT NULL);",
    /* 50 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedImagesAnnotationsAttachments');",
    /* 51 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedRemoveForeignKeysAttachments');",
    /* 52 */ "CREATE INDEX IF NOT EXISTS images_annotations_attachments_region_id_index ON images_annotations_attachments(region_id);",
    /* 53 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedImagesAnnotationsAttachmentsRegionIdIndex');",
    /* 54 */ "CREATE INDEX IF NOT EXISTS images_annotations_attachments_image_region_annoations_id_index ON images_annotations_attachments(image_id, region_id, annotation_id);",
    /* 55 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedImagesAnnotationsAttachmentsIndex');",
    /* 56 */ "CREATE INDEX IF NOT EXISTS images_annotations_attachments_annoation_id_index ON images_annotations_attachments(annotation_id);",
    /* 57 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedImagesAnnotationsAttachmentsAnnotationIdIndex');",
    /* 58 */ "\n        UPDATE annotations\n        SET images_count = COALESCE(\n            (SELECT COUNT(DISTINCT image_id)\n                FROM annotation_relations\n                WHERE annotation_relations.annotation_id = annotations.id\n                GROUP BY annotation_id),\n            0)\n        WHERE annotations.images_count IS NULL;\n    ",
    /* 59 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdateRepairImagesCountInAnnotations');",
    /* 60 */ "\n        CREATE TRIGGER IF NOT EXISTS trigger_annotation_relations_insert BEFORE INSERT ON annotation_relations\n        FOR EACH ROW WHEN (NOT EXISTS (SELECT 1 from annotation_relations WHERE image_id = new.image_id AND annotation_id = new.annotation_id))\n        BEGIN\n            UPDATE annotations SET images_count = images_count + 1 WHERE annotations.id = new.annotation_id;\n        END;",
    /* 61 */ "\n        CREATE TRIGGER IF NOT EXISTS trigger_annotation_relations_delete AFTER DELETE ON annotation_relations\n        FOR EACH ROW WHEN (NOT EXISTS (SELECT 1 from annotation_relations WHERE image_id = old.image_id AND annotation_id = old.annotation_id))\n        BEGIN\n            UPDATE annotations SET images_count = images_count - 1 WHERE annotations.id = old.annotation_id;\n        END;",
    /* 62 */ "\n        CREATE TRIGGER IF NOT EXISTS trigger_annotation_relations_update_add BEFORE UPDATE ON annotation_relations\n        FOR EACH ROW WHEN (old.image_id != new.image_id OR old.annotation_id != new.annotation_id) AND\n            (NOT EXISTS (SELECT 1 from annotation_relations WHERE image_id = new.image_id AND annotation_id = new.annotation_id))\n        BEGIN\n            UPDATE annotations SET images_count = images_count + 1 WHERE annotations.id = new.annotation_id;\n        END;",
    /* 63 */ "\n        CREATE TRIGGER IF NOT EXISTS trigger_annotation_relations_remove AFTER UPDATE ON annotation_relations\n        FOR EACH ROW WHEN (old.image_id != new.image_id OR old.annotation_id != new.annotation_id) AND\n            (NOT EXISTS (SELECT 1 from annotation_relations WHERE image_id = old.image_id AND annotation_id = old.annotation_id))\n        BEGIN\n            UPDATE annotations SET images_count = images_count - 1 WHERE annotations.id = old.annotation_id;\n        END;",
    /* 64 */ "\n        CREATE TABLE database_update_bitcodes\n        (\n            id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL,\n            image_id INTEGER NOT NULL,\n            plugin_id INTEGER NOT NULL\n        );\n    ",
    /* 65 */ "CREATE INDEX IF NOT EXISTS database_update_bitcodes_index ON database_update_bitcodes(plugin_id, image_id);",
    /* 66 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdateInitializeRepairHSVBitcodes');",
    /* 67 */ "CREATE TABLE IF NOT EXISTS regions_detachments (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, image_id INTEGER NOT NULL, region_data TEXT NOT NULL, region_type INTEGER NOT NULL, plugin_id INTEGER NOT NULL);",
    /* 68 */ "CREATE UNIQUE INDEX IF NOT EXISTS idx_regions_image_region ON regions_detachments(image_id, region_data);",
    /* 69 */ "INSERT INTO database_update_info(processed_update) VALUES('UpdatedRegionsDetachments');",
};

// clang-format on

static_assert(std::size(kCreationStatements) == 70);

// Returns the entry at index id by direct array indexing, so id must lie in 0..69. With a constant
// argument the lookup can be resolved at compile time.
inline constexpr std::string_view creationStatement(int id) { return kCreationStatements[id]; }

}  // namespace qor::tessiv::utility::detail
