#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "qor/independent/PlainData.hpp"
#include "qor/lrplugin/model/CullingEnumerations.hpp"

// The settings of a culling project. The frames carry them field by field,
// and the server database stores them as a Boost text archive (library
// version 19) in the column `configuration` of `culling_collections`; both
// forms list the fields in the order of the tables below, which each part's
// `serialize` names once for every form.
//
// All five classes are value types without locks: each request works on its
// own copies. `serialize(archive, version)` is defined for the archive types
// of this module only (the stored text archive and the frame forms).

namespace qor::lrplugin::model {

using AnnotationNames = std::vector<std::string>;

// Which photos are rejected.
class CullingConfigurationRejections {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CullingConfigurationRejections,
    // kept for the plug-in; the server's rejection does not read it
    (set, bool, clientRejectionFlag, setClientRejectionFlag, false)
    // photos whose "sharpness" is low
    (set, bool, rejectBlurred,       setRejectBlurred,       false)
    // photos tagged "overexposed" or "underexposed"
    (set, bool, rejectBadExposure,   setRejectBadExposure,   false)
    // photos tagged "all_eyes_closed"
    (set, bool, rejectClosedEyes,    setRejectClosedEyes,    false))
  // clang-format on

  bool operator==(CullingConfigurationRejections const&) const = default;
  template <class Archive>
  void serialize(Archive& archive, unsigned int version);
};

// Which kinds of clusters are formed.
class CullingConfigurationGrouping {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CullingConfigurationGrouping,
    (set, bool,                    groupByPeople,           setGroupByPeople,           false)
    // relative threshold of the face identity feature
    (set, float,                   peopleThreshold,         setPeopleThreshold,         0.0f)
    (set, bool,                    groupByContent,          setGroupByContent,          false)
    // one content cluster per annotation, in cluster order
    (set, AnnotationNames,         contentAnnotations,      setContentAnnotations)
    (set, bool,                    groupByVisualSimilarity, setGroupByVisualSimilarity, false)
    (set, VisualSimilarityFeature, visualSimilarityFeature, setVisualSimilarityFeature,
                                   VisualSimilarityFeature::SCENE_EMBEDDING)
    (set, float,                   sceneEmbeddingThreshold, setSceneEmbeddingThreshold, 0.0f)
    (set, float,                   colorHistogramThreshold, setColorHistogramThreshold, 0.0f)
    (set, bool,                    groupByCaptureDate,      setGroupByCaptureDate,      false)
    (set, CaptureDateInterval,     captureDateInterval,     setCaptureDateInterval,
                                   CaptureDateInterval::DAY)
    (set, bool,                    groupBySequences,        setGroupBySequences,        false)
    // largest gap within a sequence, in seconds
    (set, std::uint32_t,           sequenceThreshold,       setSequenceThreshold,       0)
    // every grouping drops clusters with fewer photos
    (set, std::uint32_t,           minimumClusterSize,      setMinimumClusterSize,      0))
  // clang-format on

  bool operator==(CullingConfigurationGrouping const&) const = default;
  template <class Archive>
  void serialize(Archive& archive, unsigned int version);
};

// How the plug-in marks the selection; only the first flag is read here.
class CullingConfigurationSelectionMarker {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CullingConfigurationSelectionMarker,
    // read by the automatic selection
    (set, bool,                replaceExistingSelection, setReplaceExistingSelection, false)
    (set, SelectionMarkerCode, markerFirstCode,          setMarkerFirstCode,  SelectionMarkerCode{1})
    (set, std::uint8_t,        markerNumber,             setMarkerNumber,     0)
    (set, SelectionMarkerCode, markerSecondCode,         setMarkerSecondCode, SelectionMarkerCode{1}))
  // clang-format on

  bool operator==(CullingConfigurationSelectionMarker const&) const = default;
  template <class Archive>
  void serialize(Archive& archive, unsigned int version);
};

// The automatic selection of photos per scene.
class CullingConfigurationSmartSelection {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CullingConfigurationSmartSelection,
    (set, bool,                            enabled,                    setEnabled, false)
    (set, SmartSelectionRelevantGroupings, relevantGroupings,          setRelevantGroupings,
                                           SmartSelectionRelevantGroupings::PEOPLE)
    // criterion names for groupings with people
    (set, AnnotationNames,                 faceCriteria,               setFaceCriteria)
    // criterion names for groupings with visual similarity
    (set, AnnotationNames,                 visualSimilarityCriteria,   setVisualSimilarityCriteria)
    // criterion names for every grouping but people alone
    (set, AnnotationNames,                 imageCriteria,              setImageCriteria)
    (set, SmartSelectionAmountMode,        amountMode,                 setAmountMode,
                                           SmartSelectionAmountMode::IMAGES_PER_SCENE)
    (set, std::uint32_t,                   numImagesPerScene,          setNumImagesPerScene, 1)
    (set, float,                           percentageOfImagesPerScene,
                                           setPercentageOfImagesPerScene, 0.0f))
  // clang-format on

  bool operator==(CullingConfigurationSmartSelection const&) const = default;
  template <class Archive>
  void serialize(Archive& archive, unsigned int version);
};

// The settings of a culling project: its four parts in this order.
class CullingConfiguration {
 public:
  // clang-format off
  QOR_PLAIN_DATA(public, CullingConfiguration,
    (set, CullingConfigurationRejections,      rejections,      setRejections)
    (set, CullingConfigurationGrouping,        grouping,        setGrouping)
    (set, CullingConfigurationSelectionMarker, selectionMarker, setSelectionMarker)
    (set, CullingConfigurationSmartSelection,  smartSelection,  setSmartSelection))
  // clang-format on

  bool operator==(CullingConfiguration const&) const = default;
  template <class Archive>
  void serialize(Archive& archive, unsigned int version);

  // The stored text: a Boost text archive of library version 19, header
  // included, numbers in the classic locale whatever the global locale is,
  // ending with a line break. Throws std::runtime_error when a float field is
  // not finite (the archive would write a token that no reader accepts, and
  // the stored project could never be read again).
  std::string serialize() const;
  // The configuration read back from such a text. Throws
  // boost::archive::archive_exception (a std::exception) when the text is not
  // such an archive, comes from a newer library, is cut short or holds a token
  // that is not the expected number.
  static CullingConfiguration parse(std::string const& text);
};

// The stored text on a stream, and back (as serialize() and parse()).
std::ostream& operator<<(std::ostream& stream, CullingConfiguration const& configuration);
std::istream& operator>>(std::istream& stream, CullingConfiguration& configuration);

}  // namespace qor::lrplugin::model
