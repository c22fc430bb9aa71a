// The query result parser on hand-built raw results: one table of cases for
// the reading rules of every result class, then the failure paths.

#include "qor/tessiv/engine/database/sqlite/QueryResultParser.hpp"

#include <cstring>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ResultPrinting.hpp"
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
#include "qor/tessiv/engine/database/sqlite/ParserTexts.hpp"

namespace qor::tessiv::engine::database::sqlite {
namespace {

using namespace operations;
using qor::tessiv::testing::printed;

using Row = std::vector<std::string>;

// A raw result with the given column names and rows (every row as wide as
// the names).
RawQueryResult rows(std::vector<std::string> const& columnNames, std::vector<Row> const& table) {
  // Cells are stored row after row in one flat list, so cell c of row r sits at r × columnCount +
  // c; the short-row tests build a full table here and then drop cells, leaving counts that
  // promise more cells than exist.
  RawQueryResult raw;
  raw.columnNames = columnNames;
  raw.columnCount = static_cast<std::uint32_t>(columnNames.size());
  raw.rowCount = static_cast<std::uint32_t>(table.size());
  for (Row const& row : table) raw.cells.insert(raw.cells.end(), row.begin(), row.end());
  return raw;
}

// The bytes of 32-bit floats as a blob cell holds them.
std::string floatCell(std::initializer_list<float> values) {
  // Each float takes sizeof(float) bytes copied in the machine's own byte order: {1.5f, -2.0f}
  // gives an 8-byte cell.
  std::string cell(values.size() * sizeof(float), '\0');
  std::memcpy(cell.data(), values.begin(), cell.size());
  return cell;
}

QueryResultParser& parser() {
  // Built on first use and shared by every test in this file.
  static QueryResultParser instance;
  return instance;
}

// What a result holds, as text.
template <class R>
std::string contents(R const& result) {
  // Results that hold a list print their elements; the non-template overloads below match exactly
  // and so are chosen instead for results read through other accessors.
  return printed(result.elements());
}
// A status result holds nothing else, so its contents are empty, which is what the status-only
// case expects.
std::string contents(StatusResult const&) { return ""; }
std::string contents(CountResult const& r) { return printed(r.count()); }
std::string contents(ExistenceResult const& r) { return printed(r.exists()); }
// Code bytes print as signed values: the byte ff shows as -1 in the first-row case.
std::string contents(BitcodeResult const& r) { return printed(r.bitcodeData()); }
std::string contents(RegionResult const& r) {
  // The no-row case prints (false, 0, , 0): no region, number and type zero, empty data.
  return printed(std::make_tuple(r.hasRegion(), r.regionNumber(), r.regionData(), r.regionType()));
}
std::string contents(DatabaseUpdateInfosResult const& r) {
  return printed(r.databaseUpdateInfos());
}
std::string contents(ImagesInDirectoryResult const& r) {
  return printed(r.registeredImageFileUris());
}
// The integrity list leaves out rows reading exactly ok; any other text, even OK, counts as a
// fault.
std::string contents(DatabaseIntegrityResult const& r) { return printed(r.integrityErrors()); }
// The first row of an id wins: ids 5, 5, 6 give {5: a, 6: c}.
std::string contents(FileUrisByIdsResult const& r) { return printed(r.fileUris()); }
// Rows with an empty id are skipped and the first id of a URI wins, giving {u: 3}.
std::string contents(IdsByFileUrisResult const& r) { return printed(r.ids()); }
std::string contents(ImagesAnalysisStatusResult const& r) {
  // The status map and the custom-id map, separated by a space.
  return printed(r.imagesAnalysisStatus()) + " " + printed(r.customIds());
}
std::string contents(ImagesPluginsResult const& r) {
  // By file URI, by image id, then the custom ids, each printed in turn.
  return printed(r.imagesPlugins()) + " " + printed(r.imagesPluginsByImageId()) + " " +
         printed(r.customIds());
}

// Parses `raw` into a fresh R through the parser's dispatch and describes the
// result; a result that does not report success is described by its status.
template <class R>
std::string parsedAs(RawQueryResult const& raw) {
  R result;
  // The parse that runs depends on the class of the result handed in, here a new R for every call.
  parser().dispatch(result, raw);
  // A description counts as failure even with a good status, so a case cannot pass while the
  // parser left a text behind.
  if (!result.status() || !result.description().empty()) {
    return "failed: " + result.description();
  }
  return contents(result);
}

// rule labels a failing case, parse is a parsedAs instance for one result class, and expected is
// the text it must print.
struct ParseCase {
  std::string rule;
  std::function<std::string(RawQueryResult const&)> parse;
  RawQueryResult raw;
  std::string expected;
};

// clang-format off
std::vector<ParseCase> const kCases = {
  // Single values and first rows.
  {"count from the first cell", parsedAs<CountResult>, rows({"COUNT(*)"}, {{"42"}}), "42"},
  {"existence of exactly one row", parsedAs<ExistenceResult>, rows({"name"}, {{"images"}}), "true"},
  {"no row does not exist", parsedAs<ExistenceResult>, rows({"name"}, {}), "false"},
  {"two rows do not exist", parsedAs<ExistenceResult>, rows({"name"}, {{"a"}, {"b"}}), "false"},
  {"code bytes of the first row", parsedAs<BitcodeResult>, rows({"bitcode_data"}, {{std::string("\x01\x00\xff", 3)}, {"x"}}), "[1, 0, -1]"},
  {"region of the first row", parsedAs<RegionResult>, rows({"n", "data", "type"}, {{"7", "22 serialization::archive", "2"}, {"8", "x", "1"}}), "(true, 7, 22 serialization::archive, 2)"},
  {"no region without a row", parsedAs<RegionResult>, rows({"n", "data", "type"}, {}), "(false, 0, , 0)"},
  {"update markers, one per cell", parsedAs<DatabaseUpdateInfosResult>, rows({"processed_update"}, {{"B"}, {"A"}}), "[B, A]"},
  {"status only", parsedAs<StatusResult>, rows({"x"}, {{"1"}}), ""},
  // Lists of single cells.
  {"ids, integer cells", parsedAs<IdsResult>, rows({"id"}, {{"5"}, {" 7"}, {"-1"}, {""}}), "[5, 7, 18446744073709551615, 0]"},
  {"file uris, stride 1", parsedAs<FileUrisResult>, rows({"file_uri"}, {{"file:///a"}, {"file:///b"}}), "[file:///a, file:///b]"},
  {"string list reads the first column", parsedAs<StringListResult>, rows({"s", "t"}, {{"a", "b"}, {"c", "d"}}), "[a, c]"},
  {"images in a directory", parsedAs<ImagesInDirectoryResult>, rows({"file_uri"}, {{"file:///d/a"}, {"file:///d/a"}}), "[file:///d/a, file:///d/a]"},
  {"sound integrity check", parsedAs<DatabaseIntegrityResult>, rows({"quick_check"}, {{"ok"}}), "[]"},
  {"integrity faults other than ok", parsedAs<DatabaseIntegrityResult>, rows({"quick_check"}, {{"ok"}, {"row 3 missing"}, {"OK"}}), "[row 3 missing, OK]"},
  // Ids and file URIs.
  {"file uri ids", parsedAs<FileUriIdsResult>, rows({"file_uri", "id"}, {{"u", "3"}}), "[(u, 3)]"},
  {"image ids with and without custom id", parsedAs<ImageIdsResult>, rows({"file_uri", "id", "custom_id"}, {{"u", "7", ""}, {"v", "8", "9"}}), "[(u, 7, false, 0), (v, 8, true, 9)]"},
  {"custom ids are stored signed and read back as 64 bits", parsedAs<ImageIdsResult>, rows({"file_uri", "id", "custom_id"}, {{"u", "7", "-30"}, {"v", "8", "4294967296"}}), "[(u, 7, true, 18446744073709551586), (v, 8, true, 4294967296)]"},
  {"error image with a negative custom id", parsedAs<ErrorImagesResult>, rows({"u", "c", "e"}, {{"a", "-5", "1"}}), "[(a, 18446744073709551611, 1)]"},
  {"file uris by ids, first wins", parsedAs<FileUrisByIdsResult>, rows({"id", "file_uri"}, {{"5", "a"}, {"5", "b"}, {"6", "c"}}), "{5: a, 6: c}"},
  {"ids by file uris, NULL skipped, first wins", parsedAs<IdsByFileUrisResult>, rows({"file_uri", "id"}, {{"n", ""}, {"u", "3"}, {"u", "4"}}), "{u: 3}"},
  // Annotations.
  {"known annotations, count keeps 32 bits", parsedAs<KnownAnnotationsResult>, rows({"a", "p", "c"}, {{"sky", "SceneTagger", "-1"}}), "[(sky, SceneTagger, 4294967295)]"},
  {"named counts", parsedAs<NamedCountResult>, rows({"name", "count"}, {{"sky", "3"}}), "[(sky, 3)]"},
  {"relations, stride 2", parsedAs<AnnotationImageRelationsResult>, rows({"a", "n"}, {{"sky", "5"}, {"sea", "6"}}), "[(sky, 5), (sea, 6)]"},
  {"annotation names from a JSON array", parsedAs<AnnotationsResult>, rows({"i", "r", "names"}, {{"12", "34", "[\"sky\",\"tree\"]"}, {"1", "2", "[\"sky;tree\", \"\", \"a\\\"b\\\\c\\u0001\"]"}, {"3", "4", "[]"}, {"5", "6", ""}}),
   "[(12, 34, [sky, tree]), (1, 2, [sky;tree, , a\"b\\c\x01]), (3, 4, []), (5, 6, [])]"},
  {"annotations by custom ids, stride 2", parsedAs<AnnotationsByCustomIdsResult>, rows({"c", "names"}, {{"9", "[\"a\",\"b\"]"}}), "[(9, [a, b])]"},
  {"annotation names: escapes, blanks and stored bytes", parsedAs<AnnotationsByCustomIdsResult>,
   rows({"c", "names"}, {{"9", " [ \"\\ud83d\\ude00\" ,\n\t\"caf\\u00e9\",\"a\\/b\",\"\\b\\f\\n\\r\\t\",\"\xff\xfe\"\r\n] "}}),
   "[(9, [\xF0\x9F\x98\x80, caf\xC3\xA9, a/b, \b\f\n\r\t, \xff\xfe])]"},
  {"tags grouped by region, sorted by image", parsedAs<AnnotationsWithConfidencesResult>,
   rows({"i", "u", "c", "r", "a", "t", "conf"}, {{"2", "u2", "", "5", "a", "T", "0.5"}, {"1", "u1", "9", "3", "b", "T", "0.25"}, {"2", "u2", "", "5", "c", "S", "0.75"}}),
   "[(1, u1, 9, 3, [b@0.25/T]), (2, u2, 0, 5, [a@0.5/T, c@0.75/S])]"},
  // Descriptors and codes.
  {"descriptor floats, trailing bytes ignored", parsedAs<DescriptorResult>, rows({"region_id", "feature_data"}, {{"4", floatCell({1.5f, -2.0f}) + "ab"}, {"5", "abc"}}), "[(4, [1.5, -2]), (5, [])]"},
  {"descriptors with photos", parsedAs<DescriptorsResult>, rows({"file_uri", "custom_id", "feature_data"}, {{"u", "", floatCell({0.25f})}, {"v", "4", ""}}), "[(u, [0.25]), (v#4, [])]"},
  {"codes with photos", parsedAs<BitcodesResult>, rows({"file_uri", "custom_id", "bitcode_data"}, {{"u", "7", "\x03"}}), "[(u#7, [3])]"},
  {"descriptor table, three columns", parsedAs<DescriptorTableResult>, rows({"d", "a", "b"}, {{floatCell({1.0f}), "2", "3"}}), "[([1], 2, 3, )]"},
  {"descriptor table, four columns", parsedAs<DescriptorTableResult>, rows({"d", "a", "b", "s"}, {{floatCell({1.0f}), "2", "3", "x"}}), "[([1], 2, 3, x)]"},
  {"engine versions", parsedAs<TessivVersionInfosResult>, rows({"major", "minor"}, {{"2", "5"}, {"1", "0"}}), "[(2, 5), (1, 0)]"},
  // Regions.
  {"regions, 32-bit number and type", parsedAs<RegionsResult>, rows({"u", "c", "r", "p", "n", "d", "t"}, {{"u", "", "3", "FaceSegmenter", "-1", "data", "4294967297"}}), "[(u, 0, 3, FaceSegmenter, -1, data, 1)]"},
  {"region ids", parsedAs<RegionsIdsResult>, rows({"u", "c", "r"}, {{"u", "5", "3"}}), "[(u, 5, 3)]"},
  {"raw regions", parsedAs<RawRegionsResult>, rows({"r", "d", "t"}, {{"3", "data", "2"}}), "[(3, data, 2)]"},
  {"region infos", parsedAs<RegionInfosResult>, rows({"u", "c", "r", "p"}, {{"u", "", "3", "GridSegmenter"}}), "[(u, 0, 3, GridSegmenter)]"},
  {"region detachments", parsedAs<RegionsDetachmentsResult>, rows({"i", "d", "t", "p"}, {{"1", "data", "5", "FaceSegmenter"}}), "[(1, data, 5, FaceSegmenter)]"},
  {"region retrieval", parsedAs<RegionRetrievalResult>, rows({"i", "r", "distance"}, {{"1", "2", "0.5"}}), "[(1, 2, 0.5)]"},
  // Retrieval: optional columns recognised by the endings of their names.
  {"retrieval, fixed columns only", parsedAs<RetrievalResult>, rows({"id", "distance", "file_uri", "custom_id"}, {{"1", "0.5", "u", "9"}}), "[(1, 0.5, u, 9, 0, thumb(, 0), [])]"},
  {"retrieval, region id", parsedAs<RetrievalResult>, rows({"id", "distance", "file_uri", "custom_id", "rr.region_id"}, {{"1", "0.5", "u", "", "6"}}), "[(1, 0.5, u, 0, 6, thumb(, 0), [])]"},
  {"retrieval, thumbnail", parsedAs<RetrievalResult>, rows({"id", "distance", "file_uri", "custom_id", "thumbnail_data"}, {{"1", "0.5", "u", "", "jpeg"}}), "[(1, 0.5, u, 0, 0, thumb(u, 4), [])]"},
  {"retrieval, descriptor by any other name", parsedAs<RetrievalResult>, rows({"id", "distance", "file_uri", "custom_id", "data"}, {{"1", "0.5", "u", "", floatCell({2.0f})}}), "[(1, 0.5, u, 0, 0, thumb(, 0), [2])]"},
  {"retrieval, region id and thumbnail", parsedAs<RetrievalResult>, rows({"id", "distance", "file_uri", "custom_id", "region_id", "t.thumbnail_data"}, {{"1", "0.5", "u", "", "6", "jp"}}), "[(1, 0.5, u, 0, 6, thumb(u, 2), [])]"},
  {"retrieval, seventh column is the descriptor", parsedAs<RetrievalResult>, rows({"id", "distance", "file_uri", "custom_id", "region_id", "thumbnail_data", "thumbnail_data"}, {{"1", "0.5", "u", "", "6", "jp", floatCell({3.0f})}}), "[(1, 0.5, u, 0, 6, thumb(u, 2), [3])]"},
  {"image data, all columns", parsedAs<ImageDataResult>, rows({"image_id", "file_uri", "custom_id", "thumbnail_data"}, {{"1", "u", "9", "jpeg"}}), "[(1, u, 9, [106, 112, 101, 103])]"},
  {"image data, thumbnail third", parsedAs<ImageDataResult>, rows({"image_id", "file_uri", "thumbnail_data"}, {{"1", "u", "j"}}), "[(1, u, 0, [106])]"},
  {"image data, fixed columns only", parsedAs<ImageDataResult>, rows({"image_id", "file_uri"}, {{"1", "u"}}), "[(1, u, 0, [])]"},
  // Photos.
  {"error images above code 4 skipped", parsedAs<ErrorImagesResult>, rows({"u", "c", "e"}, {{"a", "", "4"}, {"b", "5", "7"}}), "[(a, 0, 4)]"},
  {"thumbnails", parsedAs<ThumbnailsResult>, rows({"file_uri", "thumbnail_data"}, {{"u", "jpeg"}}), "[thumb(u, 4)]"},
  {"analysis status, last status and first custom id win", parsedAs<ImagesAnalysisStatusResult>, rows({"u", "c", "s"}, {{"u", "0", "1"}, {"u", "9", "2"}, {"u", "4", "1"}, {"v", "", "0"}}), "{u: 1, v: 0} {u: 9}"},
  {"plug-ins by file uri and by image id", parsedAs<ImagesPluginsResult>,
   rows({"i", "u", "c", "p", "major", "minor"}, {{"1", "u", "0", "P", "2", "3"}, {"1", "u", "0", "Q", "1", "0"}, {"2", "u", "7", "P", "2", "3"}}),
   "{u: [(P, (2, 3)), (Q, (1, 0)), (P, (2, 3))]} {1: [(P, (2, 3)), (Q, (1, 0))], 2: [(P, (2, 3))]} {u: 7}"},
};
// clang-format on

TEST(QueryResultParserTest, ReadsEveryResultFamilyByItsRule) {
  // Worked numbers from the table: an id of -1 reads back as 2^64 − 1 = 18446744073709551615 and
  // an empty cell as 0; a custom id of -30 becomes 2^64 − 30 = 18446744073709551586; a
  // known-annotation count of -1 keeps 32 bits, 4294967295; a region type of 4294967297 wraps to
  // 1.
  for (ParseCase const& c : kCases) {
    EXPECT_EQ(c.parse(c.raw), c.expected) << c.rule;
  }
}

// `raw` as the connection hands it back when the queries hold blobs apart:
// the cells of column `blobColumn` moved into the byte store.
RawQueryResult withBlobsApart(RawQueryResult raw, std::size_t blobColumn) {
  // Marking the result lets the parser take the cells of the blob column from blobBytes instead of
  // the now-empty cells.
  raw.blobsApart = true;
  for (std::size_t i = 0; i < raw.cells.size(); ++i) {
    // Only cells of the blob column move; i % columnCount is the column of flat cell i.
    if (i % raw.columnCount == blobColumn) {
      raw.blobBytes.insert(raw.blobBytes.end(), raw.cells[i].begin(), raw.cells[i].end());
      raw.cells[i].clear();
    }
    // An end is pushed for every cell, not just blob cells, so blobEnds[i] is the byte count after
    // cell i. In the codes case the ends run 0, 0, 1, 1, 1, 1, 1, 1, 3, so the second row's empty
    // blob spans 1 to 1 and the third row's two bytes span 1 to 3.
    raw.blobEnds.push_back(raw.blobBytes.size());
  }
  return raw;
}

// Reads of many codes and descriptors take their blobs from the byte store:
// each row must read its own span, empty blobs between others included.
TEST(QueryResultParserTest, BlobsHeldApartReadAsTheirCells) {
  // blobColumn tells withBlobsApart which column to move into the byte store.
  struct ApartCase {
    std::string rule;
    std::function<std::string(RawQueryResult const&)> parse;
    RawQueryResult raw;
    std::size_t blobColumn;
    std::string expected;
  };
  // clang-format off
  std::vector<ApartCase> const cases = {
    {"codes with photos", parsedAs<BitcodesResult>, rows({"file_uri", "custom_id", "sb"}, {{"u", "7", "\x03"}, {"v", "", ""}, {"w", "9", std::string("\x00\x02", 2)}}), 2, "[(u#7, [3]), (v, []), (w#9, [0, 2])]"},
    {"descriptors with photos", parsedAs<DescriptorsResult>, rows({"file_uri", "custom_id", "feature_data"}, {{"u", "", floatCell({0.25f})}, {"v", "4", ""}, {"w", "5", floatCell({1.0f, -3.5f}) + "x"}}), 2, "[(u, [0.25]), (v#4, []), (w#5, [1, -3.5])]"},
  };
  // clang-format on
  for (ApartCase const& c : cases) {
    EXPECT_EQ(c.parse(c.raw), c.expected) << c.rule << ", blobs in their cells";
    // The same expected text both ways: moving the blobs must not change what a row reads,
    // including the trailing byte past the last whole float, which both forms ignore.
    EXPECT_EQ(c.parse(withBlobsApart(c.raw, c.blobColumn)), c.expected) << c.rule << ", apart";
  }
}

TEST(QueryResultParserTest, ErrorTextFailsTheResultAndLeavesItsData) {
  IdsResult ids;
  // The list holds 11 before the parse.
  ids.emplace_back(11ULL);
  RawQueryResult raw = rows({"id"}, {{"5"}});
  // A raw result carrying an error text beside a row that would otherwise be read.
  raw.errorDescription = "UNIQUE constraint failed: images.file_uri";
  // On an error text the parser fails the result with that text and reads no row: the 5 is not
  // appended and, although an IdsResult otherwise starts afresh on each parse, the earlier 11
  // stays.
  parser().dispatch(ids, raw);
  EXPECT_FALSE(ids.status());
  EXPECT_EQ(ids.description(), "UNIQUE constraint failed: images.file_uri");
  EXPECT_EQ(printed(ids.elements()), "[11]");
}

// Three lists start afresh on every parse; every other result keeps what it
// held and appends.
TEST(QueryResultParserTest, OnlyTheIdListsAreEmptiedBeforeTheirRows) {
  // Three columns and no rows, so each dispatch reads nothing and only the clearing step shows.
  RawQueryResult const none = rows({"a", "b", "c"}, {});
  IdsResult ids;
  ids.emplace_back(1ULL);
  FileUriIdsResult fileUriIds;
  fileUriIds.emplace_back("u", 1ULL);
  ImageIdsResult imageIds;
  imageIds.emplace_back("u", 1ULL, false, 0ULL);
  StringListResult strings;
  strings.emplace_back("kept");
  parser().dispatch(ids, none);
  parser().dispatch(fileUriIds, none);
  parser().dispatch(imageIds, none);
  parser().dispatch(strings, none);
  // Each of the four reports success with no text, although no row was read.
  for (DatabaseOperationResult const* result :
       std::initializer_list<DatabaseOperationResult const*>{&ids, &fileUriIds, &imageIds,
                                                             &strings}) {
    EXPECT_TRUE(result->status());
    EXPECT_EQ(result->description(), "");
  }
  // The three id lists lose what they held; the string list keeps it.
  EXPECT_TRUE(ids.elements().empty());
  EXPECT_TRUE(fileUriIds.elements().empty());
  EXPECT_TRUE(imageIds.elements().empty());
  EXPECT_EQ(printed(strings.elements()), "[kept]");

  // A later parse appends after the kept element.
  parser().dispatch(strings, rows({"s"}, {{"more"}}));
  EXPECT_EQ(printed(strings.elements()), "[kept, more]");
}

// rule labels the case, and exceptionText is the text the thrown exception carries.
struct ConversionFailure {
  std::string rule;
  std::function<void(std::string&, std::size_t&)> parse;  // fills description, element count
  std::string exceptionText;
};

template <class R>
std::function<void(std::string&, std::size_t&)> failingParse(RawQueryResult raw) {
  // raw is captured by value, so the function keeps its own copy of the table after the case list
  // is built.
  return [raw](std::string& description, std::size_t& count) {
    R result;
    // A conversion failure is expected to throw a std::logic_error or a class derived from it; if
    // nothing throws, the description says so and the case fails on its comparison.
    try {
      parser().dispatch(result, raw);
      description = "no exception";
    } catch (std::logic_error const& e) {
      // By the time the exception arrives the result must already report failure.
      EXPECT_FALSE(result.status());
      // The result's own text and the exception's, joined by ' | ', so one comparison checks both.
      description = result.description() + " | " + e.what();
    }
    // These two result classes are counted through the maps their contents overloads print; the
    // others through elements().
    if constexpr (std::is_same_v<R, ImagesPluginsResult>) {
      count = result.imagesPluginsByImageId().size();
    } else if constexpr (std::is_same_v<R, ImagesAnalysisStatusResult>) {
      count = result.imagesAnalysisStatus().size();
    } else {
      count = result.elements().size();
    }
  };
}

// A cell that cannot be converted used to leave the result reporting success
// with the rows read so far, so a caller that caught the exception took a
// partial list for the whole one. Now the result says it failed, and the
// exception still passes on.
TEST(QueryResultParserTest, UnreadableCellFailsTheResultAndThrows) {
  // Each expected description is this prefix followed by the exception's text, and that same text
  // is what the exception itself reports.
  std::string const failed(texts::kUnreadableCell);
  // clang-format off
  std::vector<ConversionFailure> const cases = {
    {"negative error code", failingParse<ErrorImagesResult>(rows({"u", "c", "e"}, {{"u", "1", "2"}, {"v", "", "-1"}})), "strtou"},
    {"engine version above 32 bits", failingParse<TessivVersionInfosResult>(rows({"a", "b"}, {{"1", "99999999999"}})), "strtou"},
    {"descriptor table number", failingParse<DescriptorTableResult>(rows({"d", "a", "b"}, {{"", "-2", "0"}})), "strtou"},
    {"analysis status above 32 bits", failingParse<ImagesAnalysisStatusResult>(rows({"u", "c", "s"}, {{"u", "-1", "4294967296"}})), "strtou"},
    {"plug-in version missing", failingParse<ImagesPluginsResult>(rows({"i", "u", "c", "p", "a", "b"}, {{"1", "u", "0", "P", "1", "0"}, {"2", "v", "0", "Q", "", "0"}})), "stoi"},
  };
  // Rows parsed before the failing one, per case: the error-images and plug-in cases fail on their
  // second row and keep one, the other three fail on their first row.
  std::vector<std::size_t> const keptBefore = {1, 0, 0, 0, 1};
  // clang-format on
  for (std::size_t i = 0; i < cases.size(); ++i) {
    std::string description;
    std::size_t count = 0;
    cases[i].parse(description, count);
    EXPECT_EQ(description, failed + cases[i].exceptionText + " | " + cases[i].exceptionText)
        << cases[i].rule;
    EXPECT_EQ(count, keptBefore[i]) << cases[i].rule << ": rows before the failing one stay";
  }
}

// Tag lists come as json_group_array writes them; a cell in any other form
// fails the result with one text, whatever is wrong with it, and the rows
// before it stay.
TEST(QueryResultParserTest, MalformedTagListFailsTheResultAndThrows) {
  std::string const notTexts = "not a JSON array of texts";
  // Every malformed cell gives this one text, in both the result and the exception.
  std::string const expected = std::string(texts::kUnreadableCell) + notTexts + " | " + notTexts;
  // clang-format off
  std::pair<std::string, std::string> const cells[] = {
    {"names joined by ';'",            "sky;tree"},
    {"blanks only",                    " "},
    {"list not closed",                "[\"sky\""},
    {"text not closed",                "[\"sky]"},
    {"comma after the last text",      "[\"sky\",]"},
    {"comma missing",                  "[\"sky\" \"tree\"]"},
    {"more after the list",            "[\"sky\"] x"},
    {"second list",                    "[][]"},
    {"a text, not a list",             "\"sky\""},
    {"an object",                      "{\"a\":\"b\"}"},
    {"a number in the list",           "[1]"},
    {"null in the list",               "[null]"},
    {"a list in the list",             "[[\"sky\"]]"},
    {"unknown escape",                 "[\"a\\q\"]"},
    {"escape at the end",              "[\"a\\"},
    {"code point not in hex",          "[\"\\u12G4\"]"},
    {"code point cut short",           "[\"\\u12\"]"},
    {"trailing surrogate alone",       "[\"\\udc00\"]"},
    {"leading surrogate alone",        "[\"\\ud800\"]"},
    {"leading surrogate, no trailing", "[\"\\ud800\\u0041\"]"},
    {"single quotes",                  "['sky']"},
    {"control character not escaped",  "[\"a\x01\"]"},
  };
  // clang-format on
  for (auto const& [what, cell] : cells) {
    std::string description;
    std::size_t count = 0;
    // The first row's ["ok"] is well formed, so the cell under test is always in the second row.
    failingParse<AnnotationsResult>(
        rows({"i", "r", "names"}, {{"1", "2", "[\"ok\"]"}, {"3", "4", cell}}))(description, count);
    EXPECT_EQ(description, expected) << what;
    EXPECT_EQ(count, 1u) << what << ": rows before the failing one stay";
  }
  std::string description;
  std::size_t count = 0;
  // The same check through the list read by custom ids, whose names cell is the second column.
  failingParse<AnnotationsByCustomIdsResult>(rows({"c", "names"}, {{"9", "sky;tree"}}))(description,
                                                                                        count);
  EXPECT_EQ(description, expected) << "the list by custom ids reads the same way";
}

// Rows narrower than a rule reads were read past the end of the cells; a
// counting statement without a row reported a count nobody had read.
TEST(QueryResultParserTest, TooFewCellsFailTheResultWithoutReading) {
  // Short rows fail with the too-few-cells text and no exception, before any cell is converted.
  std::string const failed = "failed: " + std::string(texts::kTooFewCells);
  RawQueryResult shortStride = rows({"i", "r", "n"}, {{"1", "2", "a"}, {"3", "4", "b"}});
  // Two rows of three cells minus the last cell leaves five, so the second row is one cell short.
  shortStride.cells.pop_back();
  // A count statement with no row fails rather than reporting a count.
  EXPECT_EQ(parsedAs<CountResult>(rows({"COUNT(*)"}, {})), failed);
  // Regions are read seven cells to a row, as the regions case in the table shows; three are
  // given.
  EXPECT_EQ(parsedAs<RegionsResult>(rows({"u", "c", "r"}, {{"u", "1", "2"}})), failed);
  EXPECT_EQ(parsedAs<AnnotationsResult>(shortStride), failed);
  // Retrieval needs at least its four fixed columns, id, distance, file URI and custom id; three
  // are given.
  EXPECT_EQ(parsedAs<RetrievalResult>(rows({"id", "distance", "file_uri"}, {{"1", "0", "u"}})),
            failed);
  // The tags-with-confidences rule reads seven cells to a row; one is given.
  EXPECT_EQ(parsedAs<AnnotationsWithConfidencesResult>(rows({"a"}, {{"1"}})), failed);
}

// The cell check of the retrieval and image-data rules covered only their
// fixed columns, so a short last row had its region-id, thumbnail, descriptor
// or custom-id cell read past the end of the cells.
TEST(QueryResultParserTest, ShortRowsWithOptionalColumnsFailWithoutReading) {
  std::string const failed = "failed: " + std::string(texts::kTooFewCells);
  // Takes its own copy and drops the last cell, so the column names still promise an optional
  // column that the last row lacks.
  auto withoutLastCell = [](RawQueryResult raw) {
    raw.cells.pop_back();
    return raw;
  };
  // clang-format off
  std::vector<std::pair<std::string, std::string>> const cases = {
    {"retrieval, region id", parsedAs<RetrievalResult>(withoutLastCell(rows({"id", "distance", "file_uri", "custom_id", "region_id"}, {{"1", "0", "u", "", "6"}})))},
    {"retrieval, thumbnail", parsedAs<RetrievalResult>(withoutLastCell(rows({"id", "distance", "file_uri", "custom_id", "region_id", "thumbnail_data"}, {{"1", "0", "u", "", "6", "jp"}, {"2", "0", "v", "", "7", "jp"}})))},
    {"retrieval, seventh column", parsedAs<RetrievalResult>(withoutLastCell(rows({"id", "distance", "file_uri", "custom_id", "region_id", "thumbnail_data", "d"}, {{"1", "0", "u", "", "6", "jp", "abcd"}})))},
    {"image data, custom id", parsedAs<ImageDataResult>(withoutLastCell(rows({"image_id", "file_uri", "custom_id"}, {{"1", "u", "9"}})))},
    {"image data, thumbnail", parsedAs<ImageDataResult>(withoutLastCell(rows({"image_id", "file_uri", "custom_id", "thumbnail_data"}, {{"1", "u", "9", "j"}})))},
  };
  // clang-format on
  for (auto const& [rule, outcome] : cases) EXPECT_EQ(outcome, failed) << rule;
}

// The base result and the plain vector and deque results have no parse of their own: dispatch
// throws std::runtime_error with this text and leaves the description at its default, showing
// nothing was filled.
TEST(QueryResultParserTest, RootAndPlainContainersAreNotImplemented) {
  DatabaseOperationResult root;
  VectorDatabaseOperationResult<std::string> plainVector;
  DequeDatabaseOperationResult<std::string> plainDeque;
  RawQueryResult const raw = rows({"a"}, {{"x"}});
  for (DatabaseOperationResult* result :
       std::initializer_list<DatabaseOperationResult*>{&root, &plainVector, &plainDeque}) {
    try {
      parser().dispatch(*result, raw);
      ADD_FAILURE() << "expected the not-implemented answer";
    } catch (std::runtime_error const& e) {
      EXPECT_STREQ(e.what(),
                   "QueryResultParser: parse is not implemented for this OperationResult");
    }
    EXPECT_EQ(result->description(), "Default description") << "nothing was filled";
  }
  EXPECT_EQ(plainVector.tag(), root.tag()) << "a plain container answers the root's tag";
}

}  // namespace
}  // namespace qor::tessiv::engine::database::sqlite
