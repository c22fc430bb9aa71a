// The headers the server includes compile with their own include root and the
// standard library alone.
#include "qor/tessiv/api/data/ApiDataTypes.hpp"
#include "qor/tessiv/api/data/ApiTypes.hpp"
#include "qor/tessiv/api/data/ApiUtils.hpp"
