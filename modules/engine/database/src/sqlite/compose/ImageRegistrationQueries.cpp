// Registration and completion of a photo, and the statements that store the
// results of its analysis. New row ids travel between the statements of one
// transaction through the connection's key/value table: the photo's under
// 'image_id', the current region's under 'region_id'.

#include <map>
#include <string>

#include "ClauseBuilders.hpp"
#include "ComposerRefusals.hpp"
#include "ComposerStatements.hpp"
#include "ImageResultQueries.hpp"
#include "operations/InvalidArgument.hpp"
#include "qor/tessiv/engine/RegionFeatures.hpp"
#include "qor/tessiv/engine/TaggingResult.hpp"
#include "qor/tessiv/engine/database/operations/AddImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/CompleteImageOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

// These wrap the temp-table selects in parentheses so later statements can use them as a scalar
// value or as an IN list. They read the ids stored earlier in the same transaction.
std::string const kImageId = "(" + std::string(texts::kSelectTempImageId) + ")";
std::string const kRegionId = "(" + std::string(texts::kSelectTempRegionId) + ")";

// The user's own decisions on the current photo region: an attachment of the
// annotation to it, or a detachment from the photo.
std::string const kNoUserDecision =
    " NOT EXISTS ( SELECT 1 FROM images_annotations_attachments WHERE "
    "images_annotations_attachments.annotation_id = filtered_annotations.id AND "
    "images_annotations_attachments.image_id IN " +
    kImageId + " AND images_annotations_attachments.region_id IN " + kRegionId +
    " ) AND NOT EXISTS ( SELECT 1 FROM images_annotations_detachments WHERE "
    "images_annotations_detachments.annotation_id = filtered_annotations.id AND "
    "images_annotations_detachments.image_id IN " +
    kImageId + ");";

// A statement with no bound parameters.
SubQuery _plain(std::string sql) { return SubQuery(std::move(sql), {}); }

using PluginIdQueries = std::map<std::string, std::string>;

// Looks up the plug-in-id subquery stored for a plug-in name. An unknown name throws, with the
// message prefix followed by the name. The returned reference points into the map.
std::string const& _pluginId(PluginIdQueries const& pluginIds, std::string const& name,
                             std::string_view unknown) {
  auto const found = pluginIds.find(name);
  if (found == pluginIds.end()) throwInvalidArgument(std::string(unknown) + name);
  return found->second;
}

// The regions row of a region, found by number and text; the text is bound.
std::string _selectRegionId(RegionInfo const& region) {
  // The region data is bound as ?1, so a statement that embeds this select must pass the region
  // data as parameter 1.
  return "SELECT id FROM regions WHERE region_number=" + std::to_string(region.localIndex()) +
         " AND region_data=?1";
}

// Under OR IGNORE, an insert that conflicts with a constraint leaves the existing row in place
// instead of failing the transaction; the select that follows then finds the row.
SubQuery _insertRegion(RegionInfo const& region) {
  return _createQuery(
      "INSERT OR IGNORE INTO regions (region_number, region_data, region_type) "
      "VALUES (" +
          std::to_string(region.localIndex()) + ", ?1," + std::to_string(region.regionType()) +
          ");",
      _createQueryParameter(region.regionData()));
}

// Adds three statements per tag: store the annotation text if absent, link it to its tagger
// plug-in, and relate it to the current photo and region with its confidence. The annotation is
// bound as ?1 in all three.
void _appendTag(TransactionQueries& queries, bool respectUserAnnotations, TaggingResult const& tag,
                PluginIdQueries const& pluginIds) {
  QueryParameter const annotation = _createQueryParameter(tag.annotation);
  // The index starts at 1 because ?1 already holds the annotation, so any placeholder that
  // confidenceParameter binds comes after it.
  QueryParameters relateParameters{{1, annotation}};
  int relateIndex = 1;
  std::string const confidence = confidenceParameter(tag.confidence, relateParameters, relateIndex);
  // Uses insert-if-absent with NOT EXISTS, keyed on the annotation text.
  queries.queries.push_back(_createQuery(
      "INSERT INTO annotations (annotation) SELECT ?1 WHERE NOT EXISTS ( SELECT 1 FROM "
      "annotations WHERE annotation = ?1 );",
      annotation));
  // An unknown tagger throws here, which ends the whole composition.
  std::string const& tagger = _pluginId(pluginIds, tag.tagger, texts::kUnknownTagger);
  std::string link =
      " INSERT OR IGNORE INTO annotations_plugins_relations (annotation_id, plugin_id) SELECT "
      "filtered_annotations.id, plugins.id FROM plugins JOIN (SELECT id FROM annotations WHERE "
      "annotations.annotation = ?1) as filtered_annotations WHERE plugins.id = (" +
      tagger + ")";
  // kNoUserDecision ends with a semicolon, so it also closes the statement. Without it, the link
  // statement is left without one.
  if (respectUserAnnotations) link += " AND" + kNoUserDecision;
  queries.queries.push_back(_createQuery(link, annotation));
  // Cross-joins the single-row temp values, the annotation and the tagger's plug-in row into one
  // relation row carrying the confidence.
  std::string relate =
      " INSERT OR IGNORE INTO annotation_relations (image_id, region_id, annotation_id, "
      "plugin_id, confidence) SELECT temp_table_image_id.value, temp_table_region_id.value, "
      "filtered_annotations.id, filtered_plugins.id, " +
      confidence + " FROM " + kImageId + " as temp_table_image_id JOIN " + kRegionId +
      " as temp_table_region_id JOIN (SELECT id FROM annotations WHERE annotations.annotation = "
      "?1) as filtered_annotations JOIN (" +
      tagger + ") as filtered_plugins ";
  // The relate statement has no WHERE yet, so the user-decision guard starts one here, whereas the
  // link statement extends its existing WHERE with AND.
  if (respectUserAnnotations) relate += " WHERE" + kNoUserDecision;
  queries.queries.emplace_back(relate, std::move(relateParameters));
}

}  // namespace

