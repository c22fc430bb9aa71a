// Reads of stored descriptors and codes: of one photo, of many photos (file
// URI lists split at the placeholder limit), all codes of a mapper, whether
// any descriptor exists, and the code repair work list.

#include <string>

#include "ClauseBuilders.hpp"
#include "qor/tessiv/engine/database/operations/CheckHasDescriptorsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetBitcodeOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetBitcodesOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDescriptorOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetDescriptorsOperation.hpp"
#include "qor/tessiv/engine/database/operations/GetImagesForBitcodeRepairOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

SubQuery _plain(std::string sql) { return SubQuery(std::move(sql), {}); }

// Reads of many descriptors or codes take their blobs without a string each.
TransactionQueries _blobsApart(TransactionQueries queries) {
  queries.setBlobsApart(true);
  return queries;
}

// text + the photos of the file URIs, bound ?1 to ?k.
SubQuery _byFileUris(std::string const& text,
                     std::vector<std::reference_wrapper<std::string const>> const& fileUris) {
  QueryParameters parameters;
  int index = 0;
  std::string list;
  for (std::string const& uri : fileUris) {
    if (!list.empty()) list += ",";
    list += bindParameter(_createQueryParameter(uri), parameters, index);
  }
  return SubQuery(
      text + "image_id IN (SELECT id FROM images WHERE images.file_uri IN (" + list + "))",
      std::move(parameters));
}

}  // namespace

// The descriptors of one photo (by custom id, image id or file URI), of the
// listed regions or of all its regions.
TransactionQueries QueryComposer::composeQuery(GetDescriptorOperation const& operation) const {
  std::string sql =
      "SELECT region_id, feature_data FROM " + descriptorTableOf(operation.featureName()) + " ";
  sql += operation.regionIds().empty()
             ? " WHERE "
             : " WHERE region_id IN (" + joinDecimals(operation.regionIds(), ", ") + ") AND ";
  if (operation.hasCustomId()) {
    return TransactionQueries{_plain(sql + "image_id=(SELECT id FROM images WHERE custom_id=" +
                                     customIdText(operation.id()) + ");")};
  }
  if (operation.hasImageId()) {
    return TransactionQueries{_plain(sql + "image_id=" + std::to_string(operation.id()) + ";")};
  }
  return TransactionQueries{
      _createQuery(sql + "image_id=(SELECT id FROM images WHERE file_uri=?1);",
                   _createQueryParameter(operation.fileUri()))};
}

// The descriptors of many photos; more file URIs than one statement takes are
// gathered in a temporary table, group by group.
TransactionQueries QueryComposer::composeQuery(GetDescriptorsOperation const& operation) const {
  std::string const base = "SELECT file_uri, custom_id, feature_data FROM images JOIN " +
                           descriptorTableOf(operation.featureName()) +
                           " AS dt ON images.id=dt.image_id WHERE ";
  if (!operation.customIds().empty()) {
    return _blobsApart(TransactionQueries{
        _plain(base + "image_id IN (SELECT id FROM images WHERE images.custom_id IN (" +
               joinCustomIds(operation.customIds(), ",") + "))")});
  }
  auto const groups = _createSubsets(operation.fileUris(), kMaxListParameters);
  if (groups.size() <= 1) {
    return _blobsApart(TransactionQueries{
        _byFileUris(base, groups.empty() ? decltype(groups)::value_type{} : groups.front())});
  }
  TransactionQueries queries;
  queries.setBlobsApart(true);
  queries.queries.push_back(_plain("DROP TABLE IF EXISTS temp.temp_table_get_images_ids"));
  queries.queries.push_back(
      _plain("CREATE TEMP TABLE temp_table_get_images_ids (file_uri TEXT, custom_id integer "
             "PRIMARY_KEY, feature_data BLOB);"));
  for (auto const& group : groups) {
    queries.queries.push_back(_byFileUris(
        "INSERT OR REPLACE INTO temp_table_get_images_ids (file_uri, custom_id, feature_data) " +
            base,
        group));
  }
  queries.queries.push_back(
      _plain("SELECT file_uri, custom_id, feature_data FROM temp_table_get_images_ids;"));
  return queries;
}

TransactionQueries QueryComposer::composeQuery(GetBitcodeOperation const& operation) const {
  return TransactionQueries{
      _createQuery("SELECT bitcode_data FROM " + bitcodeTableOf(operation.bitcodeMapperName()) +
                       " WHERE region_id = " + std::to_string(operation.regionId()) +
                       " AND image_id=(SELECT id FROM images WHERE file_uri=?1);",
                   _createQueryParameter(operation.fileUri()))};
}

// Every code of the mapper (of the listed photos), cut to the number of bits
// when one is given, optionally sorted as blobs.
TransactionQueries QueryComposer::composeQuery(GetBitcodesOperation const& operation) const {
  std::string const code =
      operation.truncateBitcodes()
          ? "truncateBitcode(bitcode_data, " + std::to_string(operation.numberOfBitsToUse()) + ")"
          : std::string("bitcode_data");
  std::string sql = "SELECT file_uri, custom_id, " + code + " as sb FROM images JOIN " +
                    bitcodeTableOf(operation.bitcodeMapperName()) +
                    " AS mh ON images.id=mh.image_id";
  if (!operation.searchImages().empty()) {
    sql += " WHERE custom_id IN (" + joinCustomIds(operation.searchImages(), ", ") + ")";
  }
  if (operation.sortBitcodes()) sql += " ORDER BY sb";
  return _blobsApart(TransactionQueries{_plain(sql + ";")});
}

// One row when any of the tables holds a descriptor; none for no table.
TransactionQueries QueryComposer::composeQuery(
    CheckHasDescriptorsOperation const& operation) const {
  std::string sql = "SELECT 1 WHERE";
  bool first = true;
  for (std::string const& feature : operation.featureTypes()) {
    sql += first ? "" : " OR";
    sql += " EXISTS(SELECT * FROM " + descriptorTableOf(feature) + " LIMIT 1)";
    first = false;
  }
  if (first) sql += " 0";
  return TransactionQueries{_plain(sql + ";")};
}

TransactionQueries QueryComposer::composeQuery(GetImagesForBitcodeRepairOperation const&) const {
  return TransactionQueries{
      _plain("SELECT images.id, images.file_uri, custom_id, plugin_name, major_version, "
             "minor_version FROM plugins JOIN database_update_bitcodes ON plugins.id = plugin_id "
             "JOIN images ON images.id = database_update_bitcodes.image_id;")};
}

}  // namespace qor::tessiv::engine::database::sqlite
