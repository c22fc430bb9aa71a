#pragma once

// The face regions a face segmenter added, as the taggers that outline faces
// take them.

#include <cstdint>
#include <memory>
#include <string>

#include <opencv2/core/mat.hpp>

#include "qor/algorithms/PluginParameters.hpp"
#include "qor/algorithms/face/Face.hpp"
#include "qor/algorithms/segmentation/ImageRegion.hpp"

namespace qor::algorithms::misc {
class ImagePreprocessor;
class ImageWrapper;
enum class FaceLeftOut : std::int32_t;
}  // namespace qor::algorithms::misc

namespace qor::algorithms::face {

class AbstractFaceAligner;

/// `region` as a face region; std::runtime_error "<owner>: Expected face
/// image region from face segmenter!" for an empty pointer or another kind
/// of region.
std::shared_ptr<segmentation::FaceImageRegion const> expectFaceRegion(
    std::shared_ptr<segmentation::ImageRegion const> const& region, std::string const& owner);

/// `box` (pixels of `photo`) cut out upright, black outside the photo, for a
/// network whose preprocessor `input` takes it next. Where `input` is a
/// letterbox (FILL) that shrinks the cut-out, it is cut straight at the size
/// that letterbox brings it to, reading only the pixels under the box: a
/// face of a large photo costs no full-resolution cut-out; empty where a
/// side would be less than half a pixel at that size. Otherwise the
/// full-resolution cut-out of ip::regionOfInterest with expansion 1.
cv::Mat cutOut(cv::Mat const& photo, cv::RotatedRect const& box,
               misc::ImagePreprocessor const* input = nullptr);

/// Whether `region` is less than a pixel wide or high on `photo`: nothing
/// can be cut from it, nor a fit started from it. The segmenter stores no
/// such region; one stored before may be (a face fitted far larger than the
/// photo, brought in to its edges until one side lay on the other).
bool coversNoPixel(segmentation::FaceImageRegion const& region, cv::Mat const& photo);

/// Whether `pixels`, a box in pixels of a photo (a region's
/// getPixelRectangle, or an eye's), is less than a pixel wide or high. The
/// segmenter brings an eye box running out of the photo in to its edge, which
/// can leave nothing of it: that eye is neither cut nor read.
bool coversNoPixel(cv::RotatedRect const& pixels);

/// The face record of a face region the segmenter stored, on `photo` (the
/// photo it was segmented on): the region's local index, its box as stored
/// (centre, width, height, angle), its cut-out of `photo` and frontal when
/// its type is FACE_REGION_0. The cut-out is the region's getRoi (its
/// errors pass), or, where `input` shrinks it, as cutOut makes it from the
/// region's pixel rectangle.
///
/// Where the segmenter moved sides of a region with eyes in to the photo's
/// edge (a close-up whose forehead or chin margin lay outside the photo:
/// a corner lies on the edge), the cut-out frames the face as the
/// segmenter's aligner framed it before: `aligner`, the segmenter's landmark
/// model, fits the face again from around the region's eyes, on the photo
/// at the scale the segmenter fitted it, and the moved sides go back where
/// that fit puts them (never further in); cutOut cuts that rectangle, black
/// beyond the photo. The identity network then sees a close-up framed as
/// the same face in a wider photo. The result depends only on the stored
/// region and `photo`: a region read back is cut the same. Without
/// `aligner`, for any other region (one reaching past the photo is the
/// aligner's own), where an eye box is under a pixel of `photo`, and where
/// the fit finds no face turned as the region is, lies wholly outside the
/// photo or moves no side out, the cut-out is as above. A region that covers
/// no pixel (coversNoPixel) gets an empty cut-out, and so may a framing far
/// longer than wide; the callers leave such a face out. The aligner's errors
/// pass.
Face faceOf(segmentation::FaceImageRegion const& region, cv::Mat const& photo,
            misc::ImagePreprocessor const* input = nullptr,
            AbstractFaceAligner const* aligner = nullptr);

/// Notes on `photo` (ImageWrapper::leaveOutFace) that the plug-in `plugin`
/// left the face of `region` out of what it answers, for `reason`: the
/// region's global index and the upright bounds of its pixel rectangle on
/// the full-size photo, relative to the photo's sides.
void leaveOut(misc::ImageWrapper& photo, std::string const& plugin,
              segmentation::FaceImageRegion const& region, misc::FaceLeftOut reason);

/// The landmark model that the face segmenter `segmenter` is configured
/// with in `parameters` (its "LANDMARK_DETECTOR"), which the plug-ins that
/// cut its regions hand to faceOf; empty when its entry or the key is
/// absent.
std::string segmenterLandmarkModel(PluginParameters const& parameters,
                                   std::string const& segmenter);

}  // namespace qor::algorithms::face
