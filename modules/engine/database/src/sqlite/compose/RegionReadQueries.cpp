// Reads of regions: counts, the regions of photos (with their data or only
// their ids), regions by id, the region ids of one photo or one segmenter,
// the segmenters of given photo regions and the regions a user removed.
// Segmenter names are written into the statements and must be plain
// identifiers; photos named by file URI and annotation texts are bound.

#include <functional>
#include <string>
#include <vector>

#include "ClauseBuilders.hpp"
#include "qor/tessiv/engine/database/operations/GetImageRegionIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageRegionInfosOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionCountOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsByIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsDetachmentsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionsOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;
using algorithms::segmentation::RegionType;

namespace {

// Wraps one statement and its bound values into a transaction of exactly one sub-query; statements
// whose values are all written into the text take the empty default.
TransactionQueries _single(std::string statement, QueryParameters parameters = {}) {
  return TransactionQueries{SubQuery{std::move(statement), std::move(parameters)}};
}

// A subquery for the ids of the plug-in rows with this name. The name passes through
// checkedIdentifier and is then placed between single quotes, not bound.
std::string _segmenterIdSelect(std::string const& segmenter) {
  return "SELECT id FROM plugins WHERE plugin_name = '" + checkedIdentifier(segmenter) + "'";
}

// The texts in which the region list and the region id list differ.
struct RegionListForm {
  // Columns that the inner subquery takes from region_relations. They must include image_id,
  // region_id and plugin_id, because the annotation filter reads those names from it.
  char const* relationColumns;
  // The outer query, holding one "<filter>" mark that _regionListStatement replaces with the
  // filtered relations subquery.
  char const* select;
  // This field and the next three are used only when the photos are split over several statements:
  // drop any earlier work table, create it, turn each part's SELECT into an INSERT, then read
  // every collected row.
  char const* drop;
  char const* create;
  char const* insertHead;
  char const* finalSelect;
};

// clang-format off
constexpr RegionListForm kRegions{
    "*",
    " SELECT file_uri, custom_id, region_id, plugin_name, region_number, region_data, region_type FROM ( SELECT * FROM <filter> AS rrf JOIN regions ON rrf.region_id = regions.id JOIN plugins ON plugins.id = rrf.plugin_id JOIN images ON images.id = rrf.image_id )",
    "DROP TABLE IF EXISTS temp_table_get_regions",
    "CREATE TEMP TABLE temp_table_get_regions (file_uri TEXT, custom_id INTEGER, region_id INTEGER, plugin_name TEXT, region_number INTEGER, region_data TEXT, region_type INTEGER);",
    "INSERT OR REPLACE INTO temp_table_get_regions (file_uri, custom_id, region_id, plugin_name, region_number, region_data, region_type) ",
    "SELECT file_uri, custom_id, region_id, plugin_name, region_number, region_data, region_type FROM temp_table_get_regions;"};
// Joins only images and regions, not plugins, and returns only the photo and the region id for
// each row.
constexpr RegionListForm kRegionIds{
    "image_id, region_id, plugin_id",
    " SELECT file_uri, custom_id, region_id FROM ( SELECT * FROM <filter> AS rrf JOIN images ON images.id = rrf.image_id JOIN regions ON rrf.region_id = regions.id )",
    "DROP TABLE IF EXISTS temp_table_get_region_ids",
    "CREATE TEMP TABLE temp_table_get_region_ids (file_uri TEXT, custom_id INTEGER, region_id INTEGER);",
    "INSERT OR REPLACE INTO temp_table_get_region_ids (file_uri, custom_id, region_id) ",
    "SELECT file_uri, custom_id, region_id FROM temp_table_get_region_ids;"};
// clang-format on

struct RegionFilter {
  // The three fields are references, so a RegionFilter must not outlive the vectors it names. An
  // empty vector means that aspect is not filtered at all.
  std::vector<std::string> const& annotations;
  std::vector<std::string> const& segmenters;
  std::vector<RegionType> const& regionTypes;
};

// The statement for one list of at most 999 photos (none: every photo). A
// region passes only when every given annotation is attached to it on that
// photo.
template <class Images>
SubQuery _regionListStatement(RegionListForm const& form, std::string const& prefix,
                              Images const& images, RegionFilter const& filter) {
  // The photo values are bound first, and the annotation texts after them share the same counter,
  // so their placeholder numbers continue where the photos stop.
  QueryParameters parameters;
  int index = 0;
  std::string const imageIds = createQuerySelectImageIds(images, parameters, index);
  std::string segmenterCondition;
  // Segmenter names are written into the text as a quoted list; with none given, relations of
  // every segmenter pass.
  if (!filter.segmenters.empty()) {
    segmenterCondition = " AND plugin_id IN (SELECT id FROM plugins WHERE plugin_name IN (" +
                         quotedIdentifierList(filter.segmenters) + "))";
  }
  std::string const relations = std::string("(SELECT ") + form.relationColumns +
                                " FROM region_relations WHERE image_id IN (" + imageIds + ")" +
                                segmenterCondition + ")";
  std::string regionFilter = relations;
  // Rows are made distinct per annotation id, then grouped per photo and region. Example with one
  // segmenter and annotations {"cat","dog"}: a region carrying both gives 2 rows and passes HAVING
  // COUNT(*)=2, while a region carrying only "cat" gives 1 row and is dropped.
  if (!filter.annotations.empty()) {
    std::string placeholders;
    for (std::string const& annotation : filter.annotations) {
      // A separator goes only between placeholders, so the list never starts with a comma.
      if (!placeholders.empty()) placeholders += ", ";
      placeholders += bindParameter(_createQueryParameter(annotation), parameters, index);
    }
    regionFilter =
        "( SELECT * FROM ( SELECT DISTINCT rr.image_id, rr.region_id, rr.plugin_id, "
        "annotation_relations.annotation_id FROM " +
        relations +
        " as rr JOIN annotation_relations ON annotation_relations.annotation_id IN ( SELECT id "
        "FROM annotations WHERE annotation IN (" +
        placeholders +
        ") ) AND rr.image_id = annotation_relations.image_id AND rr.region_id = "
        "annotation_relations.region_id ) GROUP BY image_id, region_id HAVING COUNT(*)=" +
        std::to_string(filter.annotations.size()) + " )";
  }
  // Both form texts hold "<filter>" exactly once, and only that first occurrence is replaced.
  std::string select = form.select;
  select.replace(select.find("<filter>"), std::string("<filter>").size(), regionFilter);
  // Region types are printed as decimals after the outer subquery; with none given, every type
  // passes.
  if (!filter.regionTypes.empty()) {
    select += " WHERE region_type IN (" + joinDecimals(filter.regionTypes, ", ") + ")";
  }
  // The prefix is empty for a single statement. For split statements it is the form's insertHead,
  // which turns the SELECT into INSERT ... SELECT.
  return SubQuery(prefix + select, std::move(parameters));
}

TransactionQueries _regionListQueries(RegionListForm const& form,
                                      std::vector<RegisteredImage> const& images,
                                      RegionFilter const& filter) {
  // Up to kMaxListParameters photos fit in one statement whose rows are returned directly. Each
  // statement numbers its parameters from its own zero.
  if (images.size() <= kMaxListParameters) {
    return TransactionQueries{_regionListStatement(form, /*prefix=*/"", images, filter)};
  }
  // The drop comes first, so rows left in the work table by an earlier call are never returned.
  // Order: drop, create, one insert per subset, and the final select.
  std::vector<SubQuery> statements{SubQuery(form.drop, {}), SubQuery(form.create, {})};
  for (RegisteredImageRefs const& subset : _createSubsets(images, kMaxListParameters)) {
    statements.push_back(_regionListStatement(form, form.insertHead, subset, filter));
  }
  statements.emplace_back(form.finalSelect, QueryParameters{});
  return TransactionQueries(std::move(statements));
}

}  // namespace

