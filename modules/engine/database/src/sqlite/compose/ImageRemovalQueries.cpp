// Removing photos by name or by folder, moving the file URIs of one photo
// or of a folder, and bringing stored file URIs to their canonical spelling.
// Folders match as exact, case-sensitive prefixes (FolderMatch.hpp), and a
// move rewrites only the leading folder part of a URI. Every URI is bound;
// lists beyond one statement's placeholders are cut.

#include <string>
#include <vector>

#include "ClauseBuilders.hpp"
#include "ComposerRefusals.hpp"
#include "FolderMatch.hpp"
#include "operations/InvalidArgument.hpp"
#include "qor/tessiv/engine/database/operations/GetFileUriSpellingsOperation.hpp"
#include "qor/tessiv/engine/database/operations/OperationTexts.hpp"
#include "qor/tessiv/engine/database/operations/RemoveImageDirectoryOperation.hpp"
#include "qor/tessiv/engine/database/operations/RemoveImageOperation.hpp"
#include "qor/tessiv/engine/database/operations/RespellFileUrisOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateFileUriOperation.hpp"
#include "qor/tessiv/engine/database/operations/UpdateFileUrisOperation.hpp"
#include "qor/tessiv/engine/database/sqlite/QueryComposer.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;

namespace {

// The rows tied to a photo that no foreign key removes with it, then the
// photo (whose cascades take the rest).
TransactionQueries _removePhotos(std::string const& condition, QueryParameters const& parameters) {
  std::string const photos = " WHERE image_id IN (SELECT id FROM images " + condition + ");";
  return TransactionQueries{
      SubQuery("DELETE FROM regions_detachments" + photos, parameters),
      SubQuery("DELETE FROM images_annotations_detachments" + photos, parameters),
      SubQuery("DELETE FROM images_annotations_attachments" + photos, parameters),
      SubQuery("DELETE FROM images " + condition + ";", parameters)};
}

// Every canonical file URI begins with "file:///" (the scheme in lower case,
// no host): the stored URIs outside that range of the file_uri index are the
// only ones that may be spelt otherwise, and reading just them keeps a
// library stored in the canonical spelling from being read whole.
constexpr char const* kOutsideCanonicalRange = "(file_uri < 'file:///' OR file_uri >= 'file://0')";

std::string _spelledOtherwise() {
  return std::string(kOutsideCanonicalRange) + " AND canonicalFileUri(file_uri) != file_uri";
}

// Whether the user added, confirmed or removed tags or face regions of the
// photo in the row of "images".
constexpr char const* kEditedByTheUser =
    "(EXISTS (SELECT 1 FROM images_annotations_attachments WHERE image_id = images.id) OR "
    "EXISTS (SELECT 1 FROM images_annotations_detachments WHERE image_id = images.id) OR "
    "EXISTS (SELECT 1 FROM regions_detachments WHERE image_id = images.id))";

}  // namespace

TransactionQueries QueryComposer::composeQuery(RemoveImageOperation const& operation) const {
  QueryParameters parameters;
  int index = 0;
  std::string fileUris;
  std::string customIds;
  for (RegisteredImage const& image : operation.registeredImages()) {
    if (image.hasCustomId()) {
      customIds += (customIds.empty() ? "" : ", ") + customIdText(image.customId());
    } else if (image.hasFileUri()) {
      fileUris += (fileUris.empty() ? "" : ", ") +
                  bindParameter(_createQueryParameter(image.fileUri()), parameters, index);
    } else {
      throwInvalidArgument(texts::kRemoveImageWithoutName);
    }
  }
  if (fileUris.empty() && customIds.empty()) throwInvalidArgument(texts::kRemoveImageNone);
  std::string condition = "WHERE ";
  if (!fileUris.empty()) condition += "file_uri IN (" + fileUris + ")";
  if (!customIds.empty()) {
    if (!fileUris.empty()) condition += " OR ";
    condition += "custom_id IN (" + customIds + ")";
  }
  return _removePhotos(condition, parameters);
}

// The photos directly inside each folder, or, for a recursive folder, also
// in its sub-folders.
TransactionQueries QueryComposer::composeQuery(
    RemoveImageDirectoryOperation const& operation) const {
  if (operation.directories().empty()) throwInvalidArgument(texts::kRemoveDirectoryNone);
  QueryParameters parameters;
  int index = 0;
  std::string condition;
  for (Directory const& directory : operation.directories()) {
    if (directory.directory.empty())
      throwInvalidArgument(operations::texts::kRemoveDirectoryEmptyUri);
    std::string const placeholder =
        bindParameter(_createQueryParameter(folderPrefix(directory.directory)), parameters, index);
    condition += (condition.empty() ? "WHERE " : " OR ") +
                 folderCondition(placeholder, directory.isRecursive);
  }
  return _removePhotos(condition, parameters);
}

