#pragma once

// The engine's one instantiation of the API frame, compiled in EngineApi.cpp,
// and the global API lock the exported functions share.

#include <boost/thread/shared_mutex.hpp>

#include "qor/tessiv/api/ApiFunctions.hpp"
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
// boost::shared_mutex lets a waiting exclusive locker go first: once
// terminate waits, new calls wait behind it (glibc's rwlock under
// std::shared_mutex prefers readers, so a stream of calls could keep
// terminate out for ever).
boost::shared_mutex& apiLock();

}  // namespace qor::tessiv::api
