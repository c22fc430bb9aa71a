// The guards on the handler's state and the checks and lookups of plug-in
// names that many handlers share.

#include <algorithm>
#include <string>
#include <vector>

#include "HandlerConvention.hpp"
#include "ImageChecks.hpp"
#include "PluginInfo.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"

namespace qor::tessiv::engine {

using error_handling::TessivException;

// Guards that throw when the handler's state or the configuration rules out a request, and checks
// that throw when a plug-in name is unknown, all through detail::throwCheck with an error code and
// a fixed text. The name checks stop at the first unknown name, and the two lookups return
// iterators that are never end(). Only the EngineTransaction instantiations are compiled here.
template <class Transaction>
void RequestHandler<Transaction>::throwIfReset() const {
  if (isReset_) detail::throwCheck(error_handling::REQUEST_HANDLER_RESET, texts::kReset);
}

template <class Transaction>
void RequestHandler<Transaction>::throwIfDatabaseDisabled() const {
  // Asks the configuration instance on every call, so the answer follows the configuration in
  // force at that moment.
  if (!utility::Configuration::instance().databaseEnabled()) {
    detail::throwCheck(error_handling::DATABASE_DISABLED, texts::kDatabaseDisabled);
  }
}

template <class Transaction>
void RequestHandler<Transaction>::throwIfResourcesNotLoaded() const {
  // Read with load(); while it is false, the text points the caller to LoadResourcesRequest.
  if (!resourcesLoaded_.load())
    detail::throwCheck(error_handling::RESOURCES_NOT_LOADED, texts::kResourcesNotLoaded);
}

template <class Transaction>
void RequestHandler<Transaction>::checkSegmenterType(std::string const& type) const {
  // The unknown name follows the text's trailing ": "; for example, "x" gives "RequestHandler:
  // Unknown segmenter type: x".
  if (!_contains(segmenterTypes_, type)) {
    detail::throwCheck(error_handling::INVALID_ARGUMENT, texts::kUnknownSegmenterType, type);
  }
}

template <class Transaction>
void RequestHandler<Transaction>::checkFeatureTypes(std::vector<std::string> const& types) const {
  // An empty list passes; otherwise the first name missing from featureTypes_ throws, and the
  // names after it go unchecked.
  for (std::string const& type : types) {
    if (!_contains(featureTypes_, type)) {
      detail::throwCheck(error_handling::INVALID_ARGUMENT, texts::kUnknownFeatureType, type);
    }
  }
}

template <class Transaction>
void RequestHandler<Transaction>::checkTaggerTypes(std::vector<std::string> const& types) const {
  for (std::string const& type : types) {
    if (!_contains(taggerTypes_, type)) {
      detail::throwCheck(error_handling::INVALID_ARGUMENT, texts::kUnknownTaggerType, type);
    }
  }
}

template <class Transaction>
auto RequestHandler<Transaction>::findFeatureExtractor(std::string const& type) ->
    typename FeatureExtractors::iterator {
  // An end() result becomes an exception, so callers may dereference the returned iterator without
  // testing it.
  auto const found = _findPlugin(featureExtractors_, type);
  if (found == featureExtractors_.end()) {
    detail::throwCheck(error_handling::INVALID_ARGUMENT, texts::kFeatureExtractorUnknown, type);
  }
  return found;
}

template <class Transaction>
auto RequestHandler<Transaction>::findSegmenter(std::string const& type) ->
    typename Segmenters::iterator {
  auto const found = _findPlugin(segmenters_, type);
  if (found == segmenters_.end())
    detail::throwCheck(error_handling::INVALID_ARGUMENT, texts::kSegmenterUnknown, type);
  return found;
}

// The member templates are defined in this source file, so these lines are what make them exist
// for EngineTransaction; any other transaction type finds no definitions at link time.
template void RequestHandler<EngineTransaction>::throwIfReset() const;
template void RequestHandler<EngineTransaction>::throwIfDatabaseDisabled() const;
template void RequestHandler<EngineTransaction>::throwIfResourcesNotLoaded() const;
template void RequestHandler<EngineTransaction>::checkSegmenterType(std::string const&) const;
template void RequestHandler<EngineTransaction>::checkFeatureTypes(
    std::vector<std::string> const&) const;
template void RequestHandler<EngineTransaction>::checkTaggerTypes(
    std::vector<std::string> const&) const;
template auto RequestHandler<EngineTransaction>::findFeatureExtractor(std::string const&)
    -> FeatureExtractors::iterator;
template auto RequestHandler<EngineTransaction>::findSegmenter(std::string const&)
    -> Segmenters::iterator;

}  // namespace qor::tessiv::engine
