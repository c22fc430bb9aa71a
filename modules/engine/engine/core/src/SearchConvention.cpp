// The searches' convention and the pieces of a retrieval session they share.

#include "SearchConvention.hpp"

#include <exception>
#include <utility>

#include "PhotoLoading.hpp"
#include "SearchRoutines.hpp"
#include "SearchTexts.hpp"
#include "qor/error_handling/AlgorithmsException.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/messages/replies/CountReply.hpp"

namespace qor::tessiv::engine {

Handler::Reply answerSearch(Handler const& handler, SharedHold hold, Guards guards,
                            std::string const& prefix, bool prefixEveryFailure,
                            std::function<Handler::Reply()> const& body) {
  // Moved into a local so that the hold lasts until the reply is built, catch clauses included.
  SharedHold const held = std::move(hold);
  try {
    // A guard's refusal is thrown, so the clauses below answer it like any other failure.
    throwIfGuarded(handler, guards);
    return body();
  } catch (error_handling::TessivException const& e) {
    // Engine errors keep their own status code.
    return std::make_unique<messages::StatusReply>(e.statusCode(), prefix + e.description());
  } catch (qor::error_handling::AlgorithmsException const& e) {
    // A plug-in's too-small refusal is answered with IMAGE_TOO_SMALL and the plug-in's text,
    // without the prefix.
    if (_isTooSmall(e)) {
      return std::make_unique<messages::StatusReply>(error_handling::IMAGE_TOO_SMALL, e.what());
    }
    return std::make_unique<messages::StatusReply>(error_handling::UNSPECIFIED_ERROR,
                                                   prefix + e.what());
  } catch (std::exception const& e) {
    // Exceptions that do not derive from std::exception are not caught here and leave
    // answerSearch.
    return std::make_unique<messages::StatusReply>(
        error_handling::UNSPECIFIED_ERROR,
        (prefixEveryFailure ? prefix : std::string()) + e.what());
  }
}

void _setSearchOptions(RetrievalSession& session, bool getCount, unsigned int limit,
                       bool getThumbnail, bool useBitcodes,
                       RetrievalSession::FeatureThresholdsMap const& thresholds,
                       RetrievalSession::Mappers const& mappers,
                       std::shared_ptr<AnnotationTerm> annotations,
                       std::deque<unsigned long long> searchImages) {
  // In count mode, the limit and the thumbnail flag are left as the session already has them.
  if (getCount) {
    session.setGetCount(true);
  } else {
    session.setLimit(limit);
    session.setGetThumbnail(getThumbnail);
  }
  session.setFeaturesThresholds(thresholds);
  session.setUseBitcodes(useBitcodes);
  // Only the address of mappers is stored, so the mappers must outlive the session's search.
  if (utility::Configuration::instance().bitcodesEnabled()) session.setBitcodeMapper(&mappers);
  // A null term or an empty photo list leaves the session's own setting in place.
  if (annotations) session.setAnnotations(std::move(annotations));
  if (!searchImages.empty()) session.setSearchImagesCustomId(std::move(searchImages));
}

Handler::Reply _replyOfSession(RetrievalSession const& session, bool getCount,
                               std::string const& countedType, unsigned int limit,
                               bool getThumbnail, bool getCustomId) {
  if (getCount) {
    auto const count = session.counts().find(countedType);
    // An empty countedType is refused, as is a type the retrieval did not count.
    if (countedType.empty() || count == session.counts().end()) {
      throw error_handling::TessivException(error_handling::UNSPECIFIED_ERROR,
                                            _text(texts::kCountNotRetrieved));
    }
    return std::make_unique<messages::CountReply>(count->second);
  }
  CustomIdsByFileUri customIds;
  if (getCustomId) {
    for (auto const& [featureType, result] : session.retrievalResults()) {
      // Each row's third element, the file URI, maps to its fourth, the custom id. emplace keeps
      // the first id for a URI that appears in several feature lists.
      for (auto const& row : result.elements())
        customIds.emplace(std::get<2>(row), std::get<3>(row));
    }
  }
  // The overall list is built from an empty result, so the reply carries only the per-feature
  // lists.
  return _composeImagesReply(database::operations::RetrievalResult(), session.retrievalResults(),
                             limit, getThumbnail, customIds);
}

}  // namespace qor::tessiv::engine
