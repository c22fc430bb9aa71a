// Reads of photos that take at most one list of ids or names: existence,
// analysis status, plug-ins, counts and random samples, error photos, photos
// without tags or with a single region, and image data.

#include <string>

#include "ClauseBuilders.hpp"
#include "ComposerRefusals.hpp"
#include "operations/InvalidArgument.hpp"
#include "qor/tessiv/engine/database/operations/CheckHasImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/CheckImageExistenceOperation.hpp"
#include "qor/tessiv/engine/database/operations/CheckTableExistenceOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetErrorImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUriOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUrisByIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageCountOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageDataOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesAnalysisStatusOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesPluginsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesWithSpecialStatusOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

// Wraps one statement and its parameters as a transaction of one statement; the parameters default
// to none, for statements whose values are already written into the SQL text.
TransactionQueries _single(std::string statement, QueryParameters parameters = {}) {
  return TransactionQueries{SubQuery{std::move(statement), std::move(parameters)}};
}

}  // namespace

// Gives a single count row: 0 when no photo matches. A file URI takes precedence over a custom id;
// with neither, the operation is refused.
TransactionQueries QueryComposer::composeQuery(
    CheckImageExistenceOperation const& operation) const {
  // The URI is bound as ?1, so a photo named by both a URI and a custom id is looked up by URI
  // alone.
  if (!operation.fileUri().empty()) {
    return TransactionQueries{_createQuery("SELECT COUNT (file_uri) FROM images WHERE file_uri=?1;",
                                           _createQueryParameter(operation.fileUri()))};
  }
  // The custom id is written into the text through customIdText rather than bound.
  if (operation.hasCustomId()) {
    return _single("SELECT COUNT (custom_id) FROM images WHERE custom_id=" +
                   customIdText(operation.customId()) + ";");
  }
  throwInvalidArgument(texts::kExistenceWithoutName);
}

// The name is bound, so any table name can be asked for.
TransactionQueries QueryComposer::composeQuery(
    CheckTableExistenceOperation const& operation) const {
  return TransactionQueries{
      _createQuery("SELECT name FROM sqlite_master WHERE type='table' AND name=?1;",
                   _createQueryParameter(operation.tableName()))};
}

// The file URI takes precedence over the custom id, as in the existence check. Only the filter
// changes; the three columns stay the same.
TransactionQueries QueryComposer::composeQuery(
    GetImagesAnalysisStatusOperation const& operation) const {
  std::string const select = "SELECT file_uri, custom_id, analysis_status FROM images";
  if (operation.hasFileUri()) {
    return TransactionQueries{
        _createQuery(select + " WHERE file_uri =?1;", _createQueryParameter(operation.fileUri()))};
  }
  if (operation.hasCustomId()) {
    return _single(select + " WHERE custom_id = " + customIdText(operation.customId()) + ";");
  }
  // With no name given, the status of every photo is read.
  return _single(select + ";");
}

// One row per (photo, plug-in) relation; no photos: every photo, no names:
// every plug-in.
TransactionQueries QueryComposer::composeQuery(GetImagesPluginsOperation const& operation) const {
  // The parameters and the running placeholder index are filled by createQuerySelectImageIds when
  // photos are listed; with no photos they stay empty.
  QueryParameters parameters;
  int index = 0;
  std::string sql =
      " SELECT image_id, file_uri, custom_id, plugin_name, major_version, minor_version FROM "
      "images JOIN images_plugins_relations ON images.id = images_plugins_relations.image_id ";
  // The photo filter is appended to the ON condition of the first join, which ends in a space. It
  // must come before the second JOIN is added, or it would land on the plugins join.
  if (!operation.registeredImages().empty()) {
    sql += "AND images.id IN (" +
           createQuerySelectImageIds(operation.registeredImages(), parameters, index) + ")";
  }
  sql += " JOIN plugins ON plugins.id = images_plugins_relations.plugin_id";
  // The plug-in names go into the text through quotedIdentifierList, not as bound values. As part
  // of an inner join's ON condition, they drop every relation to another plug-in.
  if (!operation.pluginTypes().empty()) {
    sql += " AND plugins.plugin_name IN ( " + quotedIdentifierList(operation.pluginTypes()) + ")";
  }
  return _single(sql + ";", std::move(parameters));
}

// The id is written as a decimal. An unknown id yields no row.
TransactionQueries QueryComposer::composeQuery(GetFileUriOperation const& operation) const {
  return _single(
      "SELECT images.file_uri FROM images WHERE id = " + std::to_string(operation.imageId()) + ";");
}

// Yields one row with the number of non-null file_uri values; DISTINCT acts on that single result
// row.
TransactionQueries QueryComposer::composeQuery(GetImageCountOperation const&) const {
  return _single("SELECT DISTINCT COUNT (file_uri) FROM images;");
}

