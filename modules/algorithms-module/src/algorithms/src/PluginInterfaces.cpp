// Constructors and default operations of the five plug-in interfaces.

#include <stdexcept>

#include "ModuleTexts.hpp"
#include "qor/algorithms/fe/FeatureExtractor.hpp"
#include "qor/algorithms/mapping/bitcodes/Mapper.hpp"
#include "qor/algorithms/segmentation/Segmenter.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"
#include "qor/algorithms/text_encoder/TextEncoder.hpp"

namespace qor::algorithms {

namespace tagging {

// Each of the five constructors in this file only forwards name and version to Module; none of the
// interfaces adds state of its own here.
Tagger::Tagger(const std::string& name, const std::int32_t& majorVersion,
               const std::int32_t& minorVersion)
    : Module(name, majorVersion, minorVersion) {}

Tagger::~Tagger() = default;

// This is the fallback for the descriptor-driven overload. A tagger that does not override it
// throws a runtime_error whose text notImplementedText builds from the overload's signature, so
// callers get an exception rather than an empty result.
std::vector<LocalizedAnnotationResult> Tagger::annotate(
    const std::vector<fe::LocalizedDescriptorResult<float>>& /*descriptors*/,
    misc::ImageWrapper& /*imageWrapper*/) const {
  // The signatures are whole literals: their data() ends in a NUL.
  throw std::runtime_error(notImplementedText(texts::kAnnotateFromDescriptorsSignature.data()));
}

std::vector<LocalizedIntermediateAnnotationResult> Tagger::annotateIntermediate(
    misc::ImageWrapper& /*imageWrapper*/) const {
  // The intermediate path follows the same pattern. TaggerUnitTest overrides it to return an
  // annotation paired with the raw values for the same region.
  throw std::runtime_error(notImplementedText(texts::kAnnotateIntermediateSignature.data()));
}

}  // namespace tagging

namespace fe {

FeatureExtractor::FeatureExtractor(const std::string& name, const std::int32_t& majorVersion,
                                   const std::int32_t& minorVersion)
    : Module(name, majorVersion, minorVersion) {}

FeatureExtractor::~FeatureExtractor() = default;

std::vector<LocalizedDescriptorResult<float>> FeatureExtractor::continueIntermediate(
    const std::vector<tagging::LocalizedIntermediateResult>& /*intermediateResults*/) const {
  // This fallback refuses the call, so intermediate results can only be handed to extractors that
  // override it.
  throw std::runtime_error(notImplementedText(texts::kContinueIntermediateSignature.data()));
}

// Turns intermediate results into descriptors, keeping only those whose value count equals length,
// in input order and with their region index. For example, value vectors of sizes 3, 2 and 3 with
// length 3 give two descriptors, for the first and third entries. A length of 0 keeps nothing.
std::vector<LocalizedDescriptorResult<float>> descriptorsOfLength(
    const std::vector<tagging::LocalizedIntermediateResult>& intermediateResults,
    std::size_t length) {
  std::vector<LocalizedDescriptorResult<float>> results;
  for (const auto& intermediate : intermediateResults) {
    if (length > 0 && intermediate.values.size() == length) {
      results.emplace_back(intermediate.regionIndex, Descriptor<float>(intermediate.values));
    }
  }
  return results;
}

}  // namespace fe

namespace segmentation {

Segmenter::Segmenter(const std::string& name, const std::int32_t& majorVersion,
                     const std::int32_t& minorVersion)
    : Module(name, majorVersion, minorVersion) {}

Segmenter::~Segmenter() = default;

}  // namespace segmentation

namespace text_encoder {

TextEncoder::TextEncoder(const std::string& name, const std::int32_t& majorVersion,
                         const std::int32_t& minorVersion)
    : Module(name, majorVersion, minorVersion) {}

TextEncoder::~TextEncoder() = default;

}  // namespace text_encoder

namespace mapping::bitcodes {

// Mapper, like Segmenter and TextEncoder, defines only construction and a defaulted destructor in
// this file.
Mapper::Mapper(const std::string& name, const std::int32_t& majorVersion,
               const std::int32_t& minorVersion)
    : Module(name, majorVersion, minorVersion) {}

Mapper::~Mapper() = default;

}  // namespace mapping::bitcodes

}  // namespace qor::algorithms
