/*
 * Turns the raw rows of an executed statement into the typed result of each operation, with one
 * parse overload per result type. The overload for the DatabaseOperationResult base throws
 * not-implemented for any type that lacks its own overload. Each overload first lets takeStatus
 * copy the statement status and stops when it reports failure. It then walks the rows with
 * forEachRow, giving it the number of columns each row must hold. Optional columns of retrieval
 * and image-data statements are found by column-name suffix, and tag lists arrive as JSON arrays
 * of strings.
 */
#include "qor/tessiv/engine/database/sqlite/QueryResultParser.hpp"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>

#include "parse/Rows.hpp"
#include "qor/tessiv/engine/NotImplemented.hpp"
#include "qor/tessiv/engine/database/results/AnnotationImageRelationsResult.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsByCustomIdsResult.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsResult.hpp"
#include "qor/tessiv/engine/database/results/AnnotationsWithConfidencesResult.hpp"
#include "qor/tessiv/engine/database/results/BitcodeResult.hpp"
#include "qor/tessiv/engine/database/results/BitcodesResult.hpp"
#include "qor/tessiv/engine/database/results/CountResult.hpp"
#include "qor/tessiv/engine/database/results/DatabaseIntegrityResult.hpp"
#include "qor/tessiv/engine/database/results/DatabaseUpdateInfosResult.hpp"
#include "qor/tessiv/engine/database/results/DescriptorResult.hpp"
#include "qor/tessiv/engine/database/results/DescriptorTableResult.hpp"
#include "qor/tessiv/engine/database/results/DescriptorsResult.hpp"
#include "qor/tessiv/engine/database/results/ErrorImagesResult.hpp"
#include "qor/tessiv/engine/database/results/ExistenceResult.hpp"
#include "qor/tessiv/engine/database/results/FileUriIdsResult.hpp"
#include "qor/tessiv/engine/database/results/FileUriSpellingsResult.hpp"
#include "qor/tessiv/engine/database/results/FileUrisByIdsResult.hpp"
#include "qor/tessiv/engine/database/results/FileUrisResult.hpp"
#include "qor/tessiv/engine/database/results/IdsByFileUrisResult.hpp"
#include "qor/tessiv/engine/database/results/IdsResult.hpp"
#include "qor/tessiv/engine/database/results/ImageDataResult.hpp"
#include "qor/tessiv/engine/database/results/ImageIdsResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesAnalysisStatusResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesInDirectoryResult.hpp"
#include "qor/tessiv/engine/database/results/ImagesPluginsResult.hpp"
#include "qor/tessiv/engine/database/results/KnownAnnotationsResult.hpp"
#include "qor/tessiv/engine/database/results/NamedCountResult.hpp"
#include "qor/tessiv/engine/database/results/RawRegionsResult.hpp"
#include "qor/tessiv/engine/database/results/RegionInfosResult.hpp"
#include "qor/tessiv/engine/database/results/RegionResult.hpp"
#include "qor/tessiv/engine/database/results/RegionRetrievalResult.hpp"
#include "qor/tessiv/engine/database/results/RegionsDetachmentsResult.hpp"
#include "qor/tessiv/engine/database/results/RegionsIdsResult.hpp"
#include "qor/tessiv/engine/database/results/RegionsResult.hpp"
#include "qor/tessiv/engine/database/results/RetrievalResult.hpp"
#include "qor/tessiv/engine/database/results/StatusResult.hpp"
#include "qor/tessiv/engine/database/results/StringListResult.hpp"
#include "qor/tessiv/engine/database/results/TessivVersionInfosResult.hpp"
#include "qor/tessiv/engine/database/results/ThumbnailsResult.hpp"