// A count, or a random sample of at most quantity() photos (0: all) shaped
// like retrieval rows. The sample is drawn from the photos that pass the
// custom-id restriction (and, with thumbnails, that have one), so it is short
// only when fewer such photos exist.
TransactionQueries QueryComposer::composeQuery(GetImagesOperation const& operation) const {
  // The restriction is built once and shared by the count and both row forms.
  std::string restriction;
  if (!operation.restrictionCustomIds().empty()) {
    restriction = " WHERE images.custom_id IN (" +
                  joinCustomIds(operation.restrictionCustomIds(), ", ") + ")";
  }
  std::string limit;
  // Quantity 0 adds nothing, so every matching photo comes back in table order. For example,
  // quantity 5 gives " ORDER BY RANDOM() LIMIT 5".
  if (operation.quantity() != 0) {
    limit = " ORDER BY RANDOM() LIMIT " + std::to_string(operation.quantity());
  }
  // A count ignores quantity and thumbnails, so it also counts photos that have no thumbnail.
  if (operation.getCountOnly()) return _single("SELECT count(*) FROM images" + restriction + ";");
  // The inner join leaves out photos without a thumbnail row. The constant distance 0 gives these
  // rows the same columns as retrieval results.
  if (operation.withThumbnails()) {
    return _single(
        "SELECT images.id AS image_id, 0 AS distance, file_uri, images.custom_id, "
        "thumbnail_data FROM images INNER JOIN thumbnails ON images.id = thumbnails.image_id" +
        restriction + limit + ";");
  }
  return _single("SELECT id as image_id, 0 AS distance, file_uri, images.custom_id FROM images" +
                 restriction + limit + ";");
}

TransactionQueries QueryComposer::composeQuery(GetErrorImagesOperation const& operation) const {
  std::string sql = "SELECT file_uri, custom_id, error_code FROM error_images";
  // The error code is cast to unsigned and written as a decimal; without a code, every error photo
  // is read.
  if (operation.hasErrorCode()) {
    sql += " WHERE error_code = " + std::to_string(static_cast<unsigned>(operation.errorCode()));
  }
  return _single(sql + ";");
}

// At most one row comes back; an empty result means no photo, or no analysed photo, meaning one
// whose analysis_status is non-zero.
TransactionQueries QueryComposer::composeQuery(CheckHasImagesOperation const& operation) const {
  return _single(operation.analyzedOnly()
                     ? "SELECT 1 FROM images WHERE analysis_status != 0 LIMIT 1;"
                     : "SELECT 1 FROM images LIMIT 1;");
}

TransactionQueries QueryComposer::composeQuery(
    GetImagesWithSpecialStatusOperation const& operation) const {
  // The source is either the images table or a derived table cut to the listed custom ids. Both
  // expose file_uri, id and custom_id, so each status statement works on either.
  std::string source = "images";
  if (!operation.restrictionCustomIds().empty()) {
    source = "(SELECT file_uri, id, custom_id FROM images WHERE custom_id IN (" +
             joinCustomIds(operation.restrictionCustomIds(), ", ") + "))";
  }
  switch (operation.imagesSpecialStatus()) {
    // The LEFT JOIN keeps photos with no region, which count 0. HAVING then keeps exactly one: a
    // photo with two region rows counts 2 and is dropped.
    case ImagesSpecialStatus::SINGLE_REGION:
      return _single(" SELECT file_uri, id, custom_id FROM " + source +
                     " as filtered_images LEFT JOIN region_relations ON filtered_images.id = "
                     "region_relations.image_id GROUP BY filtered_images.id HAVING "
                     "count(region_relations.region_id) == 1; ");
    // Keeps photos with no row at all in annotation_relations, whatever plug-in or region.
    case ImagesSpecialStatus::NOT_ANNOTATED:
      return _single(" SELECT file_uri, id, custom_id FROM " + source +
                     " WHERE id NOT IN (SELECT image_id from annotation_relations); ");
  }
  // Reached only for a status value outside both cases.
  throwInvalidArgument(texts::kUnknownSpecialStatus);
}

TransactionQueries QueryComposer::composeQuery(GetFileUrisByIdsOperation const& operation) const {
  // The key column comes first in each row, so the caller can pair each URI with the id it asked
  // for. Custom ids are written as custom-id text; numeric ids as decimals.
  if (operation.useCustomIds()) {
    return _single("SELECT custom_id, file_uri FROM images WHERE custom_id IN (" +
                   joinCustomIds(operation.ids(), ", ") + ");");
  }
  return _single("SELECT id, file_uri FROM images WHERE id IN (" +
                 joinDecimals(operation.ids(), ", ") + ");");
}

// By image ids when any are given, else by bound file URIs.
TransactionQueries QueryComposer::composeQuery(GetImageDataOperation const& operation) const {
  // These parameters are filled only on the file-URI path.
  QueryParameters parameters;
  int index = 0;
  std::string const customIdColumn = operation.withCustomIds() ? ", custom_id" : "";
  std::string keyColumn = "id";
  std::string list;
  // Image ids win. When any are given, file URIs are ignored and the ids go into the text;
  // otherwise each URI gets its own placeholder from bindParameter, separated by commas.
  if (!operation.imageIds().empty()) {
    list = joinDecimals(operation.imageIds(), ", ");
  } else {
    keyColumn = "file_uri";
    for (std::string const& fileUri : operation.fileUris()) {
      if (!list.empty()) list += ", ";
      list += bindParameter(_createQueryParameter(fileUri), parameters, index);
    }
  }
  // The inner statement has no closing semicolon because, with thumbnails, it is nested as a
  // derived table. Without thumbnails, it is returned as it stands.
  std::string const inner = " SELECT id as image_id, file_uri" + customIdColumn +
                            " FROM images WHERE " + keyColumn + " IN (" + list + ")";
  if (!operation.withThumbnails()) return _single(inner, std::move(parameters));
  // The join keeps only photos that have a thumbnail row, and it reuses the parameters bound for
  // the inner list.
  return _single(" SELECT filtered_images.image_id, file_uri" + customIdColumn +
                     ", thumbnail_data FROM (" + inner +
                     ") as filtered_images JOIN thumbnails ON filtered_images.image_id = "
                     "thumbnails.image_id",
                 std::move(parameters));
}

}  // namespace qor::tessiv::engine::database::sqlite
