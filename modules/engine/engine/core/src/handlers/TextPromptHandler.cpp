// Photos whose whole-image descriptors lie closest to the descriptor a text
// encoder computes for a prompt.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "PluginInfo.hpp"
#include "QueryTexts.hpp"
#include "RegionRoutines.hpp"
#include "SearchConvention.hpp"
#include "SearchRoutines.hpp"
#include "SearchTexts.hpp"
#include "qor/algorithms/text_encoder/TextEncoder.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesByTextDescriptionRequest.hpp"

namespace qor::tessiv::engine {

using error_handling::TessivException;
using messages::GetImagesByTextDescriptionRequest;
using utility::Configuration;

// handle builds a one-off retrieval session whose only positive example is the prompt's encoded
// descriptor, then replies from that session. The feature type must be known, must be mapped in
// the configuration to a text encoder, and that encoder must be loaded; otherwise it throws before
// any search starts.
template <class Transaction>
auto RequestHandler<Transaction>::handle(GetImagesByTextDescriptionRequest const& request)
    -> Reply {
  return answerSearch(
      *this, sharedHold(gate_, mutex_), kGuardsOf<GetImagesByTextDescriptionRequest>,
      requestPrefix<GetImagesByTextDescriptionRequest>(),
      /*prefixEveryFailure=*/false, [&]() -> Reply {
        std::shared_ptr<RetrievalSession> const session = retrievalSessionManager_.newSession();
        // Created right after the session, so it exists on every exit path below, including each
        // throw.
        SessionEnd const end(*session);
        std::string featureType = request.featureType();
        if (!_contains(featureTypes_, featureType)) {
          throw TessivException(error_handling::UNEXPECTED_DESCRIPTOR_COUNT,
                                std::string(texts::kFeatureTypeUnknown) + featureType);
        }
        // Lookup chain: feature type to encoder name in the configuration, then encoder name to a
        // loaded plug-in in textEncoders_. Each missing link throws with its own text.
        auto const& assignments = Configuration::instance().extractorTextEncoderAssignments();
        auto const assigned = assignments.find(featureType);
        if (assigned == assignments.end()) {
          throw TessivException(error_handling::UNEXPECTED_DESCRIPTOR_COUNT,
                                std::string(texts::kNoTextEncoderAssigned) + featureType);
        }
        auto const encoder = _findPlugin(textEncoders_, assigned->second);
        if (encoder == textEncoders_.end()) {
          throw TessivException(error_handling::INVALID_ARGUMENT,
                                texts::textEncoderNotLoaded(featureType));
        }
        // Only the encoder's values are kept. An empty vector ends the request instead of starting
        // a search that has no descriptor.
        std::vector<float> descriptor = (*encoder)->encode(request.text()).values;
        if (descriptor.empty()) {
          throw TessivException(error_handling::UNSPECIFIED_ERROR,
                                std::string(texts::kEmptyQueryDescriptor));
        }
        // Photos are compared on the region of the single-region whole-image segmenter, so each is
        // matched through its whole-image descriptor.
        session->setRegionId(_getRegionIdOfSingleRegionSegmenter(
            std::string(texts::kWholeImageSegmenter), transaction_));
        // The prompt enters as an unregistered photo with an empty file URI and one descriptor
        // under featureType. The descriptor is moved here and not read afterwards.
        session->addPositiveExampleImageDescription(DescriptionRecord<UnregisteredImage>(
            UnregisteredImage(/*fileUri=*/""), {{featureType, std::move(descriptor)}}));
        // Neither a count nor thumbnails are requested. Without search images, an empty deque is
        // passed.
        _setSearchOptions(
            *session, /*getCount=*/false, request.limit(), /*getThumbnail=*/false,
            request.useBitcodes(), featureThresholds_, bitcodeMappers_, request.annotations(),
            request.hasSearchImages() ? request.searchImages() : std::deque<unsigned long long>());
        // The request's distance limit is set for featureType only.
        session->setDistanceLimits({{featureType, request.distanceLimit()}});
        // Started on the session manager's transaction, not on transaction_.
        session->start(retrievalSessionManager_.transaction());
        return _replyOfSession(*session, /*getCount=*/false, featureType, request.limit(),
                               /*getThumbnail=*/false, request.getCustomId());
      });
}

// Explicit instantiation for EngineTransaction.
template auto RequestHandler<EngineTransaction>::handle(GetImagesByTextDescriptionRequest const&)
    -> Reply;

}  // namespace qor::tessiv::engine
