#pragma once

// The response family: every response type of the protocol with its class,
// in one table. Each response class derives from TypedResponse<itself>, which
// answers its type number from this table; a class missing from it does not
// compile, and the response writer has one payload writer per listed class
// (a listed class without one does not compile). A type number that the
// table does not list has no writer. AllResponses.hpp includes every class.

#include "qor/lrplugin/request_handling/BaseResponse.hpp"

// clang-format off
#define QOR_LRPLUGIN_RESPONSE_TYPES(X)                 \
  /* type  class                          */           \
  X(  1, ErrorResponse)                                \
  X(  2, PhotoAnalysisResponse)                        \
  X(  3, PhotosResponse)                               \
  X(  4, ErrorPhotosResponse)                          \
  X(  5, AllInitializedPhotosResponse)                 \
  X(  6, StatusResponse)                               \
  X(  7, PhotoDeregisteredResponse)                    \
  X(  8, KeywordsResponse)                             \
  X(  9, FlagResponse)                                 \
  X( 11, CountResponse)                                \
  X( 12, OkayResponse)                                 \
  X( 13, SimilarFacesResponse)                         \
  X( 14, FaceRegionsResponse)                          \
  X( 16, DistanceLimitsResponse)                       \
  X( 17, AsyncTaskIdResponse)                          \
  X( 18, AsyncTaskStatusResponse)                      \
  X( 19, ClusterPhotosSimpleResponse)                  \
  X( 21, KeywordsWithConfidenceResponse)               \
  X( 22, UpdateStepsResponse)                          \
  X( 23, CullingClustersResponse)                      \
  X( 24, VerifiedCullingProjectResponse)               \
  X( 25, AdjustedCullingClustersResponse)              \
  X( 26, CullingConfigurationResponse)                 \
  X( 27, CullingProjectsResponse)                      \
  X( 28, PhotosFaceRegionsResponse)                    \
  X( 29, CullingClusterNamesResponse)
// clang-format on

namespace qor::lrplugin::request_handling {

#define QOR_LRPLUGIN_DECLARE_RESPONSE_(type, Class) class Class;
QOR_LRPLUGIN_RESPONSE_TYPES(QOR_LRPLUGIN_DECLARE_RESPONSE_)
#undef QOR_LRPLUGIN_DECLARE_RESPONSE_

// The type number of a response class. Left undefined for classes that the
// table does not list.
template <class Response>
struct ResponseTraits;

#define QOR_LRPLUGIN_RESPONSE_TRAITS_(type, Class) \
  template <>                                      \
  struct ResponseTraits<Class> {                   \
    static constexpr std::uint8_t TYPE = type;     \
  };
QOR_LRPLUGIN_RESPONSE_TYPES(QOR_LRPLUGIN_RESPONSE_TRAITS_)
#undef QOR_LRPLUGIN_RESPONSE_TRAITS_

// The base of every response class: the type number of its row.
template <class Self>
class TypedResponse : public BaseResponse {
  static_assert(
      requires { ResponseTraits<Self>::TYPE; },
      "this response class is missing from ResponseList.hpp; add its row");

 public:
  std::uint8_t getResponseType() const final { return ResponseTraits<Self>::TYPE; }
};

}  // namespace qor::lrplugin::request_handling
