// The configured distance limits of a feature type, and their conversion to
// and from the normalised scale (0 the restrictive limit, 1 the loose one).

#include <algorithm>
#include <cmath>
#include <string>

#include "SearchConvention.hpp"
#include "SearchRoutines.hpp"
#include "SearchTexts.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/messages/replies/DistanceLimitReply.hpp"
#include "qor/tessiv/engine/messages/requests/ConvertDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDistanceLimitRequest.hpp"

namespace qor::tessiv::engine {

using error_handling::TessivException;
using messages::ConvertDistanceLimitRequest;
using messages::DistanceLimitReply;
using messages::GetDistanceLimitRequest;
using utility::Configuration;
using utility::DistanceLimitApplication;
using utility::DistanceLimitLevel;
using DistanceLimits = utility::FeatureThresholds::DistanceLimits;

namespace {

// The enumerator's underlying value, used only to name an unknown application in an error text.
unsigned _number(DistanceLimitApplication application) {
  return static_cast<unsigned>(application);
}

// The limits of an application; throws `unknown` + its number for an
// application that is none of the three.
DistanceLimits _limitsOf(utility::FeatureThresholds const& thresholds,
                         DistanceLimitApplication application, bool withBitcodes,
                         std::string_view unknown) {
  // Clustering limits are read without the withBitcodes flag. The two retrieval applications pass
  // it on.
  auto const& engine = Configuration::instance().inferenceEngine();
  // There is no default case, so a value outside the three enumerators falls through to the throw
  // below.
  switch (application) {
    case DistanceLimitApplication::IMAGE_RETRIEVAL:
      return thresholds.getRetrievalDistanceLimits(engine, withBitcodes);
    case DistanceLimitApplication::TEXT_RETRIEVAL:
      return thresholds.getTextRetrievalDistanceLimits(engine, withBitcodes);
    case DistanceLimitApplication::IMAGE_CLUSTERING:
      return thresholds.getClusteringDistanceLimits(engine);
  }
  throw TessivException(error_handling::INVALID_ARGUMENT,
                        _text(unknown) + std::to_string(_number(application)));
}

// Clustering compares no codes. The text carries its own prefix, so it is
// answered in full rather than thrown.
std::unique_ptr<messages::StatusReply> _refusalOf(DistanceLimitApplication application,
                                                  bool withBitcodes) {
  // Returns null for every combination except clustering with codes. Callers answer with the reply
  // when one comes back and otherwise go on.
  if (application != DistanceLimitApplication::IMAGE_CLUSTERING || !withBitcodes) return nullptr;
  return std::make_unique<messages::StatusReply>(error_handling::INVALID_ARGUMENT,
                                                 _text(texts::kClusteringWithCodes));
}

}  // namespace

// Needs both a restrictive and a loose limit, with loose strictly above restrictive. Normalising
// maps r to 0 and l to 1: with r 0.2 and l 0.6, a value of 0.5 gives 0.75 and a value of 0.1 gives
// -0.25, clamped to 0. Converting back is not clamped: 0.75 gives 0.5, and 1.5 gives 0.8.
float _convertDistanceLimit(float value, bool toNormalized, std::string const& featureType,
                            DistanceLimitApplication const& application, bool withBitcodes,
                            utility::FeatureThresholds const& thresholds) {
  // The unknown-application text here carries the handler prefix. The get handler passes the plain
  // text instead.
  DistanceLimits const limits =
      _limitsOf(thresholds, application, withBitcodes,
                _text(texts::kHandler) + _text(texts::kUnknownApplication));
  auto const restrictive = limits.find(DistanceLimitLevel::RESTRICTIVE);
  if (restrictive == limits.end()) {
    throw TessivException(error_handling::INVALID_ARGUMENT,
                          texts::noRestrictiveLimit(featureType, withBitcodes));
  }
  auto const loose = limits.find(DistanceLimitLevel::LOOSE);
  if (loose == limits.end()) {
    throw TessivException(error_handling::INVALID_ARGUMENT,
                          texts::noLooseLimit(featureType, withBitcodes));
  }
  float const r = restrictive->second;
  float const l = loose->second;
  // Refusing equal limits also keeps the division below from dividing by zero.
  if (l <= r) {
    throw TessivException(error_handling::INVALID_ARGUMENT,
                          texts::looseNotAboveRestrictive(featureType, withBitcodes));
  }
  if (toNormalized) return std::min(std::max((value - r) / (l - r), 0.0F), 1.0F);
  // The fused multiply-add computes value*(l-r)+r with a single rounding.
  return std::fmaf(value, l - r, r);
}

// Validates the feature type, answers the clustering-with-codes refusal as a reply, then looks up
// the requested level. It replies with the raw limit and its normalised form, so a restrictive
// limit reports 0 and a loose one reports 1.
template <class Transaction>
auto RequestHandler<Transaction>::handle(GetDistanceLimitRequest const& request) -> Reply {
  return answerSearch(
      *this, sharedHold(gate_, mutex_), kGuardsOf<GetDistanceLimitRequest>,
      requestPrefix<GetDistanceLimitRequest>(), /*prefixEveryFailure=*/true, [&]() -> Reply {
        std::string const& featureType = request.featureType();
        checkFeatureTypes({featureType});
        if (auto refusal = _refusalOf(request.distanceLimitApplication(), request.withBitcodes())) {
          return refusal;
        }
        utility::FeatureThresholds const& thresholds =
            _getFeatureThresholds(featureThresholds_, featureType);
        DistanceLimits const limits = _limitsOf(thresholds, request.distanceLimitApplication(),
                                                request.withBitcodes(), texts::kUnknownApplication);
        // A level missing from the configured limits fails with INVALID_ARGUMENT, naming the
        // feature type.
        auto const limit = limits.find(request.distanceLimitLevel());
        if (limit == limits.end()) {
          throw TessivException(error_handling::INVALID_ARGUMENT,
                                _text(texts::kNoLimitOfLevel) + featureType);
        }
        // The conversion looks the application's limits up again and applies the restrictive and
        // loose checks to them.
        float const normalized = _convertDistanceLimit(
            limit->second, /*toNormalized=*/true, featureType, request.distanceLimitApplication(),
            request.withBitcodes(), thresholds);
        return std::make_unique<DistanceLimitReply>(limit->second, normalized);
      });
}

template <class Transaction>
auto RequestHandler<Transaction>::handle(ConvertDistanceLimitRequest const& request) -> Reply {
  // Its failures carry the prefix of the distance-limit request.
  return answerSearch(
      *this, sharedHold(gate_, mutex_), kGuardsOf<ConvertDistanceLimitRequest>,
      requestPrefix<GetDistanceLimitRequest>(), /*prefixEveryFailure=*/true, [&]() -> Reply {
        // The same checks and refusal as the get handler run before any conversion.
        std::string const& featureType = request.featureType();
        checkFeatureTypes({featureType});
        if (auto refusal = _refusalOf(request.distanceLimitApplication(), request.withBitcodes())) {
          return refusal;
        }
        float const converted =
            _convertDistanceLimit(request.value(), request.toNormalized(), featureType,
                                  request.distanceLimitApplication(), request.withBitcodes(),
                                  _getFeatureThresholds(featureThresholds_, featureType));
        // The reply always holds the raw value first and the normalised value second. The request
        // value therefore goes first when normalising and second when converting back.
        if (request.toNormalized())
          return std::make_unique<DistanceLimitReply>(request.value(), converted);
        return std::make_unique<DistanceLimitReply>(converted, request.value());
      });
}

// Explicit instantiations for EngineTransaction of both handlers defined in this file.
template auto RequestHandler<EngineTransaction>::handle(GetDistanceLimitRequest const&) -> Reply;
template auto RequestHandler<EngineTransaction>::handle(ConvertDistanceLimitRequest const&)
    -> Reply;

}  // namespace qor::tessiv::engine
