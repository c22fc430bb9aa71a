// A segmenter for the engine core's tests: version 1.0, finds nothing.

#include <memory>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/segmentation/Segmenter.hpp"

namespace {

class CoreTestSegmenter : public qor::algorithms::segmentation::Segmenter {
 public:
  CoreTestSegmenter() : Segmenter("CoreTestSegmenter", 1, 0) {}
  void segment(qor::algorithms::misc::ImageWrapper& /*imageWrapper*/) const override {}
};

std::shared_ptr<qor::algorithms::segmentation::Segmenter> _create() {
  return std::make_shared<CoreTestSegmenter>();
}

}  // namespace

BOOST_DLL_ALIAS(_create, create_plugin_object)
