// Writes of regions: adding one region to a photo, replacing changed regions
// while every relation that points at them follows, and removing regions of
// a photo. Region rows are shared between photos; their stored text is bound
// like every other value from outside; plug-in and table names are written
// into the text and must be plain identifiers.

#include <algorithm>
#include <string>
#include <vector>

#include "ClauseBuilders.hpp"
#include "ComposerRefusals.hpp"
#include "operations/InvalidArgument.hpp"
#include "qor/tessiv/engine/database/operations/AddRegionOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveImageRegionsOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateImageRegionsOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

// Regions of this face kind are never recorded as removed by the user.
constexpr int kUndetachedRegionType = 6;

// Rows per insert into the work table: five placeholders each, at most 995.
constexpr std::size_t kRegionRowsPerStatement = 199;

SubQuery _plain(std::string sql) { return SubQuery(std::move(sql), QueryParameters{}); }

struct RegionUpdateData {
  std::string fileUri;
  unsigned long long oldRegionId;
  int localIndex;
  std::string regionData;
  unsigned int regionType;
};

}  // namespace

// Returns (id, region data, region type) of the region as its rows.
TransactionQueries QueryComposer::composeQuery(AddRegionOperation const& operation) const {
  RegionInfo const& region = operation.regionInfo();
  std::string const localIndex = std::to_string(region.localIndex());
  std::string const segmenter = checkedIdentifier(region.segmenterType());
  std::string const table =
      operation.hasFeatureData() ? descriptorTableOf(operation.featureType()) : "";
  QueryParameter const regionData = _createQueryParameter(region.regionData());

  TransactionQueries queries;
  queries.queries.push_back(
      _createQuery("INSERT OR IGNORE INTO regions (region_number, region_data, region_type) VALUES "
                   "(" +
                       localIndex + ", ?1," + std::to_string(region.regionType()) + ");",
                   regionData));
  QueryParameters parameters;
  int index = 0;
  std::string const image = createQuerySelectImageId(operation.image(), parameters, index);
  // The stored text alone names a region row (it is unique): a shape first
  // stored on another photo keeps that photo's local index, and looking it
  // up by this photo's index as well would find nothing.
  std::string const regionSelect =
      "(SELECT id FROM regions WHERE region_data=" + bindParameter(regionData, parameters, index) +
      ")";
  queries.queries.emplace_back(
      "INSERT OR IGNORE INTO region_relations (image_id, region_id, plugin_id) VALUES ((" + image +
          "), " + regionSelect + ", (SELECT id FROM plugins WHERE plugin_name='" + segmenter +
          "'));",
      parameters);
  if (operation.hasFeatureData()) {
    std::string const descriptor =
        bindParameter(_createBlobParameter(operation.featureData()), parameters, index);
    queries.queries.emplace_back("INSERT INTO " + table +
                                     " (image_id, region_id, feature_data) VALUES ((" + image +
                                     "), " + regionSelect + ", " + descriptor + ");",
                                 std::move(parameters));
  }
  queries.queries.push_back(_createQuery(
      "SELECT id, region_data, region_type FROM regions WHERE region_data = ?1;", regionData));
  return queries;
}

