#pragma once

// Everything a caller of the engine API fills in: the initialisation record,
// the keyword expressions and the request data of every exported function,
// grouped by concern. Standard C++ only: the server includes this header.

#include "qor/tessiv/api/data/AnnotationRegionRequestData.hpp"
#include "qor/tessiv/api/data/AnnotationTerm.hpp"
#include "qor/tessiv/api/data/ApiTypes.hpp"
#include "qor/tessiv/api/data/ImageRequestData.hpp"
#include "qor/tessiv/api/data/InitializationData.hpp"
#include "qor/tessiv/api/data/SearchRequestData.hpp"
#include "qor/tessiv/api/data/TaskRequestData.hpp"
