#pragma once

#include <memory>

namespace qor::algorithms::segmentation {
class ImageRegion;
}

namespace qor::tessiv::engine::messages {

// Replies share the regions they carry; nobody changes a region once it is
// in a reply.
using SharedRegion = std::shared_ptr<algorithms::segmentation::ImageRegion const>;

}  // namespace qor::tessiv::engine::messages