// Returns the new region ids, by file URI and, within one, in the given
// order. A region whose data did not change keeps its id and relations.
TransactionQueries QueryComposer::composeQuery(UpdateImageRegionsOperation const& operation) const {
  if (operation.fileUris().empty()) throwInvalidArgument(texts::kUpdateRegionsNoFileUris);
  if (operation.regionIdsToUpdate().empty() || operation.changedRegions().empty()) {
    throwInvalidArgument(texts::kUpdateRegionsEmptyMaps);
  }
  std::vector<std::string> redirected = {"annotation_relations", "images_annotations_attachments"};
  for (std::string const& feature : operation.featureTypes()) {
    redirected.push_back(descriptorTableOf(feature));
  }
  for (std::string const& mapper : operation.bitcodeMapperTypes()) {
    redirected.push_back(bitcodeTableOf(mapper));
  }

  // Ids and regions of one photo pair by position, as far as both reach.
  std::vector<RegionUpdateData> updates;
  for (std::string const& fileUri : operation.fileUris()) {
    auto const ids = operation.regionIdsToUpdate().find(fileUri);
    auto const regions = operation.changedRegions().find(fileUri);
    if (ids == operation.regionIdsToUpdate().end() || regions == operation.changedRegions().end())
      continue;
    std::size_t const count = std::min(ids->second.size(), regions->second.size());
    for (std::size_t j = 0; j < count; ++j) {
      RegionInfo const& region = regions->second[j];
      updates.push_back(
          {fileUri, ids->second[j], region.localIndex(), region.regionData(), region.regionType()});
    }
  }

  TransactionQueries queries;
  auto& statements = queries.queries;
  statements.push_back(_plain("DROP TABLE IF EXISTS temp_table_update_image_regions;"));
  statements.push_back(
      _plain("CREATE TEMP TABLE temp_table_update_image_regions (file_uri TEXT,image_id INTEGER,"
             "old_region_id INTEGER,local_index INTEGER,new_region_data BLOB,region_type INTEGER,"
             "new_region_id INTEGER);"));
  for (std::size_t start = 0; start < updates.size(); start += kRegionRowsPerStatement) {
    QueryParameters parameters;
    int index = 0;
    std::string rows;
    std::size_t const end = std::min(updates.size(), start + kRegionRowsPerStatement);
    for (std::size_t i = start; i < end; ++i) {
      RegionUpdateData const& update = updates[i];
      std::string row;
      for (std::string const& value :
           {update.fileUri, std::to_string(update.oldRegionId), std::to_string(update.localIndex),
            update.regionData, std::to_string(update.regionType)}) {
        row += (row.empty() ? "(" : ",") +
               bindParameter(_createQueryParameter(value), parameters, index);
      }
      rows += (rows.empty() ? "" : ", ") + row + ")";
    }
    statements.emplace_back(
        "INSERT INTO temp_table_update_image_regions(file_uri, old_region_id, local_index, "
        "new_region_data, region_type) VALUES " +
            rows + ";",
        std::move(parameters));
  }
  statements.push_back(
      _plain("UPDATE temp_table_update_image_regions SET image_id = (SELECT id FROM images WHERE "
             "file_uri = temp_table_update_image_regions.file_uri);"));
  statements.push_back(_plain(
      "INSERT OR IGNORE INTO regions(region_number, region_data, region_type) SELECT local_index, "
      "new_region_data, region_type FROM temp_table_update_image_regions;"));
  statements.push_back(_plain(
      "UPDATE temp_table_update_image_regions SET new_region_id = (SELECT id FROM regions WHERE "
      "region_number = temp_table_update_image_regions.local_index AND region_data = "
      "temp_table_update_image_regions.new_region_data AND region_type = "
      "temp_table_update_image_regions.region_type);"));
  statements.push_back(_plain(
      "INSERT OR IGNORE INTO region_relations(image_id, region_id, plugin_id) SELECT rr.image_id, "
      "tmp.new_region_id, rr.plugin_id FROM region_relations rr JOIN "
      "temp_table_update_image_regions tmp ON rr.region_id = tmp.old_region_id AND rr.image_id = "
      "tmp.image_id;"));
  for (std::string const& table : redirected) {
    statements.push_back(_plain("UPDATE " + table +
                                " SET region_id = tmp.new_region_id FROM "
                                "temp_table_update_image_regions tmp WHERE " +
                                table + ".image_id = tmp.image_id AND " + table +
                                ".region_id = tmp.old_region_id;"));
  }
  statements.push_back(
      _plain("DELETE FROM region_relations WHERE (image_id, region_id) IN (SELECT image_id, "
             "old_region_id FROM temp_table_update_image_regions WHERE old_region_id != "
             "new_region_id);"));
  statements.push_back(_plain(
      "SELECT new_region_id FROM temp_table_update_image_regions ORDER BY file_uri, rowid;"));
  return queries;
}

// The region rows stay; only their relation to the photo goes.
TransactionQueries QueryComposer::composeQuery(RemoveImageRegionsOperation const& operation) const {
  QueryParameters parameters;
  int index = 0;
  std::string const image =
      createQuerySelectImageId(operation.registeredImage(), parameters, index);
  std::string const ids = joinDecimals(operation.regionIds(), ", ");
  TransactionQueries queries;
  if (operation.addToDetachmentTable()) {
    queries.queries.emplace_back(
        "INSERT OR IGNORE INTO regions_detachments (image_id, region_data, region_type, "
        "plugin_id) SELECT rr.image_id, r.region_data, r.region_type, rr.plugin_id FROM "
        "region_relations rr JOIN regions r ON rr.region_id = r.id WHERE rr.image_id = (" +
            image + ") AND rr.region_id IN (" + ids +
            ") AND r.region_type != " + std::to_string(kUndetachedRegionType),
        parameters);
  }
  queries.queries.emplace_back("DELETE FROM region_relations WHERE image_id = (" + image +
                                   ") AND region_id IN (" + ids + ")",
                               std::move(parameters));
  return queries;
}

}  // namespace qor::tessiv::engine::database::sqlite