namespace qor::tessiv::engine::database::sqlite {

using namespace operations;
using parse::forEachRow;
using parse::kByColumns;
using parse::Row;
using parse::takeStatus;

namespace {

// Room for the rows about to be appended.
template <class R>
void _reserveRows(R& result, RawQueryResult const& raw) {
  // Grows capacity by what rowsToRead reports on top of the current size, so overloads that append
  // to a result without clearing it keep their earlier elements.
  result.elements().reserve(result.elements().size() + parse::rowsToRead(raw));
}

// Index of an optional column, or -1.
using Column = int;
// Marks a column that the statement did not select.
constexpr Column kNoColumn = -1;

std::string_view _columnName(RawQueryResult const& raw, std::size_t column) {
  // An index past the known names yields an empty name instead of reading out of range.
  return column < raw.columnNames.size() ? std::string_view(raw.columnNames[column])
                                         : std::string_view();
}

bool _named(RawQueryResult const& raw, std::size_t column, std::string_view suffix) {
  return parse::endsWith(_columnName(raw, column), suffix);
}

// The optional columns of a retrieval statement after image id, distance,
// file URI and custom id.
struct RetrievalColumns {
  // Each field stays kNoColumn unless _retrievalColumns finds that column.
  Column regionId = kNoColumn;
  Column thumbnail = kNoColumn;
  Column descriptor = kNoColumn;
};

// Column 4 is a region id, a thumbnail or else a descriptor; column 5 is a thumbnail or else a
// descriptor; column 6 is always a descriptor. A later assignment overrides an earlier one.
// Example: seven columns ending in region id, thumbnail and descriptor give 4, 5 and 6. Six
// columns whose last two names match neither suffix first set descriptor to 4, then move it to 5.
RetrievalColumns _retrievalColumns(RawQueryResult const& raw) {
  RetrievalColumns columns;
  if (raw.columnCount >= 5) {
    if (_named(raw, 4, texts::kRegionIdColumn)) {
      columns.regionId = 4;
    } else if (_named(raw, 4, texts::kThumbnailDataColumn)) {
      columns.thumbnail = 4;
    } else {
      columns.descriptor = 4;
    }
  }
  if (raw.columnCount >= 6) {
    if (_named(raw, 5, texts::kThumbnailDataColumn)) {
      columns.thumbnail = 5;
    } else {
      columns.descriptor = 5;
    }
  }
  // Only a count of exactly seven sets column 6; with eight or more columns it is left unset.
  if (raw.columnCount == 7) columns.descriptor = 6;
  return columns;
}

// The positions a row must hold: the fixed ones and every optional column
// found, so that no optional cell is read past the end of the cells.
std::size_t _widthWith(std::size_t fixed, std::initializer_list<Column> optional) {
  // Example: 4 fixed columns with a descriptor at 6 give width 7; with no optional columns found,
  // the width stays 4.
  std::size_t width = fixed;
  for (Column const column : optional) {
    if (column != kNoColumn) width = std::max(width, static_cast<std::size_t>(column) + 1);
  }
  return width;
}

// The optional columns of an image-data statement after image id and file URI.
struct ImageDataColumns {
  Column customId = kNoColumn;
  Column thumbnail = kNoColumn;
};

// Column 2 is a custom id or a thumbnail, and anything else there is ignored; column 3 counts only
// as a thumbnail. Example: columns (id, file URI, thumbnail) give thumbnail 2 and no custom id.
ImageDataColumns _imageDataColumns(RawQueryResult const& raw) {
  ImageDataColumns columns;
  if (raw.columnCount >= 3) {
    if (_named(raw, 2, texts::kCustomIdColumn)) {
      columns.customId = 2;
    } else if (_named(raw, 2, texts::kThumbnailDataColumn)) {
      columns.thumbnail = 2;
    }
  }
  if (raw.columnCount >= 4 && _named(raw, 3, texts::kThumbnailDataColumn)) columns.thumbnail = 3;
  return columns;
}

// A photo named by file URI, with the custom id when the cell holds one.
RegisteredImage _image(Row const& row, std::size_t fileUri, std::size_t customId) {
  RegisteredImage image(row.text(fileUri));
  if (row.nonEmpty(customId)) image.setCustomId(row.integer(customId));
  return image;
}

// The texts of a JSON array of strings, as json_group_array writes a tag
// list: a text may hold any character, ';' included, and its bytes are kept
// as they were stored, valid UTF-8 or not. An empty cell holds no text.
// Anything else throws std::invalid_argument.
std::vector<std::string> _jsonTexts(std::string const& cell) {
  std::vector<std::string> tags;
  if (cell.empty()) return tags;
  auto const refuse = [] { throw std::invalid_argument(std::string(texts::kNotJsonTexts)); };
  boost::json::parse_options options;
  // Stored tags may hold bytes that are not valid UTF-8; without this option the parser would
  // reject them.
  options.allow_invalid_utf8 = true;
  boost::system::error_code error;
  // The error-code overload reports failure through error instead of throwing, so refuse() is the
  // only exception raised here.
  boost::json::value const list = boost::json::parse(cell, error, {}, options);
  if (error || !list.is_array()) refuse();
  tags.reserve(list.get_array().size());
  for (boost::json::value const& item : list.get_array()) {
    if (!item.is_string()) refuse();
    // Copies by pointer and length, so a tag with embedded NUL bytes keeps all its bytes.
    tags.emplace_back(item.get_string().data(), item.get_string().size());
  }
  return tags;
}

}  // namespace

QueryResultParser::QueryResultParser() { visitsFamily<QueryResultParser>(VisitInvoker{}); }

void QueryResultParser::parse(DatabaseOperationResult&, RawQueryResult const&) {
  // Reached for a result type that has no overload of its own below.
  throwOperationResultNotImplemented();
}

// Results without rows, or with one row only.

void QueryResultParser::parse(StatusResult& result, RawQueryResult const& raw) {
  takeStatus(result, raw);
}

void QueryResultParser::parse(CountResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  // A count always comes as one row; without it there is no count to report.
  if (parse::rowsToRead(raw) == 0 || raw.cells.empty()) {
    parse::refuse(result, std::string(texts::kTooFewCells));
    return;
  }
  // Only the first cell of the first row is read; any further rows or columns are ignored.
  result.setCount(Row(raw, 0).integer(0));
}

void QueryResultParser::parse(ExistenceResult& result, RawQueryResult const& raw) {
  // Exactly one row means present; zero rows and several rows both read as absent.
  if (takeStatus(result, raw)) result.setExistence(raw.rowCount == 1);
}

void QueryResultParser::parse(BitcodeResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 1, 1},
             [&](Row const& row) { result.setBitcodeData(row.bytes(0)); });
}

