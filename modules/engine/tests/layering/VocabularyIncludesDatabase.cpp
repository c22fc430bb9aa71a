// Must not compile: the engine's records and messages sit below the database.
#include "qor/tessiv/engine/RegisteredImage.hpp"
#include "qor/tessiv/engine/database/DatabaseTransaction.hpp"