TransactionQueries QueryComposer::composeQuery(UpdateFileUriOperation const& operation) const {
  RegisteredImage const& image = operation.registeredImage();
  QueryParameters parameters{{1, _createQueryParameter(operation.targetFileUri())}};
  std::string sql = "Update images SET file_uri = ?1 WHERE ";
  if (image.hasCustomId()) {
    sql += "custom_id = " + customIdText(image.customId()) + ";";
  } else {
    sql += "file_uri = ?2;";
    parameters.emplace(2, _createQueryParameter(image.fileUri()));
  }
  return TransactionQueries{SubQuery(sql, std::move(parameters))};
}

// Moves the photos of the source folder (only those listed, when a list is
// given) into the target folder: the leading source part of each URI becomes
// the target, the rest stays as it was.
TransactionQueries QueryComposer::composeQuery(UpdateFileUrisOperation const& operation) const {
  QueryParameters folders{{1, _createQueryParameter(folderPrefix(operation.sourceDirectory()))},
                          {2, _createQueryParameter(folderPrefix(operation.targetDirectory()))}};
  std::string const update = "UPDATE images SET file_uri = " + movedFileUri("?1", "?2") +
                             " WHERE " + folderCondition("?1", operation.isRecursive());
  if (operation.fileUris().empty()) return TransactionQueries{SubQuery(update + ";", folders)};

  std::vector<SubQuery> statements;
  for (auto const& subset : _createSubsets(operation.fileUris(), kMaxListParameters - 2)) {
    QueryParameters parameters = folders;
    int index = 2;
    std::string list;
    for (std::string const& fileUri : subset) {
      list += (list.empty() ? "" : ", ") +
              bindParameter(_createQueryParameter(fileUri), parameters, index);
    }
    statements.emplace_back(update + " AND file_uri IN (" + list + ");", std::move(parameters));
  }
  return TransactionQueries(std::move(statements));
}

TransactionQueries QueryComposer::composeQuery(GetFileUriSpellingsOperation const&) const {
  std::string const columns = "custom_id, analysis_status != 0, " + std::string(kEditedByTheUser);
  return TransactionQueries{SubQuery(
      "WITH respelt AS (SELECT id, canonicalFileUri(file_uri) AS canonical FROM images WHERE " +
          _spelledOtherwise() + ") SELECT images.id, file_uri, canonical, " + columns +
          " FROM respelt JOIN images ON images.id = respelt.id UNION ALL SELECT id, file_uri, "
          "file_uri, " +
          columns + " FROM images WHERE file_uri IN (SELECT canonical FROM respelt) ORDER BY 3, 1;",
      {})};
}

// The photos folded into others go first, so that their spelling is free;
// every other photo outside the canonical spelling then takes it, unless it
// is to keep its stored one. IGNORE leaves a photo whose canonical spelling
// is still taken as it is rather than failing the start.
TransactionQueries QueryComposer::composeQuery(RespellFileUrisOperation const& operation) const {
  std::vector<SubQuery> statements;
  if (!operation.removedImageIds().empty()) {
    TransactionQueries removal = _removePhotos(
        "WHERE id IN (" + createImageIdsString(operation.removedImageIds()) + ")", {});
    statements = std::move(removal.queries);
  }
  for (auto const& [imageId, customId] : operation.customIds()) {
    statements.emplace_back("UPDATE images SET custom_id = " + customIdText(customId) +
                                " WHERE id = " + std::to_string(imageId) + ";",
                            QueryParameters{});
  }
  std::string kept;
  if (!operation.keptImageIds().empty()) {
    kept = " AND id NOT IN (" + createImageIdsString(operation.keptImageIds()) + ")";
  }
  statements.emplace_back(
      "UPDATE OR IGNORE images SET file_uri = canonicalFileUri(file_uri) WHERE " +
          _spelledOtherwise() + kept + ";",
      QueryParameters{});
  statements.emplace_back(
      "UPDATE OR IGNORE error_images SET file_uri = canonicalFileUri(file_uri) WHERE " +
          _spelledOtherwise() + ";",
      QueryParameters{});
  statements.emplace_back("DELETE FROM error_images WHERE " + _spelledOtherwise() + ";",
                          QueryParameters{});
  return TransactionQueries(std::move(statements));
}

}  // namespace qor::tessiv::engine::database::sqlite
