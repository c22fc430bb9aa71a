// Reads of photos named by long lists of file URIs, by folder, and their
// thumbnails. A URI list of more than 999 entries is cut into statements of
// at most 999 placeholders that fill a connection-local table, which the last
// statement reads.

#include <string>
#include <vector>

#include "ClauseBuilders.hpp"
#include "ComposerRefusals.hpp"
#include "FolderMatch.hpp"
#include "operations/InvalidArgument.hpp"
#include "qor/tessiv/engine/database/operations/GetIdsByFileUrisOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImageIdsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesInDirectoryOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetThumbnailsOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

// The texts of one URI-list read. The work table has no key, so rows with
// equal ids all stay.
struct UriListForm {
  char const* selectHead;
  char const* separator;
  char const* tail;
  char const* drop;
  char const* create;
  char const* insertHead;
  char const* finalSelect;
};

// clang-format off
constexpr UriListForm kImageIds{
    "SELECT file_uri, id, custom_id FROM images WHERE images.file_uri IN (", ",", ")",
    "DROP TABLE IF EXISTS temp_table_get_images_ids",
    "CREATE TEMP TABLE temp_table_get_images_ids (file_uri TEXT, id integer PRIMARY_KEY, custom_id integer);",
    "INSERT OR REPLACE INTO temp_table_get_images_ids (file_uri, id, custom_id) ",
    "SELECT file_uri, id, custom_id FROM temp_table_get_images_ids;"};
constexpr UriListForm kCustomIdsByUris{
    "SELECT file_uri, custom_id FROM images WHERE file_uri IN (", ", ", ");",
    "DROP TABLE IF EXISTS temp_table_get_ids_by_file_uris",
    "CREATE TEMP TABLE temp_table_get_ids_by_file_uris (file_uri TEXT, custom_id integer PRIMARY_KEY);",
    "INSERT OR REPLACE INTO temp_table_get_ids_by_file_uris (file_uri, custom_id) ",
    "SELECT file_uri, custom_id FROM temp_table_get_ids_by_file_uris;"};
constexpr UriListForm kImageIdsByUris{
    "SELECT file_uri, id FROM images WHERE file_uri IN (", ", ", ");",
    "DROP TABLE IF EXISTS temp_table_get_ids_by_file_uris",
    "CREATE TEMP TABLE temp_table_get_ids_by_file_uris (file_uri TEXT, id integer PRIMARY_KEY);",
    "INSERT OR REPLACE INTO temp_table_get_ids_by_file_uris (file_uri, id) ",
    "SELECT file_uri, id FROM temp_table_get_ids_by_file_uris;"};
// clang-format on

template <class Uris>
SubQuery _listStatement(UriListForm const& form, std::string const& prefix, Uris const& uris) {
  QueryParameters parameters;
  int index = 0;
  std::string list;
  for (std::string const& uri : uris) {
    if (!list.empty()) list += form.separator;
    list += bindParameter(_createQueryParameter(uri), parameters, index);
  }
  return SubQuery(prefix + form.selectHead + list + form.tail, std::move(parameters));
}

TransactionQueries _uriListQueries(UriListForm const& form, std::vector<std::string> const& uris) {
  if (uris.size() <= kMaxListParameters) {
    return TransactionQueries{_listStatement(form, /*prefix=*/"", uris)};
  }
  std::vector<SubQuery> statements{SubQuery(form.drop, {}), SubQuery(form.create, {})};
  for (auto const& subset : _createSubsets(uris, kMaxListParameters)) {
    std::vector<std::string> chunk(subset.begin(), subset.end());
    statements.push_back(_listStatement(form, form.insertHead, chunk));
  }
  statements.emplace_back(form.finalSelect, QueryParameters{});
  return TransactionQueries(std::move(statements));
}

}  // namespace

// By file URIs, or, when none are given, by custom ids written into the text.
TransactionQueries QueryComposer::composeQuery(GetImageIdsOperation const& operation) const {
  if (!operation.fileUris().empty()) return _uriListQueries(kImageIds, operation.fileUris());
  return TransactionQueries{
      SubQuery("SELECT file_uri, id, custom_id FROM images WHERE images.custom_id IN (" +
                   joinCustomIds(operation.customIds(), ",") + ")",
               {})};
}

TransactionQueries QueryComposer::composeQuery(GetIdsByFileUrisOperation const& operation) const {
  return _uriListQueries(operation.useCustomIds() ? kCustomIdsByUris : kImageIdsByUris,
                         operation.fileUris());
}

// The photos directly inside the folder, or, recursively, also in its
// sub-folders.
TransactionQueries QueryComposer::composeQuery(
    GetImagesInDirectoryOperation const& operation) const {
  return TransactionQueries{_createQuery(
      "SELECT file_uri FROM images WHERE " + folderCondition("?1", operation.isRecursive()) + ";",
      _createQueryParameter(folderPrefix(operation.directory())))};
}

// Photos with a file URI are asked for by it, the others by custom id; a
// photo without a thumbnail yields no row, and so does an empty list.
TransactionQueries QueryComposer::composeQuery(GetThumbnailsOperation const& operation) const {
  auto const& images = operation.registeredImages();
  if (images.size() > kMaxListParameters) throwInvalidArgument(texts::kThumbnailsLimit);
  QueryParameters parameters;
  int index = 0;
  std::string uris;
  std::string customIds;
  bool anyIdImage = false;
  for (RegisteredImage const& image : images) {
    if (!image.hasFileUri() && !image.hasCustomId()) {
      throwInvalidArgument(texts::kThumbnailsWithoutName);
    }
    if (image.hasFileUri()) {
      if (!uris.empty()) uris += ", ";
      uris += bindParameter(_createQueryParameter(image.fileUri()), parameters, index);
    } else {
      anyIdImage = true;
    }
    if (image.hasCustomId()) {
      if (!customIds.empty()) customIds += ", ";
      customIds += customIdText(image.customId());
    }
  }
  std::string conditions;
  if (!uris.empty()) conditions = "file_uri IN (" + uris + ")";
  if (anyIdImage) {
    if (!conditions.empty()) conditions += " OR ";
    conditions += "custom_id IN (" + customIds + ")";
  }
  if (conditions.empty()) conditions = "0";
  return TransactionQueries{
      SubQuery("SELECT file_uri, thumbnail_data FROM (SELECT id, file_uri FROM images WHERE " +
                   conditions + ") AS s INNER JOIN thumbnails ON thumbnails.image_id = s.id;",
               std::move(parameters))};
}

}  // namespace qor::tessiv::engine::database::sqlite
