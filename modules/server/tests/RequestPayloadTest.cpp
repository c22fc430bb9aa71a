// The payloads of the request types: photo entries, variants, maps, nested
// lists, culling clusters, and the cases at the edges of each type's form.

#include <memory>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "AllocationProbe.hpp"
#include "Frames.hpp"
#include "LogCapture.hpp"
#include "qor/lrplugin/request_handling/RequestParser.hpp"
#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"

namespace qor::lrplugin::request_handling {
namespace {

using testing::bytes;
using testing::LogCapture;

// Parses the hex notation as one request frame and downcasts it to R. A wrong type records a
// failure but still returns null, so every caller must ASSERT_NE on the result before using it.
template <class R>
std::shared_ptr<R> _parseAs(std::string const& notation) {
  // bytes() turns the spaced hex and quoted text of the notation into the raw frame that the
  // parser reads.
  auto const request = RequestParser::parseRequest(bytes(notation));
  auto typed = std::dynamic_pointer_cast<R>(request);
  // Streaming the notation into the failure message shows which frame produced the wrong request
  // type.
  EXPECT_NE(typed, nullptr) << notation;
  return typed;
}

// True only when the parser returns a BadRequest whose code is UNREADABLE. A request of any other
// type, or a BadRequest with another code, counts as not refused.
bool _refused(std::string const& notation) {
  auto const* bad =
      dynamic_cast<BadRequest const*>(RequestParser::parseRequest(bytes(notation)).get());
  return bad != nullptr && bad->errorCode() == BadRequest::UNREADABLE;
}

// Photo entries

TEST(PhotoEntryTest, AnyNonZeroAliasByteReadsExactlyOneAlias) {
  // Two different non-zero alias bytes must give the same result: exactly one alias entry, not
  // seven entries when the byte is 07.
  for (std::string const aliasByte : {"01", "07"}) {
    auto const request =
        _parseAs<InitializePhotosRequest>("1e 01 01000000 05000000 05000000'a.jpg' 06 00 01 " +
                                          aliasByte + " 09000000 05000000'b.jpg' 00 | 01");
    // ASSERT stops this iteration before photos() would be called on a null pointer.
    ASSERT_NE(request, nullptr);
    ASSERT_EQ(request->photos().size(), 1u);
    // The frame's "06 00 01" after the path maps to orientation 6, ignore-orientation false and
    // grayscale true, as the checks below show.
    UninitializedPhoto const& photo = request->photos()[0];
    EXPECT_EQ(photo.customId(), 5);
    EXPECT_EQ(photo.filePath(), "a.jpg");
    EXPECT_EQ(photo.exifOrientation(), 6);
    EXPECT_FALSE(photo.ignoreExifOrientation());
    EXPECT_TRUE(photo.convertToGrayscale());
    ASSERT_NE(photo.alias(), nullptr);
    EXPECT_EQ(photo.alias()->customId(), 9);
    EXPECT_EQ(photo.alias()->filePath(), "b.jpg");
    EXPECT_TRUE(photo.alias()->ignoreExifOrientation());
    // The alias's own entry carries no further alias, so the nesting stops at one level.
    EXPECT_EQ(photo.alias()->alias(), nullptr);
    // The trailing 01 after the single entry is the parallelism flag of the request itself.
    EXPECT_TRUE(request->limitParallelism());
  }
}

// Request type 0x37 carries its crop flag and values inside the photo entry. The four crop values
// in the frame are compared against CropInfo's own argument order, so reordering either the frame
// layout or the constructor breaks this test.
TEST(PhotoEntryTest, CropValuesTravelAsX1Y1X2Y2) {
  auto const request = _parseAs<ExtendedAnalysisRequest>(
      "1e 37 01000000 0b000000 01000000'x' 00 01 00 | 01 cdcccc3d cdcc4c3e 6666663f cdcc4c3f "
      "00000040 0000c03f");
  ASSERT_NE(request, nullptr);
  // at(0) throws if no entry was read, rather than reading past the end.
  UninitializedPhoto const& photo = request->photos().at(0);
  ASSERT_TRUE(photo.hasCropInfo());
  EXPECT_EQ(photo.cropInfo(), CropInfo(0.1f, 0.9f, 0.2f, 0.8f, 2.0f, 1.5f));
}

// With the crop flag at zero, cropInfo() still returns a value: 0 to 1 on both axes, the whole
// image.
TEST(PhotoEntryTest, WithoutTheCropFlagTheCropIsTheWholeImage) {
  auto const request =
      _parseAs<CompletePhotosRequest>("1e 10 01000000 03000000 01000000'p' 01 00 00 00 | 00");
  ASSERT_NE(request, nullptr);
  EXPECT_FALSE(request->photos().at(0).hasCropInfo());
  EXPECT_EQ(request->photos().at(0).cropInfo(), CropInfo(0, 1, 0, 1, 0, 1));
}

// Pairs a frame that must be refused with a piece of text that must appear in the captured log.
struct EntryRefusal {
  std::string frame;
  std::string log;
};

// Lets gtest print the frame of a failing case instead of raw struct bytes.
void PrintTo(EntryRefusal const& c, std::ostream* os) { *os << "frame " << c.frame; }

class EntryRefusalTest : public ::testing::TestWithParam<EntryRefusal> {};

TEST_P(EntryRefusalTest, RefusesTheWholeRequest) {
  // The capture must exist before parsing starts so that it collects the parser's log lines.
  // log.text() is printed when the expected text is absent.
  LogCapture log;
  EXPECT_TRUE(_refused(GetParam().frame));
  EXPECT_TRUE(log.has(GetParam().log)) << log.text();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Entries, EntryRefusalTest, ::testing::Values(
  // five crop values where six are needed; the position is that of the first
  EntryRefusal{"1e 37 01000000 0b000000 01000000'x' 00 01 00 01 cdcccc3d cdcc4c3e 6666663f cdcc4c3f 00000000",
               "parsing error: parsing error. Expected croping information at position 19"},
  EntryRefusal{"1e 01 01000000 05000000 01000000'a' 00 00 00 00 01 00000000",
               "parsing error: parsing error. Expected croping information at position 20"},
  // type 1 needs five bytes after the path, type 16 one; type 28 checks nothing
  EntryRefusal{"1e 01 01000000 05000000 01000000'a' 00 00 00 00",
               "parsing error. Expected exifOrientation and length of alias list"},
  EntryRefusal{"1e 10 01000000 05000000 01000000'a'",
               "parsing error. Expected exifOrientation"},
  EntryRefusal{"1e 1c 01000000 05000000 01000000'a'",
               "parsing error: RequestParser: parsing error. Expected one byte value"},
  // an empty path
  EntryRefusal{"1e 10 01000000 05000000 00000000 00 00 00 00 00",
               "parsing error: RequestParser: parsing error. Expected length of string"},
  // an empty alias path
  EntryRefusal{"1e 01 01000000 05000000 01000000'a' 00 00 00 01 09000000 00000000 00 00",
               "parsing error: RequestParser: parsing error. Expected length of string"},
  // a NUL in a path: "p.jpg\0.txt" loaded "p.jpg", and a backup to
  // "nul\0.db" wrote "nul"; the same holds for every string
  EntryRefusal{"1e 10 01000000 05000000 0b000000'p.jpg' 00 '.txt' 00 00 00 00",
               "parsing error: RequestParser: parsing error. NUL byte in string at 19"},
  EntryRefusal{"1e 22 03000000'a.b' 07000000'nul' 00 '.db'",
               "parsing error: RequestParser: parsing error. NUL byte in string at 16"},
  EntryRefusal{"1e 35 03000000'a' 00 'b'",
               "parsing error: RequestParser: parsing error. NUL byte in string at 7"}));
// clang-format on

// Search requests

TEST(SearchPayloadTest, OnlySelectorOneReadsExamplesAsCustomIds) {
  // Every selector other than 01, including 00, 02 and ff, reads the example list as strings.
  for (std::string const selector : {"00", "02", "ff"}) {
    auto const request = _parseAs<GetSimilarPhotosRequest>(
        "1e 02 0a000000 00 01 000080bf 00000000 " + selector + " 01000000 01000000'x' 00000000");
    ASSERT_NE(request, nullptr);
    // std::get throws bad_variant_access if the variant holds the other alternative, which fails
    // the test.
    EXPECT_EQ(std::get<std::vector<std::string>>(request->examplePhotos()),
              std::vector<std::string>{"x"});
  }
  // Only selector 01 reads each example as a 4-byte id, so 2a000000 becomes 42.
  auto const byId = _parseAs<GetSimilarPhotosRequest>(
      "1e 02 0a000000 00 01 000080bf 00000000 01 01000000 2a000000 00000000");
  ASSERT_NE(byId, nullptr);
  EXPECT_EQ(std::get<std::vector<int>>(byId->examplePhotos()), std::vector<int>{42});
}

TEST(SearchPayloadTest, TheSecondKeywordListsAreExcludedKeywords) {
  // The first keyword list is empty and the second holds "rain". The check shows that the second
  // list lands in excludedTags.
  auto const keyword = _parseAs<GetPhotosByKeywordRequest>(
      "1e 0c 00 00 00 00000000 00000000 00 01000000 04000000'rain' 00000000");
  ASSERT_NE(keyword, nullptr);
  EXPECT_EQ(keyword->excludedTags(), std::vector<std::string>{"rain"});
  EXPECT_FALSE(keyword->useReSort());
}

// The region map has two entries, both for photo 5: the first with regions {1, 2}, the second with
// {3}.
TEST(SearchPayloadTest, ARepeatedExamplePhotoKeepsItsFirstRegions) {
  auto const request = _parseAs<GetSimilarFacesRequest>(
      "1e 17 0a000000 00000000 00000000 00 00000000 000080bf 01000000 05000000 "
      "| 02000000 05000000 02000000 01000000 02000000 | 05000000 01000000 03000000 "
      "| 01 00000000");
  ASSERT_NE(request, nullptr);
  // Only the first entry for photo 5 is kept. The later {3} neither replaces nor extends it.
  EXPECT_EQ(request->regionIdsByPhoto(),
            (GetSimilarFacesRequest::RegionIdsByPhoto{{5, std::vector<int>{1, 2}}}));
  EXPECT_EQ(request->conjunction(), 1);
  EXPECT_EQ(request->distanceLimit(), -1.0f);
}

// A zero-length prompt is refused in two different ways, depending on how many bytes follow.
TEST(SearchPayloadTest, TheTextPromptIsCheckedBeforeAndWhileReading) {
  {
    LogCapture log;
    // Only three bytes follow the empty prompt here. The buffer length check fails before the
    // string is read, hence "Expected more buffer".
    EXPECT_TRUE(_refused("1e 33 00000000 01 00000000 00000000 000000"));
    EXPECT_TRUE(log.has("parsing error. Expected more buffer")) << log.text();
  }
  {
    LogCapture log;
    // With enough bytes after it, the zero length itself is refused by the string reader.
    EXPECT_TRUE(_refused("1e 33 00000000 01 00000000 00000000 00000000"));
    EXPECT_TRUE(log.has("parsing error: RequestParser: parsing error. Expected length of string"))
        << log.text();
  }
  // Any language byte is taken; the handler refuses what it does not know.
  auto const request =
      _parseAs<GetPhotosByTextPromptRequest>("1e 33 03000000'dog' 07 0a000000 0000003f 00000000");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->language(), 7);
  EXPECT_TRUE(request->searchPhotoIds().empty());
}

TEST(SearchPayloadTest, AnyNonZeroByteIsTrue) {
  // A flag byte of 02 reads as true, just as 01 would.
  auto const request = _parseAs<GetPhotoFaceRegionsRequest>("1e 18 05000000 02 00000000 00000000");
  ASSERT_NE(request, nullptr);
  EXPECT_TRUE(request->useImageData());
}

// Payloads at their minimum

TEST(MinimumPayloadTest, TaskResultNeedsItsKindByte) {
  // The task id alone is not enough. The frame is refused for lacking its one-byte result kind.
  LogCapture log;
  EXPECT_TRUE(_refused("1e 29 09000000"));
  EXPECT_TRUE(log.has("parsing error. Expected more buffer")) << log.text();
  auto const request = _parseAs<GetAsyncTaskResultDuplicatesRequest>("1e 29 09000000 02");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->taskId(), 9u);
  EXPECT_EQ(request->resultKind(), 2);
}

