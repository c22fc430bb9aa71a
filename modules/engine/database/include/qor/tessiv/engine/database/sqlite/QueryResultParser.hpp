#pragma once

#include <utility>

#include "qor/tessiv/engine/Visitor.hpp"
#include "qor/tessiv/engine/database/results/DatabaseOperationResultList.hpp"
#include "qor/tessiv/engine/database/sqlite/TransactionQueries.hpp"

namespace qor::tessiv::engine::database::sqlite {

// Fills a database result from the raw rows of its operation's last statement.
// The database transaction dispatches the result by its tag to the parse
// overload of its class. Every class of the result list must have an overload
// of its own, else the parser does not compile; one whose parsing comes later
// gets an overload that calls throwOperationResultNotImplemented().
//
// Every overload first takes the status from the raw result: an error text
// gives status false with that text as description, and nothing else is
// touched. Otherwise the status is true with an empty description and the rows
// are converted into the result's members; the parser trusts the statement's
// column layout and reads cells by position. When the rows cannot be read, the
// result reports it with status false and a description from ParserTexts.hpp:
// too few cells for the result's rule (nothing is read), or a cell that cannot
// be converted, in which case the conversion's exception (std::out_of_range
// "strtou" for a 32-bit cell above 4294967295, the std::stoi exceptions for a
// version that is not a number) also passes on to the caller, and the rows
// before the failing one stay recorded.
//
// Holds no state besides its dispatch table; one instance may serve any number
// of threads at once, each with its own result and raw result.
class QueryResultParser
    : public Visitor<void, operations::DatabaseOperationResult, RawQueryResult const&> {
 public:
  struct VisitInvoker {
    template <class V, class T, class... Args>
    static void invoke(V& parser, T& result, Args&&... args) {
      static_assert(
          requires(OwnOverload<T> own) { parser.parse(own, std::forward<Args>(args)...); },
          "QueryResultParser: a listed result has no parse overload of its own");
      parser.parse(result, std::forward<Args>(args)...);
    }
  };

  // Binds the dispatch table, building it (and numbering the result family)
  // on the first construction in the process.
  QueryResultParser();

  // The root and plain container templates: throws std::runtime_error
  // "QueryResultParser: parse is not implemented for this OperationResult".
  void parse(operations::DatabaseOperationResult& result, RawQueryResult const& raw);

  void parse(operations::AnnotationsResult& result, RawQueryResult const& raw);
  void parse(operations::AnnotationsByCustomIdsResult& result, RawQueryResult const& raw);
  void parse(operations::AnnotationsWithConfidencesResult& result, RawQueryResult const& raw);
  void parse(operations::AnnotationImageRelationsResult& result, RawQueryResult const& raw);
  void parse(operations::BitcodeResult& result, RawQueryResult const& raw);
  void parse(operations::BitcodesResult& result, RawQueryResult const& raw);
  void parse(operations::CountResult& result, RawQueryResult const& raw);
  void parse(operations::DescriptorResult& result, RawQueryResult const& raw);
  void parse(operations::DescriptorsResult& result, RawQueryResult const& raw);
  void parse(operations::DescriptorTableResult& result, RawQueryResult const& raw);
  void parse(operations::TessivVersionInfosResult& result, RawQueryResult const& raw);
  void parse(operations::DatabaseUpdateInfosResult& result, RawQueryResult const& raw);
  void parse(operations::FileUrisResult& result, RawQueryResult const& raw);
  void parse(operations::IdsResult& result, RawQueryResult const& raw);
  void parse(operations::FileUriIdsResult& result, RawQueryResult const& raw);
  void parse(operations::ImageIdsResult& result, RawQueryResult const& raw);
  void parse(operations::RegionResult& result, RawQueryResult const& raw);
  void parse(operations::RegionsResult& result, RawQueryResult const& raw);
  void parse(operations::RegionsIdsResult& result, RawQueryResult const& raw);
  void parse(operations::RawRegionsResult& result, RawQueryResult const& raw);
  void parse(operations::RegionInfosResult& result, RawQueryResult const& raw);
  void parse(operations::RetrievalResult& result, RawQueryResult const& raw);
  void parse(operations::RegionRetrievalResult& result, RawQueryResult const& raw);
  void parse(operations::ErrorImagesResult& result, RawQueryResult const& raw);
  void parse(operations::StatusResult& result, RawQueryResult const& raw);
  void parse(operations::ThumbnailsResult& result, RawQueryResult const& raw);
  void parse(operations::ImageDataResult& result, RawQueryResult const& raw);
  void parse(operations::FileUrisByIdsResult& result, RawQueryResult const& raw);
  void parse(operations::IdsByFileUrisResult& result, RawQueryResult const& raw);
  void parse(operations::ImagesInDirectoryResult& result, RawQueryResult const& raw);
  void parse(operations::ImagesAnalysisStatusResult& result, RawQueryResult const& raw);
  void parse(operations::ImagesPluginsResult& result, RawQueryResult const& raw);
  void parse(operations::DatabaseIntegrityResult& result, RawQueryResult const& raw);
  void parse(operations::ExistenceResult& result, RawQueryResult const& raw);
  void parse(operations::NamedCountResult& result, RawQueryResult const& raw);
  void parse(operations::StringListResult& result, RawQueryResult const& raw);
  void parse(operations::RegionsDetachmentsResult& result, RawQueryResult const& raw);
  void parse(operations::KnownAnnotationsResult& result, RawQueryResult const& raw);
  void parse(operations::FileUriSpellingsResult& result, RawQueryResult const& raw);
};

}  // namespace qor::tessiv::engine::database::sqlite
