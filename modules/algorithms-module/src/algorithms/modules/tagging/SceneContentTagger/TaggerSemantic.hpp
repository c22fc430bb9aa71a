#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qor/algorithms/detection/ObjectDetection.hpp"
#include "qor/algorithms/tagging/EmbeddingTagger.hpp"
#include "qor/algorithms/utility/AssignTags.hpp"
#include "qor/neural_net_interface/NeuralNet.hpp"

namespace qor::algorithms::tagging {

/// The tagger plug-in "SceneContentTagger", version 2.0, kind 3: what a
/// photo shows. Three sources give (node index, confidence) pairs: five
/// classifier heads ("global", "local", "detector", "bird", "people") on the
/// photo's embedding, an object detector (vehicles, bicycles, people) on the
/// photo, and, for a photo with a person but no group, a specialised people
/// network (hair colour, orientation, pose). A single large person also
/// gives "portrait". Panoramas are cut into at most five square tiles,
/// classified one by one (the middle tile by the given embedding), without
/// the specialised network, the detector's "portrait" or the composition
/// tags "closeup", "framing" and "leading_lines". The pairs become tags
/// through the vocabulary's rules; a tag named twice keeps its best
/// confidence.
///
/// A score s that reaches its threshold t gets the confidence
/// utility::confidenceAboveThreshold(s, t): 0.75 at t, 0.99 at 1. Node
/// indices are a source's offset plus the output position (see
/// SceneContentTables.hpp); the vocabulary must name every index a source
/// can give, and the nodes "portrait", "people" and "group".
///
/// Set-up as every plug-in (setNeuralNetFactory, setPluginParameters,
/// loadResources; none concurrent with anything); afterwards the object is
/// only read: annotate and the scoring members are const and serve several
/// photos at once.
class TaggerSemantic : public EmbeddingTagger {
 public:
  using Pairs = utility::ScoreList;

  TaggerSemantic();
  ~TaggerSemantic() override;

  /// Reads "WHOLE_IMAGE_SEGMENTER" ("TaggerSemantic: Empty segmenter name in
  /// parameter WHOLE_IMAGE_SEGMENTER"), "LABELS" ("TaggerSemantic: Required
  /// plugin parameter LABELS could not be found!"; loadTagsFromXml's errors)
  /// and the detector output-info file of "DETECTOR_OUTPUT_INFO"
  /// (std::out_of_range "unordered_map::at: key not found" without the key,
  /// after the vocabulary was replaced; parseOutputInfo's errors).
  void setPluginParameters(PluginParameters const& pluginParameters) override;

  /// Keeps the factory and the network names of the eight tasks; the
  /// factory's error for the first one missing.
  void setNeuralNetFactory(misc::NeuralNetFactory* neuralNetFactory) override;

  /// Makes (or shares) every network and the detector; "TaggerSemantic:
  /// setNeuralNetFactory() has to be called first!" without a factory.
  void loadResources() override;

  /// The tags of the whole-image region from the embedding computed here
  /// (see EmbeddingTagger::annotate).
  using EmbeddingTagger::annotate;

  /// One result, for the descriptor's region: "TaggerSemantic::annotate:
  /// Expected a single localizedDescriptorResults as input!" for another
  /// number of descriptors; "TaggerSemantic: loadResources() has to be
  /// called first!" before loadResources; the vocabulary's getNode errors,
  /// the scoring members' errors, the networks' and the wrapper's (among
  /// them AlgorithmsException 100 for a photo smaller than a network input).
  std::vector<LocalizedAnnotationResult> annotate(
      std::vector<fe::LocalizedDescriptorResult<float>> const& descriptors,
      misc::ImageWrapper& imageWrapper) const override;

  /// Pairs of every output position whose score reaches its node's threshold
  /// (the head's `defaultThreshold` for a node without one); the node index
  /// is `offset` plus the position; getNode's error for a position without
  /// node.
  Pairs evaluateClipClassifierOutput(std::shared_ptr<neural_net_interface::Tensor> const& output,
                                     unsigned const& offset, float const& defaultThreshold) const;

  /// The five heads' pairs for one embedding. "TaggerSemantic::
  /// determineTagsWithClassifiers(): Expected a single output from
  /// classifier network!" for a head of another number of outputs.
  Pairs determineTagsWithClassifiers(fe::Descriptor<float> const& descriptor) const;

  /// The specialised network of `category` ("people") on the photo at its
  /// input size: for each sub-classifier whose best output position k is
  /// not 0, node offset + k - 1 when its score reaches that node's
  /// threshold. The flag is true when every sub-classifier chose position 0.
  /// std::out_of_range "unordered_map::at: key not found" for an unknown
  /// category or a missing output; "TaggerSemantic: Empty result from sub
  /// classifier '<sub>' of classifier '<category>'!".
  std::pair<bool, Pairs> determineTagsWithSpecializedClassifiers(misc::ImageWrapper& wrapper,
                                                                 std::string const& category) const;

  /// The detector's pairs: detections of the six tag classes that are large
  /// and confident enough for their class, and "portrait" for exactly one
  /// such person whose box is at least 0.6 of the photo's width or height.
  /// "TaggerSemantic::determineTagsWithDetector(): Class index '<c>' not
  /// found in detector output info!" for a class the output-info file does
  /// not name.
  Pairs determineTagsWithDetector(misc::ImageWrapper& wrapper) const;

  /// The embeddings of a panorama's tiles, in tile order: the middle tile's
  /// is `descriptor`, the others are computed from tiles of the photo scaled
  /// to the embedding network's shorter input side.
  std::vector<fe::Descriptor<float>> panoramaDescriptors(
      misc::ImageWrapper& wrapper, fe::Descriptor<float> const& descriptor) const;

 private:
  void requireResources() const;

  std::string detectorNetName_;
  std::unordered_map<std::string, std::string> classifierNetNames_;
  std::unordered_map<std::string, std::string> specializedNetNames_;
  std::shared_ptr<neural_net_interface::NeuralNet> detectorNet_;
  std::unordered_map<std::string, std::shared_ptr<neural_net_interface::NeuralNet>> classifierNets_;
  std::unordered_map<std::string, std::shared_ptr<neural_net_interface::NeuralNet>>
      specializedNets_;
  std::shared_ptr<detection::AABBDetector> objectDetector_;
  std::unordered_map<int, std::string> detectorOutputInfo_;
};

}  // namespace qor::algorithms::tagging
