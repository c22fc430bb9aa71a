// Must not compile: the engine core sits below the engine API, whose response
// composer turns the core's replies into results.
#include "qor/tessiv/api/ApiResponseComposer.hpp"
#include "qor/tessiv/engine/core/RequestHandler.hpp"
