// Must not compile: the engine's records and messages sit below the API's
// request parser.
#include "qor/tessiv/api/ApiRequestParser.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
