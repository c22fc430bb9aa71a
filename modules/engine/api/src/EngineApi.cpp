// The engine's API frame, the global API lock and the life-cycle functions.

#include "EngineApi.hpp"

#include <memory>

#include "qor/tessiv/api/TessivApi.hpp"
#include "qor/tessiv/configuration/ApiInitializer.hpp"
#include "qor/tessiv/configuration/ConfigurationInitializer.hpp"
#include "qor/tessiv/configuration/InitializeForQor.hpp"
#include "qor/tessiv/configuration/LogFileName.hpp"

namespace qor::tessiv::api {

template class ApiFunctions<ApiRequestParser, engine::RequestHandler<engine::EngineTransaction>,
                            ApiResponseComposer>;

namespace {

// Built when the library is loaded, before any exported function can run.
frame::GlobalApiLock _apiLock;

}  // namespace

frame::GlobalApiLock& apiLock() { return _apiLock; }

int getVersionMajor() noexcept { return texts::kVersionMajor; }

int getVersionMinor() noexcept { return texts::kVersionMinor; }

std::unique_ptr<StatusResult> initialize(ApiInitializer const& initializer) noexcept {
  return frame::initializeCall<EngineFunctions>(
      _apiLock, initializer.logFilename(),
      [&] { utility::requireLogFileName(initializer.logFilename()); },
      [&] { utility::ConfigurationInitializer<ApiInitializer>()(initializer); });
}

// The edition builders build one after another (they share process-wide
// tables under one lock), so concurrent calls each get their own settings.
std::unique_ptr<StatusResult> initialize(InitializationData const& data) noexcept {
  return frame::captured<StatusResult>(/*function=*/nullptr, frame::kSilent, [&] {
    ApiInitializer const settings = initialization::_getApiInitializerForLightroomPlugin(data);
    return initialize(settings);
  });
}

std::unique_ptr<StatusResult> terminate() noexcept {
  return frame::terminateCall<EngineFunctions>(_apiLock);
}

}  // namespace qor::tessiv::api