void QueryResultParser::parse(RegionResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 3, 1}, [&](Row const& row) {
    result.setRegion(static_cast<unsigned int>(row.integer(0)), row.text(1),
                     static_cast<unsigned int>(row.integer(2)));
  });
}

void QueryResultParser::parse(DatabaseUpdateInfosResult& result, RawQueryResult const& raw) {
  // The cells are handed over as a whole, with no per-row reading.
  if (takeStatus(result, raw)) result.setProcessedUpdates(raw.cells);
}

// Lists that are emptied before their rows are added.

void QueryResultParser::parse(IdsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  // Cleared first, so a reused result holds only this statement's rows. The overloads below that
  // do not clear append to whatever the result already holds.
  result.elements().clear();
  _reserveRows(result, raw);
  forEachRow(result, raw, {1, 1}, [&](Row const& row) { result.emplace_back(row.integer(0)); });
}

void QueryResultParser::parse(FileUriIdsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  result.elements().clear();
  _reserveRows(result, raw);
  forEachRow(result, raw, {kByColumns, 2},
             [&](Row const& row) { result.emplace_back(row.text(0), row.integer(1)); });
}

void QueryResultParser::parse(ImageIdsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  result.elements().clear();
  _reserveRows(result, raw);
  forEachRow(result, raw, {kByColumns, 3}, [&](Row const& row) {
    // An empty custom-id cell is passed as false with 0, so a stored id of 0 stays distinguishable
    // from no id.
    bool const hasCustomId = row.nonEmpty(2);
    result.emplace_back(row.text(0), row.integer(1), hasCustomId,
                        hasCustomId ? row.integer(2) : 0ULL);
  });
}