// Payload of 4+1 (name P) + 4+1 (name C) + 1 (type) + 4 + 4 (two empty lists) = 19 bytes. The
// subcollection byte 9 is taken as it stands and cast to the enum.
TEST(MinimumPayloadTest, SortingWithOneByteNamesAndEmptyListsFitsIn19Bytes) {
  auto const request = _parseAs<SortCullingClusterPhotosRequest>(
      "1e 3e 01000000'P' 01000000'C' 09 00000000 00000000");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->subcollectionType(), static_cast<model::CullingSubcollectionType>(9));
  EXPECT_TRUE(request->photoIds().empty());
  EXPECT_TRUE(request->sortingCriteria().empty());
}

// Payload of 4+1 (P) + 1 + 4+1 (o) + 4+1 (n) = 16 bytes.
TEST(MinimumPayloadTest, RenamingWithOneCharacterNamesFitsIn16Bytes) {
  auto const request =
      _parseAs<RenameCullingClusterRequest>("1e 43 01000000'P' 02 01000000'o' 01000000'n'");
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->oldName(), "o");
  EXPECT_EQ(request->newName(), "n");
  LogCapture log;
  // The new name is replaced by a single 00 byte, too short for its 4-byte length, so the frame is
  // refused.
  EXPECT_TRUE(_refused("1e 43 01000000'P' 02 01000000'o' 00"));
  EXPECT_TRUE(log.has("parsing error. Expected more buffer")) << log.text();
}

