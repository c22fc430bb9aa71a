#pragma once

// The guards each request's handler applies before its work, one row per
// request whose guards differ from the usual reset and database guards. Every
// handler also holds the handler lock shared, those without guards included
// (they read plug-in lists and the database that a reset replaces); only
// InvalidRequest answers without either. Guards run in the order reset,
// database, resources; a handler that tests the database only in some modes
// does so itself.

#include "qor/tessiv/engine/messages/RequestList.hpp"

namespace qor::tessiv::engine {

using Guards = unsigned;
inline constexpr Guards kNoGuard = 0;
inline constexpr Guards kResetGuard = 1;      // throwIfReset: 117
inline constexpr Guards kDatabaseGuard = 2;   // throwIfDatabaseDisabled: 201
inline constexpr Guards kResourcesGuard = 4;  // throwIfResourcesNotLoaded: 127

template <class Request>
inline constexpr Guards kGuardsOf = kResetGuard | kDatabaseGuard;

// clang-format off
template <> inline constexpr Guards kGuardsOf<messages::PerformAutoCullingRequest>                      = kNoGuard;
template <> inline constexpr Guards kGuardsOf<messages::ImageSortingRequest>                            = kNoGuard;
template <> inline constexpr Guards kGuardsOf<messages::GetNumberOfImagesRequiringBitcodeRepairRequest> = kNoGuard;
template <> inline constexpr Guards kGuardsOf<messages::GetEntireImageRegionIdRequest>                  = kNoGuard;
template <> inline constexpr Guards kGuardsOf<messages::GetPluginVersionInformationRequest>             = kResetGuard;
template <> inline constexpr Guards kGuardsOf<messages::LoadResourcesRequest>                           = kResetGuard;
template <> inline constexpr Guards kGuardsOf<messages::GetAsyncTaskStatusRequest>                      = kResetGuard;
template <> inline constexpr Guards kGuardsOf<messages::CancelAsyncTaskRequest>                         = kResetGuard;
template <> inline constexpr Guards kGuardsOf<messages::GetAsyncTaskResultRequest>                      = kResetGuard;
template <> inline constexpr Guards kGuardsOf<messages::GetDescriptorsRequest>                          = kResetGuard;
template <> inline constexpr Guards kGuardsOf<messages::CalculateRegionsRequest>                        = kResetGuard | kResourcesGuard;
template <> inline constexpr Guards kGuardsOf<messages::GetRecommendedTagsRequest>                      = kResetGuard | kResourcesGuard;
template <> inline constexpr Guards kGuardsOf<messages::RegisterImagesRequest>                          = kResetGuard | kDatabaseGuard | kResourcesGuard;
template <> inline constexpr Guards kGuardsOf<messages::UpdateImagesRequest>                            = kResetGuard | kDatabaseGuard | kResourcesGuard;
template <> inline constexpr Guards kGuardsOf<messages::CompleteImagesRequest>                          = kResetGuard | kDatabaseGuard | kResourcesGuard;
template <> inline constexpr Guards kGuardsOf<messages::GetSimilarImagesRequest>                        = kResetGuard | kDatabaseGuard | kResourcesGuard;
template <> inline constexpr Guards kGuardsOf<messages::GetImagesByTextDescriptionRequest>              = kResetGuard | kDatabaseGuard | kResourcesGuard;
template <> inline constexpr Guards kGuardsOf<messages::GetSimilarFacesRequest>                         = kResetGuard | kDatabaseGuard | kResourcesGuard;
// clang-format on

}  // namespace qor::tessiv::engine
