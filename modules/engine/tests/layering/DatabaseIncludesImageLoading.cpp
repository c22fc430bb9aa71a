// Must not compile: the database layer sits below the image loader.
#include "qor/tessiv/engine/database/DatabaseTransaction.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
