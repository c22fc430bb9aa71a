#pragma once

// What the taggers share: a vocabulary read from the parameter "LABELS", the
// whole-image segmenter whose one region receives their tags, and for those
// that run networks the check that the engine handed them its factory.

#include <set>
#include <string>
#include <vector>

#include "qor/algorithms/tagging/AnnotationTree.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"
#include "qor/algorithms/utility/PluginParameterReading.hpp"

namespace qor::algorithms::tagging {

inline constexpr char const* PARAMETER_LABELS = "LABELS";
inline constexpr char const* PARAMETER_WHOLE_IMAGE_SEGMENTER = "WHOLE_IMAGE_SEGMENTER";
inline constexpr char const* PARAMETER_FACE_REGION_SEGMENTER = "FACE_REGION_SEGMENTER";

/// The annotation definition file named by "LABELS" (see
/// utility::existingFileParameter for the refusals, then loadTagsFromXml's),
/// which must define every index of `requiredIndices`: else
/// std::runtime_error "<owner>: xml annotations file does not match".
AnnotationMap loadLabels(utility::OwnParameters const& parameters, std::string const& owner,
                         std::vector<int> const& requiredIndices);

/// The annotation definition file at `path` (loadTagsFromXml's refusals),
/// which must define every index of `requiredIndices`, tested in that order:
/// else std::runtime_error "<owner>: xml annotations file does not match".
AnnotationMap loadLabels(std::string const& path, std::string const& owner,
                         std::vector<int> const& requiredIndices);

/// A tagger with a vocabulary and a whole-image segmenter, both set by the
/// derived class's setPluginParameters. `taggerKind` is 3 for the taggers
/// that tag what a photo shows from its embedding, 4 for the others.
class VocabularyTagger : public Tagger {
 public:
  VocabularyTagger(std::string const& name, std::int32_t majorVersion, std::int32_t minorVersion,
                   std::int32_t taggerKind = 4);
  ~VocabularyTagger() override;

  /// Every assignable name of the vocabulary, deprecated ones included.
  std::set<std::string> getAnnotations() const override;

 protected:
  /// Reads "WHOLE_IMAGE_SEGMENTER" ("<owner>: Empty segmenter name in
  /// parameter WHOLE_IMAGE_SEGMENTER" when empty or absent) and appends it
  /// to the names of the segmenters used.
  void readSegmenterName(utility::OwnParameters const& parameters, std::string const& owner);

  /// The factory the engine handed over; std::runtime_error "<owner>:
  /// setNeuralNetFactory() has to be called first!" when there is none.
  misc::NeuralNetFactory& factory(std::string const& owner) const;

  AnnotationMap annotationMap_;
  std::string segmenterName_;
};

}  // namespace qor::algorithms::tagging