// Culling clusters

TEST(CullingPayloadTest, OnlyVerificationAcceptsAnEmptyClusterName) {
  // A verification request carrying one cluster with an empty name and photo 7 is accepted.
  auto const verify = _parseAs<VerifyCullingProjectRequest>(
      "1e 39 01000000'P' 00 01000000 00000000 02 01000000 07000000");
  ASSERT_NE(verify, nullptr);
  EXPECT_FALSE(verify->checkExtendedAnalysis());
  ASSERT_EQ(verify->clusters().size(), 1u);
  // The expected cluster is built with CONTENT, photo 7, no regions and renamed false.
  EXPECT_EQ(verify->clusters()[0],
            model::CullingCluster("", model::CullingSubcollectionType::CONTENT, {7}, {}, false));

  LogCapture log;
  // The configuration block of the 0x3f request, which precedes its cluster list.
  std::string const configuration =
      "00 00 00 00 | 00 00000000 00 00000000 00 01 00000000 00000000 00 05 00 00000000 00000000 "
      "| 00 01 00 01 | 00 01 00000000 00000000 00000000 01 01000000 00000000";
  // The same empty-name cluster inside the 0x3f request is refused by the string reader, unlike
  // verification.
  EXPECT_TRUE(_refused("1e 3f 01000000'P' " + configuration + " 01000000 00000000 02 00000000"));
  EXPECT_TRUE(log.has("parsing error: RequestParser: parsing error. Expected length of string"))
      << log.text();
}

