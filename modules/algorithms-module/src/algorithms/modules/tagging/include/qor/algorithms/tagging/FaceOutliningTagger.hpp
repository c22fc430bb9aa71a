#pragma once

// What the taggers that outline frontal faces by their landmarks share: the
// face segmenter whose regions they judge and the face aligner on the
// landmark model.

#include <memory>
#include <string>
#include <vector>

#include "qor/algorithms/face/FaceAligner.hpp"
#include "qor/algorithms/misc/ImageWrapper.hpp"
#include "qor/algorithms/tagging/VocabularyTagger.hpp"

namespace qor::algorithms::tagging {

inline constexpr char const* PARAMETER_LANDMARK_DETECTOR = "LANDMARK_DETECTOR";

class FaceOutliningTagger : public VocabularyTagger {
 public:
  ~FaceOutliningTagger() override;

 protected:
  FaceOutliningTagger(std::string const& name, std::int32_t majorVersion,
                      std::int32_t minorVersion);

  /// Reads the entry of `pluginName`, in this order: "LABELS" (loadLabels,
  /// with `requiredIndices`), "WHOLE_IMAGE_SEGMENTER" and
  /// "FACE_REGION_SEGMENTER" (both refused when empty, then both appended
  /// to the segmenters used), "LANDMARK_DETECTOR" (an existing file). Texts
  /// begin with `owner`.
  void readFaceParameters(PluginParameters const& pluginParameters, std::string const& pluginName,
                          std::string const& owner, std::vector<int> const& requiredIndices);

  /// Reads the landmark model into a new aligner (about a second).
  void loadAligner();

  /// The aligner; "<owner>: loadResources() has to be called first!" before
  /// loadAligner.
  std::shared_ptr<face::AbstractFaceAligner> const& aligner(std::string const& owner) const;

  /// The aligner for faces of `photo`'s full-size picture: a face another
  /// such tagger fitted there before on the same landmark model file is not
  /// fitted again (the same rectangle on the same picture gives the same
  /// landmarks), and each fit is kept in `photo` for the taggers after this
  /// one. Valid while `photo` is; throws as aligner().
  std::shared_ptr<face::AbstractFaceAligner> alignerOnce(misc::ImageWrapper& photo,
                                                         std::string const& owner) const;

  std::string faceRegionSegmenterName_;
  std::string landmarkModelPath_;
  std::shared_ptr<face::AbstractFaceAligner> aligner_;
};

}  // namespace qor::algorithms::tagging
