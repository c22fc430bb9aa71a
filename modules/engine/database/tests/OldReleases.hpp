#pragma once

// Engine database files of older releases, written by hand, for the tests of
// the schema steps and of the engine start-up that runs them.

namespace qor::tessiv::testing {

// An early release: images with hash columns and no analysis status, plug-ins
// without versions, annotations without counts, region relations with their
// first foreign key, no attachment, detachment, info or repair tables, and no
// update markers at all.
inline constexpr char kEarlyRelease[] = R"sql(
CREATE TABLE tessiv_version_info (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, tessiv_version_major INTEGER NOT NULL, tessiv_version_minor INTEGER NOT NULL);
CREATE UNIQUE INDEX tessiv_version_index ON tessiv_version_info(tessiv_version_major, tessiv_version_minor);
CREATE TABLE database_update_info (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, processed_update TEXT NOT NULL);
CREATE TABLE error_images (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, file_uri TEXT NOT NULL, custom_id INTEGER, error_code INTEGER NOT NULL);
CREATE UNIQUE INDEX error_images_index ON error_images(file_uri);
CREATE INDEX error_images_customid_index ON error_images(custom_id);
CREATE INDEX error_images_error_code_index ON error_images(error_code);
CREATE TABLE images (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, file_uri TEXT NOT NULL, custom_id INTEGER, hash_key TEXT, file_hash TEXT);
CREATE UNIQUE INDEX image_index ON images(file_uri);
CREATE INDEX image_customid_index ON images(custom_id);
CREATE TABLE thumbnails (image_id INTEGER PRIMARY KEY NOT NULL, thumbnail_data BLOB NOT NULL, FOREIGN KEY (image_id) REFERENCES images(id) ON DELETE CASCADE);
CREATE TABLE annotations (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, annotation TEXT NOT NULL);
CREATE UNIQUE INDEX annotations_annotation_index ON annotations(annotation);
CREATE TABLE regions (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, region_number INTEGER NOT NULL, region_data TEXT NOT NULL, region_type INTEGER NOT NULL);
CREATE UNIQUE INDEX regions_region_data_index ON regions(region_data);
CREATE TABLE plugins (id INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, plugin_name TEXT NOT NULL);
CREATE TABLE images_plugins_relations (image_id INTEGER NOT NULL, plugin_id INTEGER NOT NULL, PRIMARY KEY (image_id, plugin_id), FOREIGN KEY (image_id) REFERENCES images(id) ON DELETE CASCADE, FOREIGN KEY (plugin_id) REFERENCES plugins(id) ON DELETE CASCADE);
CREATE TABLE annotations_plugins_relations (annotation_id INTEGER NOT NULL, plugin_id INTEGER NOT NULL, PRIMARY KEY (annotation_id, plugin_id), FOREIGN KEY (annotation_id) REFERENCES annotations(id) ON DELETE CASCADE, FOREIGN KEY (plugin_id) REFERENCES plugins(id) ON DELETE CASCADE);
CREATE TABLE region_relations (image_id INTEGER NOT NULL, region_id INTEGER NOT NULL, plugin_id INTEGER NOT NULL, PRIMARY KEY (image_id, region_id), FOREIGN KEY (image_id) REFERENCES images(id) ON DELETE CASCADE);
CREATE TABLE annotation_relations (image_id INTEGER NOT NULL, region_id INTEGER NOT NULL, annotation_id INTEGER NOT NULL, plugin_id INTEGER NOT NULL, confidence REAL NOT NULL, PRIMARY KEY (image_id, region_id, annotation_id, plugin_id), FOREIGN KEY (image_id, plugin_id) REFERENCES images_plugins_relations(image_id, plugin_id) ON DELETE CASCADE, FOREIGN KEY (image_id, region_id) REFERENCES region_relations(image_id, region_id) ON DELETE CASCADE, FOREIGN KEY (annotation_id, plugin_id) REFERENCES annotations_plugins_relations(annotation_id, plugin_id) ON DELETE CASCADE);
CREATE TABLE SceneEmbeddingExtractor_descriptors (image_id INTEGER NOT NULL, region_id INTEGER NOT NULL, feature_data BLOB NOT NULL,  PRIMARY KEY (image_id, region_id),  FOREIGN KEY (image_id, region_id) REFERENCES region_relations(image_id, region_id) ON DELETE CASCADE);

INSERT INTO images VALUES (1, 'file:///a.jpg', 11, 'h1', 'f1'), (2, 'file:///b.jpg', NULL, 'h2', 'f2'), (3, 'file:///c.jpg', 33, NULL, NULL);
INSERT INTO thumbnails VALUES (1, x'FFD8FF'), (2, x'FFD8FE');
INSERT INTO plugins VALUES (1, 'WholeImageSegmenter'), (2, 'SceneContentTagger'), (3, 'SceneEmbeddingExtractor'), (4, 'CustomTagger'), (5, 'PictureTraitTagger');
INSERT INTO images_plugins_relations VALUES (1, 1), (1, 2), (1, 3), (1, 5), (2, 1), (2, 3), (2, 4);
INSERT INTO regions VALUES (1, 0, 'whole image', 1);
INSERT INTO region_relations VALUES (1, 1, 1), (2, 1, 1);
INSERT INTO annotations VALUES (1, 'dog'), (2, 'mine'), (3, 'sharp'), (4, 'unused');
INSERT INTO annotations_plugins_relations VALUES (1, 2), (2, 4), (3, 5), (4, 2);
INSERT INTO annotation_relations VALUES (1, 1, 1, 2, 0.8), (2, 1, 2, 4, 0.5), (1, 1, 3, 5, 0.6);
INSERT INTO SceneEmbeddingExtractor_descriptors VALUES (1, 1, x'0000803F'), (2, 1, x'00000040');
)sql";

}  // namespace qor::tessiv::testing
