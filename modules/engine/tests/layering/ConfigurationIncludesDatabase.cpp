// Must not compile: the configuration sits below the database, which reads it.
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/database/DatabaseTransaction.hpp"
