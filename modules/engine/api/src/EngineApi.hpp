#pragma once

// The engine's one instantiation of the API frame, compiled in EngineApi.cpp,
// and the global API lock the exported functions share.

#include "ApiFrame.hpp"
#include "ApiFunctions.hpp"
#include "qor/tessiv/api/ApiRequestParser.hpp"
#include "qor/tessiv/api/ApiResponseComposer.hpp"
#include "qor/tessiv/engine/core/RequestHandler.hpp"

namespace qor::tessiv::api {

using EngineFunctions =
    ApiFunctions<ApiRequestParser, engine::RequestHandler<engine::EngineTransaction>,
                 ApiResponseComposer>;

extern template class ApiFunctions<
    ApiRequestParser, engine::RequestHandler<engine::EngineTransaction>, ApiResponseComposer>;

// Held shared by every data call, exclusively by initialize and terminate.
__attribute__((visibility("hidden"))) frame::GlobalApiLock& apiLock();

}  // namespace qor::tessiv::api
