/*
 * Checks the tag numbering and dispatch tables of the Request and Reply families. FamilyCensus is
 * a visitor over a whole family whose answer for each object is its class's 1-based position in
 * the family's TypeList, so a wrong table slot shows up as a wrong number. A global test
 * environment builds both visitors before any test. The tests then read each class's tag and table
 * slot and compare them with an expected list of names. Last, they dispatch sample objects through
 * a root reference and check that each reaches its own class's entry.
 */
#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "qor/tessiv/engine/Visitor.hpp"
#include "qor/tessiv/engine/messages/AllReplies.hpp"
#include "qor/tessiv/engine/messages/AllRequests.hpp"

namespace qor::tessiv::engine {
namespace {

using messages::Reply;
using messages::Request;

// Returns the 1-based index of T in the list, or 0 when T is absent; for TypeList<A, B, C> and T =
// B the flags are {false, true, false} and the result is 2, and with repeats the first match wins.
template <class T, class... Types>
constexpr std::size_t positionIn(TypeList<Types...>) {
  // The pack expands to one flag per listed type; the array needs at least one type to be well
  // formed.
  constexpr bool matches[] = {std::is_same_v<T, Types>...};
  for (std::size_t i = 0; i < sizeof...(Types); ++i) {
    if (matches[i]) {
      return i + 1;
    }
  }
  return 0;
}

// A visitor over a whole family that answers, for every object, the position
// of its class in the family's list (the root being 1).
template <class Root>
class FamilyCensus : public Visitor<std::size_t, Root const> {
 public:
  using Classes = typename FamilyClasses<Root>::type;

  // Used as the table's invoker: the requires check must hold for every listed class or
  // compilation stops with the message, and only then does the call reach position.
  struct VisitInvoker {
    template <class V, class T, class... Args>
    static std::size_t invoke(V& visitor, T& object, Args&&...) {
      static_assert(
          requires(OwnOverload<T> own) { visitor.position(own); },
          "FamilyCensus: a listed class has no position overload of its own");
      return visitor.position(object);
    }
  };

  // Building a census registers this visitor and its invoker for the whole family; the environment
  // below relies on that side effect.
  FamilyCensus() { this->template visitsFamily<FamilyCensus>(VisitInvoker{}); }

