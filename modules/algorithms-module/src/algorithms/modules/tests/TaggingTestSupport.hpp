#pragma once

// Vocabularies for the tagging tests, written as the body of an annotation
// definition file.

#include <string>

#include "qor/algorithms/tagging/AnnotationTree.hpp"
#include "qor/algorithms/utility/XmlAnnotationsParser.hpp"

namespace qor::algorithms::testing {

/// A complete definition file around `body` (group and leaf elements).
inline std::string definitionFile(std::string const& body) {
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root xmlns=\"") +
         utility::ANNOTATIONS_NAMESPACE + "\">\n" + body + "\n</root>\n";
}

/// The vocabulary of such a file, read by a validating parser.
inline tagging::AnnotationMap vocabulary(std::string const& body) {
  utility::XmlAnnotationsParser const parser(true);
  return tagging::AnnotationMap(parser.parse(definitionFile(body), "test.xml"));
}

}  // namespace qor::algorithms::testing

#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "PluginTestSupport.hpp"
#include "qor/algorithms/tagging/Tagger.hpp"

namespace qor::algorithms::testing {

using Tags = std::vector<std::pair<std::string, float>>;

/// The tags a tagger gives a picture whose whole-image region the
/// segmenter plug-in added; the one result must belong to that region.
inline Tags tagsOf(tagging::Tagger const& tagger, cv::Mat const& picture) {
  misc::ImageWrapper wrapper(picture);
  segmentWith(wrapper, {"WholeImageSegmenter"});
  auto const results = tagger.annotate(wrapper);
  Tags tags;
  if (results.size() != 1 || results.front().regionIndex != 1) {
    tags.emplace_back("(not one result for region 1)", 0.0f);
    return tags;
  }
  for (auto const& tag : results.front().annotations) tags.emplace_back(tag.name, tag.confidence);
  return tags;
}

}  // namespace qor::algorithms::testing