// Counts the rows of region_relations, one per photo, region and segmenter relation, not distinct
// regions. DISTINCT over the single aggregate row changes nothing.
TransactionQueries QueryComposer::composeQuery(GetRegionCountOperation const&) const {
  return _single("SELECT DISTINCT COUNT (ALL) FROM region_relations;");
}

// Ids are printed as decimals into the text, not bound.
TransactionQueries QueryComposer::composeQuery(GetRegionsByIdsOperation const& operation) const {
  return _single("SELECT id, region_data, region_type FROM regions WHERE id IN (" +
                 joinDecimals(operation.regionIds(), ", ") + ")");
}

// The segmenter's region ids on one photo (a file URI wins over a custom id),
// or, for no photo, the distinct ids over every photo.
TransactionQueries QueryComposer::composeQuery(GetRegionIdsOperation const& operation) const {
  // Every branch below restricts relations to this segmenter's plug-in ids.
  std::string const segmenter =
      "(region_relations.plugin_id IN (" + _segmenterIdSelect(operation.segmenterType()) + "))";
  std::string const head = "SELECT region_relations.region_id FROM region_relations, images WHERE ";
  std::string const join = " AND (images.id = region_relations.image_id) AND " + segmenter + ";";
  // The file URI is the only bound value, as ?1. A custom id is printed through customIdText
  // instead.
  if (operation.hasFileUri()) {
    return TransactionQueries{_createQuery(head + "(images.file_uri = ?1)" + join,
                                           _createQueryParameter(operation.fileUri()))};
  }
  if (operation.hasCustomId()) {
    return _single(head + "(images.custom_id = " + customIdText(operation.customId()) + ")" + join);
  }
  // DISTINCT is needed because without the photo join one region related to several photos would
  // appear once per photo.
  return _single("SELECT DISTINCT region_relations.region_id FROM region_relations WHERE " +
                 segmenter + ";");
}

