// The exported functions' header, which the server includes, compiles with
// what the engine library hands on: the include roots of the API, the API
// data and the engine's exception, and the standard library.
#include "qor/tessiv/api/TessivApi.hpp"