  // T is the static type the table hands in, so the result is the position of the class whose slot
  // was taken.
  template <class T>
  std::size_t position(T const&) {
    return positionIn<T>(Classes{});
  }
};

using RequestCensus = FamilyCensus<Request>;
using ReplyCensus = FamilyCensus<Reply>;

// The families must be numbered by their tables before anything asks a
// message for its tag, as the engine does at start; build both tables before
// any test runs.
class BuildTablesFirst : public ::testing::Environment {
 public:
  // Both visitors are built and dropped at once; only the table build their constructors trigger
  // matters.
  void SetUp() override {
    RequestCensus requests;
    ReplyCensus replies;
  }
};

::testing::Environment* const kBuildTablesFirst =
    ::testing::AddGlobalTestEnvironment(new BuildTablesFirst);

// Turns a type's mangled name into readable text through the C++ ABI demangler, falling back to
// the raw name when the status is non-zero; the unique_ptr frees the demangler's buffer with
// std::free.
std::string demangled(std::type_info const& type) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 ? std::string(name.get()) : std::string(type.name());
}

// What each class of a family looks like after the table build: its name,
// the tag it was given and whether the table slot of that tag calls its own
// entry.
struct Numbered {
  std::string name;
  Tag tag;
  bool ownEntry;
};

// Reads T's tag from the root's tag holder and checks that this slot points to the thunk for this
// very visitor, class and invoker; the bound test comes first so a tag past the table end yields
// false instead of an out-of-range read.
template <class V, class T>
Numbered numberedClass(typename V::VTableType const& table) {
  using Base = typename V::VisitorType;
  using Invoker = typename V::VisitInvoker;
  const Tag tag = tagHolder<T const, typename Base::RootType const>().load();
  const bool ownEntry = tag < table.size() && table[tag] == &Base::template thunk<V, T, Invoker>;
  return Numbered{demangled(typeid(T)), tag, ownEntry};
}

template <class V, class... Types>
std::vector<Numbered> numbered(TypeList<Types...>) {
  // Fetches the static table for this visitor, invoker and class list; the pack expansion yields
  // one Numbered per class in list order.
  auto const& table = *getStaticVTable<V, typename V::VisitInvoker, Types...>();
  return {numberedClass<V, Types>(table)...};
}

template <class V>
void expectNumberedInTableOrder(std::vector<std::string> const& expectedNames) {
  // A visitor is constructed first so the family's table is built before it is read.
  V visitor;
  const std::vector<Numbered> classes = numbered<V>(typename V::Classes{});
  ASSERT_EQ(classes.size(), expectedNames.size());
  for (std::size_t i = 0; i < classes.size(); ++i) {
    SCOPED_TRACE(expectedNames[i]);
    EXPECT_EQ(classes[i].name, "qor::tessiv::engine::messages::" + expectedNames[i]);
    // Tags are expected to equal list positions, so the root holds tag 1 and tag 0 names no class.
    EXPECT_EQ(classes[i].tag, i + 1);
    EXPECT_TRUE(classes[i].ownEntry);
  }
  using Root = typename V::VisitorType::RootType;
  // The family's tag counter must equal the list length (60 requests, 35 replies), so no class
  // outside the list took a tag.
  EXPECT_EQ(tagCounter<Root const>().load(), expectedNames.size())
      << "no class outside the list was numbered";
}

TEST(MessageFamilies, RequestsAreNumberedInTableOrder) {
  // The order here must match the family list exactly, since each class's tag is its position in
  // it.
  expectNumberedInTableOrder<RequestCensus>({
      "Request",
      "ImageClusteringRequest",
      "GetAnnotationsRequest",
      "GetAnnotationsByCustomIdsRequest",
      "GetAnnotationListRequest",
      "GetAnnotationsWithConfidencesRequest",
      "GetImagesWithSpecialStatusRequest",
      "GetTessivInfoRequest",
      "GetImagesRequest",
      "GetErrorImagesRequest",
      "GetRecommendedTagsRequest",
      "GetRegionsRequest",
      "GetRegionsIdsRequest",
      "GetRegionsByIdsRequest",
      "CalculateRegionsRequest",
      "GetDescriptorsRequest",
      "GetSimilarImagesRequest",
      "GetImagesByTextDescriptionRequest",
      "GetSimilarFacesRequest",
      "GetDistanceLimitRequest",
      "ConvertDistanceLimitRequest",
      "GetPluginVersionInformationRequest",
      "InvalidRequest",
      "RegisterImagesRequest",
      "UpdateImagesRequest",
      "CompleteImagesRequest",
      "GetFileUrisByIdsRequest",
      "GetIdsByFileUrisRequest",
      "GetImagesInDirectoryRequest",
      "GetThumbnailsRequest",
      "OptimizeDatabaseRequest",
      "BackupDatabaseRequest",
      "GetImagesRegistrationStatusRequest",
      "CheckDatabaseIntegrityRequest",
      "UpdateFileUrisRequest",
      "UpdateFileUriRequest",
      "AddAnnotationsRequest",
      "ConfirmAnnotationsRequest",
      "RemoveAnnotationRelationsRequest",
      "RenameCustomAnnotationRequest",
      "RemoveAnnotationsRequest",
      "RemoveFaceRegionsRequest",
      "RotateRegionsForImagesRequest",
      "GetUpdateStepsRequest",
      "AddUpdateStepRequest",
      "UpdateTaggerRequest",
      "RemovePluginsRequest",
      "FindDuplicateImagesRequest",
      "FilterDuplicateImagesByFileHashesRequest",
      "PerformAutoCullingRequest",
      "ImageSortingRequest",
      "LoadResourcesRequest",
      "GetAsyncTaskStatusRequest",
      "CancelAsyncTaskRequest",
      "RepairBitcodesRequest",
      "GetNumberOfImagesRequiringBitcodeRepairRequest",
      "GetEntireImageRegionIdRequest",
      "AddRegionRequest",
      "GetAsyncTaskResultRequest",
      "DeregisterImagesRequest",
  });
}

TEST(MessageFamilies, RepliesAreNumberedInTableOrder) {
  expectNumberedInTableOrder<ReplyCensus>({
      "Reply",
      "AnnotationsReply",
      "AnnotationsByCustomIdsReply",
      "AnnotationListReply",
      "AnnotationsWithConfidencesReply",
      "TessivInfoReply",
      "RecommendedTagsReply",
      "RegionsReply",
      "RegionsIdsReply",
      "RawRegionsReply",
      "UpdatedRegionsReply",
      "UnregisteredRegionsReply",
      "DescriptorsReply",
      "ImagesReply",
      "SimilarFacesImagesReply",
      "DistanceLimitReply",
      "ErrorImagesReply",
      "StatusReply",
      "ImagesStatusReply",
      "UpdateImagesReply",
      "FileUrisByIdsReply",
      "IdsByFileUrisReply",
      "ImagesInDirectoryReply",
      "RegisteredImagesReply",
      "ImageClusteringReply",
      "ThumbnailsReply",
      "ImagesRegistrationStatusReply",
      "DatabaseIntegrityReply",
      "UpdateStepsReply",
      "PluginVersionsReply",
      "CountReply",
      "IdReply",
      "DuplicateImagesReply",
      "AsyncTaskIdReply",
      "AsyncTaskStatusReply",
  });
}

// Objects reach their own class's entry through the root, also the classes
// with a second base and the two that share their fields with each other.
TEST(MessageFamilies, DispatchReachesTheConcreteClass) {
  RequestCensus requests;
  using RequestList = RequestCensus::Classes;
  // Built in an immediately invoked lambda because unique_ptr cannot be copied out of an
  // initializer list.
  const std::vector<std::pair<std::unique_ptr<Request>, std::size_t>> requestCases = [] {
    std::vector<std::pair<std::unique_ptr<Request>, std::size_t>> cases;
    // A plain Request must answer 1, the root's own position.
    cases.emplace_back(std::make_unique<Request>(), 1);
    cases.emplace_back(std::make_unique<messages::GetImagesRequest>(true),
                       positionIn<messages::GetImagesRequest>(RequestList{}));
    cases.emplace_back(
        std::make_unique<messages::GetRegionsRequest>(std::vector<RegisteredImage>{}),
        positionIn<messages::GetRegionsRequest>(RequestList{}));
    cases.emplace_back(
        std::make_unique<messages::GetRegionsIdsRequest>(std::vector<RegisteredImage>{}),
        positionIn<messages::GetRegionsIdsRequest>(RequestList{}));
    cases.emplace_back(
        std::make_unique<messages::DeregisterImagesRequest>(std::vector<Directory>{}),
        positionIn<messages::DeregisterImagesRequest>(RequestList{}));
    cases.emplace_back(
        std::make_unique<messages::RegisterImagesRequest>(std::deque<UnregisteredImage>{}),
        positionIn<messages::RegisterImagesRequest>(RequestList{}));
    return cases;
  }();
  for (auto const& [request, position] : requestCases) {
    // Dispatch goes through a Request reference, so only the table lookup on the dynamic class can
    // produce the concrete position.
    EXPECT_EQ(requests.dispatch(*request), position) << demangled(typeid(*request));
  }

  ReplyCensus replies;
  using ReplyList = ReplyCensus::Classes;
  messages::AnnotationsReply const annotations({});
  messages::StatusReply const status(error_handling::SUCCESS, "");
  EXPECT_EQ(replies.dispatch(annotations), positionIn<messages::AnnotationsReply>(ReplyList{}));
  EXPECT_EQ(replies.dispatch(status), positionIn<messages::StatusReply>(ReplyList{}));
  // A temporary works because the census visits Reply const; a bare root answers 1.
  EXPECT_EQ(replies.dispatch(Reply{}), 1u);
}

}  // namespace
}  // namespace qor::tessiv::engine