// Counts from outside

struct ForgedCount {
  // Used as the test's name suffix through the lambda in INSTANTIATE_TEST_SUITE_P.
  std::string name;
  std::string frame;
  std::string log;
};

// Prints only the case name, so a failure shows which count was forged.
void PrintTo(ForgedCount const& c, std::ostream* os) { *os << c.name; }

class ForgedCountTest : public ::testing::TestWithParam<ForgedCount> {};

// A count of 0xffffffff in a frame of a few bytes must neither size storage
// nor run for long: the frame is refused with code 1 and no allocation comes
// near what the count claims.
TEST_P(ForgedCountTest, IsRefusedWithoutALargeAllocation) {
  LogCapture log;
  // Resets the probe after the log capture is set up, so only allocations made while parsing are
  // measured.
  testing::resetAllocations();
  EXPECT_TRUE(_refused(GetParam().frame));
  // 1 << 16 is 65536 bytes, far below what a count of 0xffffffff would ask for.
  EXPECT_LT(testing::largestAllocation(), std::size_t{1} << 16);
  EXPECT_TRUE(log.has(GetParam().log)) << log.text();
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Counts, ForgedCountTest, ::testing::Values(
  // Refining and filtering sized the outer list from the count before reading
  // any inner list: 0xffffffff empty lists asked for about 100 GB.
  ForgedCount{"RefineOuterList", "1e 26 02 ffffffff 00000000 00000000",
              "parsing error: parsing error. Expected list of lists at position 7 ( buffer 0 0 ...)"},
  ForgedCount{"RefineThumbnailLists", "1e 26 02 00000000 ffffffff 00000000",
              "parsing error: parsing error. Expected list of lists at position 11 ( buffer 0 0 ...)"},
  ForgedCount{"FilterOuterList", "1e 27 ffffffff 00000000",
              "parsing error: parsing error. Expected list of lists at position 6 ( buffer 0 0 ...)"},
  ForgedCount{"FilterPathLists", "1e 27 00000000 ffffffff 00",
              "parsing error: parsing error. Expected list of lists at position 10"},
  ForgedCount{"ListOfValues", "1e 03 ffffffff 01000000",
              "parsing error: parsing error. Expected list of values at position 6 ( buffer 1 0 ...)"},
  ForgedCount{"ListOfBytes", "1e 18 05000000 01 00000000 ffffffff 00",
              "parsing error: parsing error. Expected list of one byte values at position 15"},
  ForgedCount{"ListOfStrings", "1e 3d ffffffff 01000000'a'",
              "parsing error: parsing error. Expected list of string at position 6 ( buffer 1 0 ...)"},
  ForgedCount{"PhotoEntries", "1e 1c ffffffff 05000000 01000000'a' 00 00 00 00",
              "parsing error: RequestParser: parsing error. Expected 4 byte value"},
  ForgedCount{"RegionMap",
              "1e 17 00000000 00000000 00000000 00 00000000 00000000 00000000 ffffffff 05000000 00000000",
              "parsing error: RequestParser: parsing error. Expected 4 byte value"},
  ForgedCount{"Clusters", "1e 39 01000000'P' 00 ffffffff 00000000 02 00000000",
              "parsing error: RequestParser: parsing error. Expected 4 byte value"},
  ForgedCount{"StringLength", "1e 35 ffffffff 'abc'",
              "parsing error: RequestParser: parsing error. Expected string"}),
  [](auto const& info) { return info.param.name; });
// clang-format on

}  // namespace
}  // namespace qor::lrplugin::request_handling
