// A stand-in for the face segmenter, answering to "FaceRegionSegmenter"
// (version 1.0): it finds the faces its parameter "FACES" lists, in every
// photo, as "<type> <x> <y> <width> <height>" groups (upper-left corner and
// size relative to the photo) separated by ";"; local indices count from 0 in
// that order, global indices come from the wrapper. Without the parameter it
// finds no face. Its parameter "LEFT_OUT" lists faces it notes on the wrapper
// as left out, as "<region> <reason> <x> <y> <width> <height>" groups
// separated by ";" (the region's global index, 0 for none; the reason's
// number, misc::FaceLeftOut), as the face plug-ins note theirs.

#include <memory>
#include <string>
#include <vector>

#include <boost/dll/alias.hpp>

#include "StandInParameters.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"

namespace {

namespace segmentation = qor::algorithms::segmentation;

struct Face {
  int type;
  float x;
  float y;
  float width;
  float height;
};

class StandInFaceRegionSegmenter : public segmentation::Segmenter {
 public:
  StandInFaceRegionSegmenter() : Segmenter("FaceRegionSegmenter", 1, 0) {}

  void setPluginParameters(qor::algorithms::PluginParameters const& parameters) override {
    faces_.clear();
    for (std::string const& text : qor::testing::standInSplit(
             qor::testing::standInParameter(parameters, getName(), "FACES"), ';')) {
      auto in = qor::testing::standInNumbers(text);
      Face face{};
      in >> face.type >> face.x >> face.y >> face.width >> face.height;
      faces_.push_back(face);
    }
    leftOut_.clear();
    for (std::string const& text : qor::testing::standInSplit(
             qor::testing::standInParameter(parameters, getName(), "LEFT_OUT"), ';')) {
      auto in = qor::testing::standInNumbers(text);
      qor::algorithms::misc::LeftOutFace face;
      face.plugin = getName();
      int reason = 0;
      in >> face.regionIndex >> reason >> face.box.x >> face.box.y >> face.box.width >>
          face.box.height;
      face.reason = static_cast<qor::algorithms::misc::FaceLeftOut>(reason);
      leftOut_.push_back(face);
    }
  }

  void segment(qor::algorithms::misc::ImageWrapper& imageWrapper) const override {
    int localIndex = 0;
    for (Face const& face : faces_) {
      imageWrapper.addImageRegion(std::make_shared<segmentation::FaceImageRegion>(
          getName(), localIndex++, imageWrapper.getNextGlobalIndex(),
          segmentation::RegionPoint(face.x, face.y), face.width, face.height,
          static_cast<segmentation::RegionType>(face.type)));
    }
    for (auto const& face : leftOut_) imageWrapper.leaveOutFace(face);
  }

 private:
  std::vector<Face> faces_;
  std::vector<qor::algorithms::misc::LeftOutFace> leftOut_;
};

std::shared_ptr<segmentation::Segmenter> _create() {
  return std::make_shared<StandInFaceRegionSegmenter>();
}

}  // namespace

BOOST_DLL_ALIAS(_create, create_plugin_object)