// Lists of texts.

void QueryResultParser::parse(FileUrisResult& result, RawQueryResult const& raw) {
  // Appends without clearing, so a result reused across statements accumulates file URIs.
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  forEachRow(result, raw, {1, 1}, [&](Row const& row) { result.emplace_back(row.text(0)); });
}

void QueryResultParser::parse(StringListResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  // Like the directory listing below, this appends without clearing or reserving room first.
  forEachRow(result, raw, {kByColumns, 1},
             [&](Row const& row) { result.emplace_back(row.text(0)); });
}

void QueryResultParser::parse(ImagesInDirectoryResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 1}, [&](Row const& row) { result.addImage(row.text(0)); });
}

void QueryResultParser::parse(DatabaseIntegrityResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 1}, [&](Row const& row) {
    // Rows that read exactly the ok text are skipped, so a database reported as healthy leaves no
    // errors.
    if (row.text(0) != texts::kIntegrityOk) result.addIntegrityError(row.text(0));
  });
}

// Annotations.

void QueryResultParser::parse(KnownAnnotationsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  forEachRow(result, raw, {kByColumns, 3}, [&](Row const& row) {
    result.emplace_back(row.text(0), row.text(1), static_cast<unsigned int>(row.integer(2)));
  });
}

void QueryResultParser::parse(NamedCountResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 2},
             [&](Row const& row) { result.emplace_back(row.text(0), row.integer(1)); });
}

void QueryResultParser::parse(AnnotationImageRelationsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  forEachRow(result, raw, {2, 2},
             [&](Row const& row) { result.emplace_back(row.text(0), row.integer(1)); });
}

void QueryResultParser::parse(AnnotationsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  forEachRow(result, raw, {3, 3}, [&](Row const& row) {
    // The third cell holds the tag list as JSON. A malformed cell makes _jsonTexts throw before
    // this row is appended, and rows appended earlier stay in place.
    result.emplace_back(row.integer(0), row.integer(1), _jsonTexts(row.text(2)));
  });
}

void QueryResultParser::parse(AnnotationsByCustomIdsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  forEachRow(result, raw, {2, 2},
             [&](Row const& row) { result.emplace_back(row.integer(0), _jsonTexts(row.text(1))); });
}

// Tags are grouped by photo region, whatever order the rows come in, and the
// groups are appended in ascending order of (image id, file URI, custom id,
// region id).
void QueryResultParser::parse(AnnotationsWithConfidencesResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  using Key = std::tuple<unsigned long long, std::string, unsigned long long, unsigned long long>;
  // The std::map orders groups by the tuple, comparing image id first and file URIs bytewise, so
  // the rows of one region need not be adjacent. Example: rows keyed (7,a,0,2), (3,b,0,1) and
  // (7,a,0,2) give two groups, (3,b,0,1) first, and the second group holds two tags.
  std::map<Key, std::vector<TaggingResult>> tagsByRegion;
  forEachRow(result, raw, {7, 7}, [&](Row const& row) {
    tagsByRegion[Key(row.integer(0), row.text(1), row.integer(2), row.integer(3))].emplace_back(
        row.text(4), row.real(6), row.text(5));
  });
  for (auto& [key, tags] : tagsByRegion) {
    auto const& [imageId, fileUri, customId, regionId] = key;
    // Each tag list is moved out of the map, which is discarded when the method returns.
    result.emplace_back(imageId, fileUri, customId, regionId, std::move(tags));
  }
}

// Descriptors and codes.

void QueryResultParser::parse(DescriptorResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 2},
             [&](Row const& row) { result.emplace_back(row.integer(0), row.floats(1)); });
}

