// The exported functions' header, which the server includes, needs no engine
// layer: only the API data, the engine's status codes and the standard
// library.
#include "qor/tessiv/api/TessivApi.hpp"
