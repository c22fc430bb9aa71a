// The engine core sits below the engine API: it cannot see the API's frame.
#include "qor/tessiv/api/ApiFunctions.hpp"
