/*
 * Loads a tagger's vocabulary from an XML annotations file and rejects the file if any index the
 * tagger needs is missing. The path comes either directly or from the labels file parameter.
 * VocabularyTagger holds that map together with its segmenter names, answers with every assignable
 * annotation name, and hands out its neural net factory for the given owner.
 */
#include "qor/algorithms/tagging/VocabularyTagger.hpp"

#include <stdexcept>

#include "qor/algorithms/utility/XmlAnnotationsParser.hpp"

namespace qor::algorithms::tagging {

AnnotationMap loadLabels(utility::OwnParameters const& parameters, std::string const& owner,
                         std::vector<int> const& requiredIndices) {
  return loadLabels(utility::existingFileParameter(parameters, PARAMETER_LABELS, owner), owner,
                    requiredIndices);
}

AnnotationMap loadLabels(std::string const& path, std::string const& owner,
                         std::vector<int> const& requiredIndices) {
  AnnotationMap map = utility::loadTagsFromXml(path);
  // Each required index must be present. An empty list accepts any file that loads, and repeated
  // indices are simply checked again.
  for (int const index : requiredIndices) {
    if (!map.hasId(index)) {
      throw std::runtime_error(owner + ": xml annotations file does not match");
    }
  }
  return map;
}

VocabularyTagger::VocabularyTagger(std::string const& name, std::int32_t majorVersion,
                                   std::int32_t minorVersion, std::int32_t taggerKind)
    : Tagger(name, majorVersion, minorVersion) {
  taggerKind_ = taggerKind;
}

VocabularyTagger::~VocabularyTagger() = default;

std::set<std::string> VocabularyTagger::getAnnotations() const {
  // Deprecated nodes are included, so names that are no longer assigned still appear in the set.
  return annotationMap_.getAllAssignableNodesNames(/*includeDeprecated=*/true);
}

void VocabularyTagger::readSegmenterName(utility::OwnParameters const& parameters,
                                         std::string const& owner) {
  segmenterName_ =
      utility::segmenterNameParameter(parameters, PARAMETER_WHOLE_IMAGE_SEGMENTER, owner);
  // Each call appends, so reading the parameters twice lists the segmenter twice.
  segmenterNames_.push_back(segmenterName_);
}

misc::NeuralNetFactory& VocabularyTagger::factory(std::string const& owner) const {
  return utility::requiredFactory(neuralNetFactory_, owner);
}

}  // namespace qor::algorithms::tagging