// Plug-ins come first, because the later segmenter and tagger lookups need their id subqueries.
// Each region in regionFeaturesMap then sets 'region_id' and gets its features, bit codes, moved
// attachments and tags. Tags whose key is not in regionFeaturesMap are never written.
void _createAddUpdateOrCompleteImageQueries(
    TransactionQueries& queries, bool respectUserAnnotations, PluginVersionList const& plugins,
    TaggingResultMap const& taggingResultMap, RegionFeaturesMap const& regionFeaturesMap,
    std::vector<RegionInfo> const& additionalRegions, RegionIdMap const& existingRegionsMap,
    RegionIdMap const& exchangeRegionsMap) {
  PluginIdQueries pluginIds;
  for (PluginVersion const& plugin : plugins) {
    // The plug-in is embedded as a select, not a known id, and the same selection text is reused
    // by every later statement that names this plug-in.
    std::string selection = _createSelectPluginIdQuery(plugin);
    queries.queries.push_back(
        _plain("INSERT OR IGNORE INTO images_plugins_relations (image_id, plugin_id) VALUES (" +
               kImageId + ", (" + selection + "));"));
    pluginIds.emplace(plugin.first, std::move(selection));
  }

  for (auto const& [key, region] : regionFeaturesMap) {
    auto const existing = existingRegionsMap.find(key);
    // For a region that is already stored, only 'region_id' is pointed at its known id. No region
    // row or region relation is added.
    if (existing != existingRegionsMap.end()) {
      queries.queries.push_back(
          _plain("INSERT OR REPLACE INTO temp_variables (key, value) VALUES ('region_id', " +
                 std::to_string(existing->second) + ");"));
    } else {
      // The segmenter is looked up before any statement for this region is pushed; an unknown name
      // throws.
      std::string const& segmenter =
          _pluginId(pluginIds, region.segmenterType(), texts::kUnknownRegionSegmenter);
      QueryParameter const data = _createQueryParameter(region.regionData());
      queries.queries.push_back(_insertRegion(region));
      // 'region_id' is set from the row found by number and data, with the data bound as ?1 as
      // _selectRegionId requires.
      queries.queries.push_back(
          _createQuery("INSERT OR REPLACE INTO temp_variables (key, value) VALUES ('region_id', (" +
                           _selectRegionId(region) + "));",
                       data));
      queries.queries.push_back(
          _plain("INSERT OR IGNORE INTO region_relations (image_id, region_id, plugin_id) VALUES "
                 "(" +
                 kImageId + ", " + kRegionId + ", (" + segmenter + "));"));
    }
    for (FeatureResult const& feature : region.featureResults()) {
      // Feature results with empty data are skipped; the bit-code results below are written even
      // when empty.
      if (feature.featureData().empty()) continue;
      queries.queries.push_back(_createQuery("INSERT OR REPLACE INTO " +
                                                 descriptorTableOf(feature.featureType()) +
                                                 " (image_id, region_id, feature_data) VALUES (" +
                                                 kImageId + ", " + kRegionId + ", ?1);",
                                             _createBlobParameter(feature.featureData())));
    }
    for (BitcodeFeatureResult const& code : region.bitcodeFeatureResults()) {
      queries.queries.push_back(_createQuery("INSERT OR REPLACE INTO " +
                                                 bitcodeTableOf(code.bitcodeMapperName()) +
                                                 " (image_id, region_id, bitcode_data) VALUES (" +
                                                 kImageId + ", " + kRegionId + ", ?1);",
                                             _createBlobParameter(code.bitcodeData())));
    }
    // Attachments the user made on the region listed under this key move to the current region id.
    auto const exchanged = exchangeRegionsMap.find(key);
    if (exchanged != exchangeRegionsMap.end()) {
      queries.queries.push_back(
          _plain(" UPDATE images_annotations_attachments SET region_id = " + kRegionId +
                 " WHERE image_id = " + kImageId +
                 " AND region_id = " + std::to_string(exchanged->second) + ";"));
    }
    auto const tags = taggingResultMap.find(key);
    // A region with no tags ends here.
    if (tags == taggingResultMap.end()) continue;
    for (TaggingResult const& tag : tags->second) {
      _appendTag(queries, respectUserAnnotations, tag, pluginIds);
    }
  }

  // Extra regions are inserted and related to the photo only. 'region_id' is left unchanged, so
  // they get no features or tags.
  for (RegionInfo const& region : additionalRegions) {
    std::string const& segmenter =
        _pluginId(pluginIds, region.segmenterType(), texts::kUnknownExtraSegmenter);
    queries.queries.push_back(_insertRegion(region));
    // The same region data is bound as ?1 both in the insert and in the embedded select.
    queries.queries.push_back(_createQuery(
        "INSERT OR IGNORE INTO region_relations (image_id, region_id, plugin_id) VALUES (" +
            kImageId + ", (" + _selectRegionId(region) + "), (" + segmenter + "));",
        _createQueryParameter(region.regionData())));
  }
}

