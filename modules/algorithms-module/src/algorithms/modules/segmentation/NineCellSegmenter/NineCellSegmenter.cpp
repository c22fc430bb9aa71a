// The segmenter plug-in "NineCellSegmenter": the 3 x 3 grid, row by row from
// the top, left to right, with global indices 7 to 15, added to every image
// (panoramas included). The colour histogram orders its cells by these local
// indices, and the engine stores them, so the table never changes.

#include <memory>

#include <boost/dll/alias.hpp>

#include "qor/algorithms/segmentation/FixedRegionSegmenter.hpp"

namespace qor::algorithms::segmentation {

namespace {

// The nearest floats to 1/3 and 2/3: 0.33333334 and 0.6666667.
constexpr float THIRD = 1.0f / 3.0f;
constexpr float TWO_THIRDS = 2.0f / 3.0f;

}  // namespace

class NineCellSegmenter : public FixedRegionSegmenter {
 public:
  // clang-format off
  NineCellSegmenter()
      : FixedRegionSegmenter("NineCellSegmenter", 1, {
            {0.0f,  0.0f,       THIRD, THIRD, 7},
            {THIRD, 0.0f,       THIRD, THIRD, 8},
            {TWO_THIRDS, 0.0f,  THIRD, THIRD, 9},
            {0.0f,  THIRD,      THIRD, THIRD, 10},
            {THIRD, THIRD,      THIRD, THIRD, 11},
            {TWO_THIRDS, THIRD, THIRD, THIRD, 12},
            {0.0f,  TWO_THIRDS, THIRD, THIRD, 13},
            {THIRD, TWO_THIRDS, THIRD, THIRD, 14},
            {TWO_THIRDS, TWO_THIRDS, THIRD, THIRD, 15},
        }) {}
  // clang-format on
};

std::shared_ptr<Segmenter> createNineCellSegmenter() {
  return std::make_shared<NineCellSegmenter>();
}

}  // namespace qor::algorithms::segmentation

BOOST_DLL_ALIAS(qor::algorithms::segmentation::createNineCellSegmenter, create_plugin_object)