// Lists every photo's file URI with each region this segmenter relates to it, with no photo
// filter. A region shared by photos appears once per photo.
TransactionQueries QueryComposer::composeQuery(GetImageRegionIdsOperation const& operation) const {
  return _single(
      " SELECT images.file_uri, rr.region_id FROM ( SELECT * from regions JOIN region_relations "
      "ON region_relations.region_id = regions.id WHERE region_relations.plugin_id IN (" +
      _segmenterIdSelect(operation.segmenterType()) +
      ") ) as rr JOIN images ON images.id = rr.image_id");
}

// Each pair names one region of one photo; a photo named by file URI is bound
// once per pair, and its region condition refers to that same placeholder.
// No pair: no row.
TransactionQueries QueryComposer::composeQuery(
    GetImageRegionInfosOperation const& operation) const {
  // parameters and index are shared by every pair. After addToRegisteredImageLists binds a file
  // URI, index names the placeholder just bound.
  QueryParameters parameters;
  int index = 0;
  std::string customIds;
  std::string fileUris;
  std::string regionCondition;
  for (auto const& [image, regionId] : operation.registeredImageRegions()) {
    addToRegisteredImageLists(image, customIds, fileUris, parameters, index);
    if (!regionCondition.empty()) regionCondition += " OR ";
    if (image.hasCustomId()) {
      regionCondition += "(custom_id = " + customIdText(image.customId()) +
                         " AND region_id = " + std::to_string(regionId) + ")";
    } else {
      regionCondition += "(file_uri = ?" + std::to_string(index) +
                         " AND region_id = " + std::to_string(regionId) + ")";
    }
  }
  // The photo lists narrow images before the join, and regionCondition then keeps only the exact
  // photo and region pairs.
  std::string imageCondition;
  if (!customIds.empty()) imageCondition = "custom_id IN (" + customIds + ")";
  if (!fileUris.empty()) {
    if (!imageCondition.empty()) imageCondition += " OR ";
    imageCondition += "file_uri IN (" + fileUris + ")";
  }
  // Both conditions become the literal 0, so the statement stays well formed when both lists are
  // empty.
  if (imageCondition.empty()) imageCondition = regionCondition = "0";
  return _single(
      " SELECT filtered_images.file_uri, filtered_images.custom_id, region_relations.region_id, "
      "plugins.plugin_name FROM (SELECT id, file_uri, custom_id FROM images WHERE " +
          imageCondition +
          " ) as filtered_images JOIN region_relations ON region_relations.image_id = "
          "filtered_images.id JOIN plugins ON plugins.id = region_relations.plugin_id WHERE " +
          regionCondition,
      std::move(parameters));
}

// The photo's removed regions of one segmenter, or of every segmenter for an
// empty name.
TransactionQueries QueryComposer::composeQuery(
    GetRegionsDetachmentsOperation const& operation) const {
  // The photo is found through a subquery whose bound values go into parameters.
  QueryParameters parameters;
  int index = 0;
  std::string sql =
      "SELECT rd.image_id, rd.region_data, rd.region_type, p.plugin_name FROM "
      "regions_detachments AS rd JOIN plugins p ON rd.plugin_id = p.id WHERE rd.image_id = (" +
      createQuerySelectImageId(operation.registeredImage(), parameters, index) + ")";
  // A non-empty segmenter name is written into the text through _segmenterIdSelect.
  if (!operation.segmenterType().empty()) {
    sql += " AND rd.plugin_id = (" + _segmenterIdSelect(operation.segmenterType()) + ")";
  }
  return _single(sql + ";", std::move(parameters));
}

// Shares all composing with GetRegionsIdsOperation below; only the form differs.
TransactionQueries QueryComposer::composeQuery(GetRegionsOperation const& operation) const {
  return _regionListQueries(
      kRegions, operation.registeredImages(),
      {operation.annotations(), operation.segmenterTypes(), operation.regionTypes()});
}

TransactionQueries QueryComposer::composeQuery(GetRegionsIdsOperation const& operation) const {
  return _regionListQueries(
      kRegionIds, operation.registeredImages(),
      {operation.annotations(), operation.segmenterTypes(), operation.regionTypes()});
}

}  // namespace qor::tessiv::engine::database::sqlite
