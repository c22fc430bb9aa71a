#pragma once

// Filling face records from networks: the attribute classifier (age,
// gender, beard, glasses, eyes, mouth and the two scores of eyes open and
// smile) and the identifier (the identity network's output vector).
//
// Classifiers hold no mutable state: classify and classifyFace are const and
// may run for different faces on several threads at once, as far as the
// network serves concurrent calls. Nothing is caught here.

#include <memory>
#include <string>
#include <vector>

#include "qor/algorithms/face/Face.hpp"

namespace qor::neural_net_interface {
class NeuralNet;
}

namespace qor::algorithms::misc {
class ImagePreprocessor;
}

namespace qor::algorithms::face {

class AbstractFaceClassifier {
 public:
  virtual ~AbstractFaceClassifier() = default;

  /// For each frontal face in order: resetAttributes, then classifyFace.
  /// Other faces are left untouched. A failure leaves the faces before the
  /// failing one classified.
  virtual void classify(std::vector<Face>& faces) const;

  virtual void classifyFace(Face& face) const = 0;
};

/// The attribute network's outputs, by name.
inline constexpr char const* OUTPUT_AGE = "Age";
inline constexpr char const* OUTPUT_BEARD = "Beard";
inline constexpr char const* OUTPUT_EYES = "Eyes";
inline constexpr char const* OUTPUT_GENDER = "Gender";
inline constexpr char const* OUTPUT_GLASSES = "Glasses";
inline constexpr char const* OUTPUT_SMILE = "Smile";

class DefaultFaceClassifier : public AbstractFaceClassifier {
 public:
  DefaultFaceClassifier(std::shared_ptr<neural_net_interface::NeuralNet> network,
                        std::shared_ptr<misc::ImagePreprocessor> preprocessor);

  /// Runs the network on the prepared cut-out and sets the attributes:
  /// "AGE" always (the age class nearest to the expectation over the five
  /// age scores, halves away from zero, kept within the five classes), the
  /// gender from the second age class on (first output >= 0.6 or <= 0.4),
  /// the beard from the third age class on for the low gender (>= 0.85 or
  /// <= 0.15), "GLASSES" always (the best class, the first on ties), the
  /// eyes unless the glasses hide them (>= 0.85 or <= 0.15), the mouth
  /// (>= 0.6 or <= 0.4), and the scores "EYES_OPEN_SCORE" and
  /// "SMILE_SCORE". Bands are inclusive; a value between them leaves its
  /// attribute as it was.
  ///
  /// Throws, before any attribute changes: std::out_of_range
  /// "unordered_map::at: key not found" for a missing output;
  /// std::runtime_error "DefaultFaceClassifier: Unexpected output size from
  /// network for '<output>' result!" (<output> "age", "beard", "eyes",
  /// "gender", "glasses" or "smile", checked in that order) unless the age
  /// has 5 values, the glasses at least 2 and the others at least 1. The
  /// network's and the preprocessor's errors pass.
  void classifyFace(Face& face) const override;

 private:
  std::shared_ptr<neural_net_interface::NeuralNet> network_;
  std::shared_ptr<misc::ImagePreprocessor> preprocessor_;
};

class DefaultFaceIdentifier : public AbstractFaceClassifier {
 public:
  DefaultFaceIdentifier(std::shared_ptr<neural_net_interface::NeuralNet> network,
                        std::shared_ptr<misc::ImagePreprocessor> preprocessor,
                        std::string outputName);

  /// An identifier on the network's one output. std::invalid_argument
  /// `refusal` followed by the count in decimal when the network has not
  /// exactly one output.
  static std::shared_ptr<DefaultFaceIdentifier> ofSingleOutput(
      std::shared_ptr<neural_net_interface::NeuralNet> const& network,
      std::shared_ptr<misc::ImagePreprocessor> const& preprocessor, std::string const& refusal);

  /// Replaces the face's descriptor by the network's output `outputName`
  /// on the prepared cut-out, flattened to floats (not normalised). The
  /// attributes are not touched. std::out_of_range "unordered_map::at: key
  /// not found" when the output is missing; the network's and the
  /// preprocessor's errors pass.
  void classifyFace(Face& face) const override;

 private:
  std::shared_ptr<neural_net_interface::NeuralNet> network_;
  std::shared_ptr<misc::ImagePreprocessor> preprocessor_;
  std::string outputName_;
};

}  // namespace qor::algorithms::face