void QueryResultParser::parse(DescriptorsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 3},
             [&](Row const& row) { result.emplace_back(_image(row, 0, 1), row.floats(2)); });
}

void QueryResultParser::parse(BitcodesResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  // Same layout as the descriptors above, with raw code bytes in column 2.
  forEachRow(result, raw, {kByColumns, 3},
             [&](Row const& row) { result.emplace_back(_image(row, 0, 1), row.bytes(2)); });
}

// Three columns carry no text; the text is read only from a fourth.
void QueryResultParser::parse(DescriptorTableResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  bool const withText = raw.columnCount != 3;
  // With three columns, the rows are read with the same three-column shape the annotation lists
  // use, and an empty text is passed instead.
  parse::Shape const shape = withText ? parse::Shape{kByColumns, 4} : parse::Shape{3, 3};
  forEachRow(result, raw, shape, [&](Row const& row) {
    result.emplace_back(row.floats(0), row.bounded(1), row.bounded(2),
                        withText ? row.text(3) : std::string());
  });
}

void QueryResultParser::parse(TessivVersionInfosResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  forEachRow(result, raw, {kByColumns, 2}, [&](Row const& row) {
    auto const major = static_cast<unsigned int>(row.bounded(0));
    auto const minor = static_cast<unsigned int>(row.bounded(1));
    result.push_back({major, minor});
  });
}

// Regions.

void QueryResultParser::parse(RegionsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  forEachRow(result, raw, {kByColumns, 7}, [&](Row const& row) {
    result.emplace_back(row.text(0), row.integer(1), row.integer(2), row.text(3),
                        static_cast<int>(row.integer(4)), row.text(5),
                        static_cast<unsigned int>(row.integer(6)));
  });
}

void QueryResultParser::parse(RegionsIdsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  forEachRow(result, raw, {kByColumns, 3}, [&](Row const& row) {
    result.emplace_back(row.text(0), row.integer(1), row.integer(2));
  });
}

void QueryResultParser::parse(RawRegionsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  forEachRow(result, raw, {kByColumns, 3}, [&](Row const& row) {
    result.emplace_back(row.integer(0), row.text(1), static_cast<unsigned int>(row.integer(2)));
  });
}

void QueryResultParser::parse(RegionInfosResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  forEachRow(result, raw, {kByColumns, 4}, [&](Row const& row) {
    result.emplace_back(row.text(0), row.integer(1), row.integer(2), row.text(3));
  });
}

void QueryResultParser::parse(RegionsDetachmentsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  _reserveRows(result, raw);
  forEachRow(result, raw, {kByColumns, 4}, [&](Row const& row) {
    result.emplace_back(row.integer(0), row.text(1), static_cast<unsigned int>(row.integer(2)),
                        row.text(3));
  });
}

void QueryResultParser::parse(RegionRetrievalResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 3}, [&](Row const& row) {
    result.emplace_back(row.integer(0), row.integer(1), row.real(2));
  });
}

// Photos.

void QueryResultParser::parse(RetrievalResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  // The column roles are worked out once from the header, not for each row.
  RetrievalColumns const columns = _retrievalColumns(raw);
  std::size_t const width =
      _widthWith(4, {columns.regionId, columns.thumbnail, columns.descriptor});
  forEachRow(result, raw, {kByColumns, width}, [&](Row const& row) {
    std::string const& fileUri = row.text(2);
    Thumbnail thumbnail;
    // Without a thumbnail column, the Thumbnail stays default-constructed.
    if (columns.thumbnail != kNoColumn)
      thumbnail.reset(fileUri, row.unsignedBytes(columns.thumbnail));
    // A missing region id reads as 0 and a missing descriptor as an empty vector, so each row
    // passes the same arguments.
    result.elements().emplace_back(
        row.integer(0), row.real(1), fileUri, row.integer(3),
        columns.regionId != kNoColumn ? row.integer(columns.regionId) : 0ULL, std::move(thumbnail),
        columns.descriptor != kNoColumn ? row.floats(columns.descriptor) : std::vector<float>());
  });
}