// Registers one analysed photo with everything its analysis found, its
// thumbnail, and takes it off the error list.
TransactionQueries QueryComposer::composeQuery(AddImageOperation const& operation) const {
  // The custom id as SQL text, or the literal null when there is none.
  std::string const customId =
      operation.hasCustomId() ? customIdText(operation.customId()) : std::string("null");
  QueryParameter const fileUri = _createQueryParameter(operation.fileUri());
  TransactionQueries queries;
  // The temp table is created first, because every later statement reads ids from it.
  queries.queries.push_back(_plain(std::string(texts::kCreateTempVariables)));
  queries.queries.push_back(_createQuery(
      "INSERT INTO images (file_uri, custom_id, analysis_status) VALUES (?1, " + customId + ", " +
          std::to_string(static_cast<int>(operation.analysisStatus())) + ");",
      fileUri));
  // This must directly follow the images insert: the region and relation inserts that come after
  // would change last_insert_rowid.
  queries.queries.push_back(
      _plain("INSERT OR REPLACE INTO temp_variables (key, value) VALUES ('image_id', (SELECT "
             "last_insert_rowid()));"));
  // A new photo has no existing or exchanged regions, and its tags are added without the
  // user-decision guard.
  _createAddUpdateOrCompleteImageQueries(
      queries, /*respectUserAnnotations=*/false, operation.plugins(), operation.taggingResultMap(),
      operation.regionFeaturesMap(), operation.additionalRegions(), {}, {});
  // An empty thumbnail adds no thumbnails row.
  if (!operation.encodedThumbnail().empty()) {
    queries.queries.push_back(_createQuery(
        "INSERT INTO thumbnails (image_id, thumbnail_data) VALUES (" + kImageId + ",?1);",
        _createBlobParameter(operation.encodedThumbnail())));
  }
  // Removes the error row matching the URI (?1), or also matching the custom id when one is given.
  queries.queries.push_back(_createQuery(
      "DELETE FROM error_images WHERE file_uri = ?1 " +
          (operation.hasCustomId() ? "or custom_id = " + customId : std::string()) + ";",
      fileUri));
  return queries;
}

// Marks a registered photo (found by its file URI) analysed and adds what
// further plug-ins found, respecting the user's own annotation decisions.
TransactionQueries QueryComposer::composeQuery(CompleteImageOperation const& operation) const {
  TransactionQueries queries;
  queries.queries.push_back(_plain(std::string(texts::kCreateTempVariables)));
  // An unknown URI stores NULL as 'image_id'.
  queries.queries.push_back(_createQuery(
      "INSERT OR REPLACE INTO temp_variables (key, value) VALUES ('image_id', (SELECT id FROM "
      "images WHERE file_uri = ?1));",
      _createQueryParameter(operation.fileUri())));

  // The check comes after 'image_id' is stored and before any statement that writes for the photo.
  _appendRequireStoredImage(queries);
  // Status 1 is set before the results are stored.
  queries.queries.push_back(_plain("UPDATE images SET analysis_status = 1 WHERE id = " + kImageId));
  // No extra, existing or exchanged regions are passed, and the tags are added under the
  // user-decision guard.
  _createAddUpdateOrCompleteImageQueries(queries, /*respectUserAnnotations=*/true,
                                         operation.plugins(), operation.taggingResultMap(),
                                         operation.regionFeaturesMap(), {}, {}, {});
  return queries;
}

}  // namespace qor::tessiv::engine::database::sqlite
