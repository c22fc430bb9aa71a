// Requests of the searches and of the distance limits.

#include <stdexcept>
#include <string>
#include <utility>

#include "qor/tessiv/engine/messages/MessageTexts.hpp"
#include "qor/tessiv/engine/messages/requests/ConvertDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetDistanceLimitRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesByTextDescriptionRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetImagesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarFacesRequest.hpp"
#include "qor/tessiv/engine/messages/requests/GetSimilarImagesRequest.hpp"

namespace qor::tessiv::engine::messages {

namespace {

// The count-mode constructors are built only in count mode.
void _requireCountMode(bool getCount, std::string_view text) {
  // This runs in the constructor bodies, after the delegated constructor has finished. The object
  // is therefore already fully constructed, so throwing here runs its destructor before the
  // exception leaves the constructor.
  if (!getCount) {
    throw std::invalid_argument(std::string(text));
  }
}

}  // namespace

// This is the list-returning search by example photos. It delegates with empty feature data and
// getCount false, and passes the limit, thumbnail and custom-id choices through.
GetSimilarImagesRequest::GetSimilarImagesRequest(ExampleImageList&& examples,
                                                 std::string const& segmenterType,
                                                 unsigned int limit, bool getThumbnail,
                                                 bool useBitcodes, bool getCustomId)
    : GetSimilarImagesRequest(std::move(examples), {}, segmenterType, /*getCount=*/false, limit,
                              getThumbnail, useBitcodes, getCustomId) {}

// This is the count form by example photos. The limit is 0, and no thumbnails or custom ids are
// requested. The getCount flag exists only to state count mode: passing false throws
// std::invalid_argument with kSimilarImagesCountModeOff.
GetSimilarImagesRequest::GetSimilarImagesRequest(ExampleImageList&& examples,
                                                 std::string const& segmenterType, bool useBitcodes,
                                                 bool getCount)
    : GetSimilarImagesRequest(std::move(examples), {}, segmenterType, getCount, /*limit=*/0,
                              /*getThumbnail=*/false, useBitcodes, /*getCustomId=*/false) {
  _requireCountMode(getCount, texts::kSimilarImagesCountModeOff);
}

// This searches with a raw feature vector instead of photos. The example list is empty, and the
// single featureType becomes a one-element feature-type list through setFeatureTypes.
GetSimilarImagesRequest::GetSimilarImagesRequest(std::vector<float>&& featureData,
                                                 std::string const& segmenterType,
                                                 std::string const& featureType, unsigned int limit,
                                                 bool getThumbnail, bool useBitcodes,
                                                 bool getCustomId)
    : GetSimilarImagesRequest(ExampleImageList(), std::move(featureData), segmenterType,
                              /*getCount=*/false, limit, getThumbnail, useBitcodes, getCustomId) {
  setFeatureTypes({featureType});
}

// This is the count form by feature vector. The feature type is set before the count-mode check,
// so a call with getCount false fails only after the object has been fully built.
GetSimilarImagesRequest::GetSimilarImagesRequest(std::vector<float>&& featureData,
                                                 std::string const& segmenterType,
                                                 std::string const& featureType, bool useBitcodes,
                                                 bool getCount)
    : GetSimilarImagesRequest(ExampleImageList(), std::move(featureData), segmenterType, getCount,
                              /*limit=*/0, /*getThumbnail=*/false, useBitcodes,
                              /*getCustomId=*/false) {
  setFeatureTypes({featureType});
  _requireCountMode(getCount, texts::kSimilarImagesCountModeOff);
}

GetSimilarImagesRequest::~GetSimilarImagesRequest() = default;

// The limit is stored through edit(), keyed by the feature type it applies to.
void GetSimilarImagesRequest::addDistanceLimit(std::string const& featureType, float const& limit) {
  distanceLimits_.edit().emplace(featureType, limit);
}

// This is the list form: it delegates with getCount false and passes the quantity, thumbnail,
// custom-id and randomize choices through.
GetImagesRequest::GetImagesRequest(unsigned int quantity, bool getThumbnail, bool getCustomId,
                                   bool randomize)
    : GetImagesRequest(/*getCount=*/false, quantity, getThumbnail, getCustomId, randomize) {}

// This is the count-only form. Every list option is zero or false, and getCount false throws
// std::invalid_argument with kImagesCountModeOff.
GetImagesRequest::GetImagesRequest(bool getCount)
    : GetImagesRequest(getCount, /*quantity=*/0, /*getThumbnail=*/false, /*getCustomId=*/false,
                       /*randomize=*/false) {
  _requireCountMode(getCount, texts::kImagesCountModeOff);
}

GetImagesRequest::~GetImagesRequest() = default;
GetImagesByTextDescriptionRequest::~GetImagesByTextDescriptionRequest() = default;

// Faces of registered photos: the delegated constructor receives empty unregistered images and
// empty unregistered regions. Each public constructor therefore fills only one kind of source.
GetSimilarFacesRequest::GetSimilarFacesRequest(
    unsigned int limit, float distanceLimit, SimilarFacesConjunction const& conjunction,
    bool getThumbnail, bool getCustomId, std::vector<RegisteredImage>&& registeredImages,
    RegisteredImageRegions&& registeredImageRegions,
    RegisteredImageUnregisteredRegions&& registeredImageUnregisteredRegions,
    bool preprocessUnregisteredRegions, std::string const& segmenterType,
    std::string const& featureType)
    : GetSimilarFacesRequest(limit, distanceLimit, conjunction, getThumbnail, getCustomId,
                             std::move(registeredImages), {}, std::move(registeredImageRegions),
                             std::move(registeredImageUnregisteredRegions), {},
                             preprocessUnregisteredRegions, segmenterType, featureType) {}

// Faces of unregistered photos: the registered images, their regions and their unregistered
// regions are all passed empty.
GetSimilarFacesRequest::GetSimilarFacesRequest(
    unsigned int limit, float distanceLimit, SimilarFacesConjunction const& conjunction,
    bool getThumbnail, bool getCustomId, std::vector<UnregisteredImage>&& unregisteredImages,
    UnregisteredImageRegions&& unregisteredImageRegions, bool preprocessUnregisteredRegions,
    std::string const& segmenterType, std::string const& featureType)
    : GetSimilarFacesRequest(limit, distanceLimit, conjunction, getThumbnail, getCustomId, {},
                             std::move(unregisteredImages), {}, {},
                             std::move(unregisteredImageRegions), preprocessUnregisteredRegions,
                             segmenterType, featureType) {}

GetSimilarFacesRequest::~GetSimilarFacesRequest() = default;

// The id is appended, so repeated ids are kept and the order of calls is preserved.
void GetSimilarFacesRequest::addRestrictionCustomId(unsigned long long const& customId) {
  restrictionCustomIds_.push_back(customId);
}

// The public argument order puts withBitcodes before the application. The delegated constructor
// takes them the other way round, so this constructor only reorders its arguments.
GetDistanceLimitRequest::GetDistanceLimitRequest(
    std::string const& featureType, utility::DistanceLimitLevel const& distanceLimitLevel,
    bool withBitcodes, utility::DistanceLimitApplication const& distanceLimitApplication)
    : GetDistanceLimitRequest(featureType, distanceLimitLevel, distanceLimitApplication,
                              withBitcodes) {}
GetDistanceLimitRequest::~GetDistanceLimitRequest() = default;

// As with GetDistanceLimitRequest, only withBitcodes and distanceLimitApplication swap places in
// the delegation. value, toNormalized and featureType pass through unchanged.
ConvertDistanceLimitRequest::ConvertDistanceLimitRequest(
    float const& value, bool toNormalized, std::string const& featureType, bool withBitcodes,
    utility::DistanceLimitApplication const& distanceLimitApplication)
    : ConvertDistanceLimitRequest(value, toNormalized, featureType, distanceLimitApplication,
                                  withBitcodes) {}
ConvertDistanceLimitRequest::~ConvertDistanceLimitRequest() = default;

}  // namespace qor::tessiv::engine::messages
