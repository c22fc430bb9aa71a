// Must not compile: the API's value types and request data are standard C++
// only; the engine's records sit apart from them.
#include "qor/tessiv/api/data/ApiDataTypes.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"
