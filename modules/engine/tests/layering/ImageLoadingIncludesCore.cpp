// Must not compile: the image loader sits below the engine core.
#include "qor/tessiv/engine/core/LockedImagesSet.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"