void QueryResultParser::parse(ImageDataResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  ImageDataColumns const columns = _imageDataColumns(raw);
  std::size_t const width = _widthWith(2, {columns.customId, columns.thumbnail});
  forEachRow(result, raw, {kByColumns, width}, [&](Row const& row) {
    // A missing custom-id column gives 0 and a missing thumbnail gives an empty byte vector.
    result.emplace_back(row.integer(0), row.text(1),
                        columns.customId != kNoColumn ? row.integer(columns.customId) : 0ULL,
                        columns.thumbnail != kNoColumn ? row.unsignedBytes(columns.thumbnail)
                                                       : std::vector<unsigned char>());
  });
}

// Error codes outside the stored range are skipped without a message.
void QueryResultParser::parse(ErrorImagesResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 3}, [&](Row const& row) {
    unsigned long long const errorCode = row.bounded(2);
    // The code is unsigned, so only values above IMAGE_ERROR_UNSUPPORTED_PIXEL_TYPE are dropped,
    // and the enum cast never receives a larger value.
    if (errorCode > IMAGE_ERROR_UNSUPPORTED_PIXEL_TYPE) return;
    result.elements().emplace_back(row.text(0), row.integer(1),
                                   static_cast<ImageErrors>(errorCode));
  });
}

void QueryResultParser::parse(ThumbnailsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 2}, [&](Row const& row) {
    result.elements().emplace_back(row.text(0), row.unsignedBytes(1));
  });
}

// A NULL custom id reads as the empty cell: no custom id.
void QueryResultParser::parse(FileUriSpellingsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 6}, [&](Row const& row) {
    FileUriSpelling photo;
    photo.imageId = row.integer(0);
    photo.fileUri = row.text(1);
    photo.canonicalFileUri = row.text(2);
    if (row.nonEmpty(3)) photo.customId = row.integer(3);
    // Any non-zero integer counts as true for both flags.
    photo.analysed = row.integer(4) != 0;
    photo.edited = row.integer(5) != 0;
    result.push_back(std::move(photo));
  });
}

void QueryResultParser::parse(FileUrisByIdsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 2},
             [&](Row const& row) { result.addFileUri(row.integer(0), row.text(1)); });
}

// A row without an id (NULL) names a file URI that matched no photo.
void QueryResultParser::parse(IdsByFileUrisResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 2}, [&](Row const& row) {
    // Rows without an id add nothing, so such a file URI is absent from the result rather than
    // mapped to 0.
    if (row.nonEmpty(1)) result.addId(row.text(0), row.integer(1));
  });
}

// The status is stored as read, without comparing it with the known values.
void QueryResultParser::parse(ImagesAnalysisStatusResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 3}, [&](Row const& row) {
    // Read without a nonEmpty check; a custom id of 0 is passed on and then dropped by
    // addImageAnalysisStatus.
    unsigned long long const customId = row.integer(1);
    auto const status = static_cast<utility::AnalysisStatus>(row.bounded(2));
    result.addImageAnalysisStatus(row.text(0), customId, status);
  });
}

void QueryResultParser::parse(ImagesPluginsResult& result, RawQueryResult const& raw) {
  if (!takeStatus(result, raw)) return;
  forEachRow(result, raw, {kByColumns, 6}, [&](Row const& row) {
    // The image id goes through bounded while the custom id is read with integer; addImagePlugin
    // stores no custom id of zero.
    unsigned long long const imageId = row.bounded(0);
    unsigned long long const customId = row.integer(2);
    // Columns 4 and 5 form the version pair, which is stored under both the image id and the file
    // URI.
    std::pair<int, int> const version(row.small(4), row.small(5));
    result.addImagePlugin(imageId, row.text(1), customId, row.text(3), version);
  });
}

}  // namespace qor::tessiv::engine::database::sqlite
