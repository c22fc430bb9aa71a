// Reads of annotations: counts, the annotations known per tagger, the tag
// lists of photos and the tags with tagger and confidence per photo region.
// Tag lists come back as JSON arrays (json_group_array), so a tag may hold
// any character, the former ';' separator included.

#include <string>

#include "ClauseBuilders.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsByCustomIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsImagesCount.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetAnnotationsWithConfidencesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetKnownAnnotationsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetRegionAnnotationsWithConfidencesOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

SubQuery _plain(std::string sql) { return SubQuery(std::move(sql), {}); }

// The relations of the listed taggers only; none when the list is empty.
std::string _taggerClause(std::vector<std::string> const& taggers) {
  if (taggers.empty()) return {};
  return " AND annotation_relations.plugin_id IN (SELECT id FROM plugins WHERE plugin_name IN ( " +
         quotedIdentifierList(taggers) + " ))";
}

// The tags of the selected photos (and regions) with photo, tagger and
// confidence, ordered by photo (and region).
std::string _withConfidences(std::string const& relationsCondition, std::string const& order) {
  return " SELECT DISTINCT image_id, file_uri, custom_id, region_id, annotation, plugin_name as "
         "tagger, confidence FROM ( SELECT * FROM annotation_relations WHERE " +
         relationsCondition +
         " ) as filtered_annotation_relations JOIN images ON "
         "filtered_annotation_relations.image_id = images.id JOIN plugins ON "
         "filtered_annotation_relations.plugin_id = plugins.id JOIN annotations ON "
         "filtered_annotation_relations.annotation_id = annotations.id ORDER BY " +
         order + ";";
}

constexpr char const* kSelectedImagesTable = "temp_annotation_read_images";

}  // namespace

TransactionQueries QueryComposer::composeQuery(GetAnnotationsImagesCount const&) const {
  return TransactionQueries{_plain("SELECT annotation, images_count from annotations;")};
}

// One row per (annotation, tagger version) relation, with the annotation's
// photo count or -1.
TransactionQueries QueryComposer::composeQuery(
    GetKnownAnnotationsOperation const& operation) const {
  std::string const source =
      operation.tagger().empty()
          ? std::string("plugins as plugins_")
          : "(SELECT id, plugin_name FROM plugins WHERE plugins.plugin_name = '" +
                checkedIdentifier(operation.tagger()) + "') as plugins_";
  return TransactionQueries{
      _plain(std::string(" SELECT annotation, plugin_name, ") +
             (operation.doGetCount() ? "images_count" : "-1") + " FROM " + source +
             " JOIN annotations_plugins_relations ON annotations_plugins_relations.plugin_id = "
             "plugins_.id JOIN annotations ON annotations_plugins_relations.annotation_id = "
             "annotations.id; ")};
}

// Per photo, its distinct (region, annotation) pairs' texts as a JSON array.
TransactionQueries QueryComposer::composeQuery(GetAnnotationsOperation const& operation) const {
  return TransactionQueries{_plain(
      "SELECT image_id, region_id, json_group_array(annotation) AS annotations FROM (SELECT "
      "DISTINCT image_id, region_id, annotation FROM annotation_relations, annotations WHERE "
      "(annotation_id = id) AND (image_id IN(" +
      joinDecimals(operation.ids(), ",") + "))) GROUP BY image_id;")};
}

// Per custom id, its distinct annotation texts (of the listed taggers) as a
// JSON array.
TransactionQueries QueryComposer::composeQuery(
    GetAnnotationsByCustomIdsOperation const& operation) const {
  std::string const taggers =
      operation.taggerTypes().empty()
          ? std::string()
          : " AND (annotation_relations.plugin_id IN (SELECT id FROM plugins WHERE plugin_name "
            "IN (" +
                quotedIdentifierList(operation.taggerTypes()) + ")))";
  return TransactionQueries{_plain(
      " SELECT custom_id, json_group_array(annotation) AS annotations FROM ( SELECT DISTINCT "
      "custom_id, annotation FROM annotation_relations JOIN annotations ON "
      "annotation_relations.annotation_id = annotations.id JOIN images ON images.id = image_id "
      "WHERE (custom_id IN ( " +
      joinCustomIds(operation.customIds(), ",") + " ))" + taggers + " ) GROUP BY custom_id; ")};
}

// Photos come by image id, else by registered image (more than one statement
// takes are gathered in a temporary table, group by group).
TransactionQueries QueryComposer::composeQuery(
    GetAnnotationsWithConfidencesOperation const& operation) const {
  std::string const taggers = _taggerClause(operation.taggerTypes());
  auto const& images = operation.registeredImages();
  if (!operation.imageIds().empty() || images.size() <= kMaxListParameters) {
    QueryParameters parameters;
    int index = 0;
    std::string const photos =
        !operation.imageIds().empty() ? createImageIdsString(operation.imageIds())
        : images.empty()              ? std::string()
                                      : createQuerySelectImageIds(images, parameters, index);
    return TransactionQueries{
        SubQuery(_withConfidences("image_id IN ( " + photos + " )" + taggers, "image_id"),
                 std::move(parameters))};
  }
  TransactionQueries queries;
  queries.queries.push_back(
      _plain(std::string("DROP TABLE IF EXISTS temp.") + kSelectedImagesTable));
  queries.queries.push_back(
      _plain(std::string("CREATE TEMP TABLE ") + kSelectedImagesTable + " (id INTEGER)"));
  for (auto const& subset : _createSubsets(images, kMaxListParameters)) {
    QueryParameters parameters;
    int index = 0;
    queries.queries.emplace_back(std::string("INSERT INTO ") + kSelectedImagesTable + " (id) " +
                                     createQuerySelectImageIds(subset, parameters, index),
                                 std::move(parameters));
  }
  queries.queries.push_back(_plain(_withConfidences(
      std::string("image_id IN ( SELECT id FROM ") + kSelectedImagesTable + " )" + taggers,
      "image_id")));
  return queries;
}

TransactionQueries QueryComposer::composeQuery(
    GetRegionAnnotationsWithConfidencesOperation const& operation) const {
  QueryParameters parameters;
  int index = 0;
  std::string const photo =
      createQuerySelectImageId(operation.registeredImage(), parameters, index);
  std::string sql = _withConfidences("image_id IN ( " + photo + " ) AND region_id IN ( " +
                                         joinDecimals(operation.regionIds(), ", ") + " )" +
                                         _taggerClause(operation.taggerTypes()),
                                     "image_id, region_id");
  return TransactionQueries{SubQuery(std::move(sql), std::move(parameters))};
}

}  // namespace qor::tessiv::engine::database::sqlite
