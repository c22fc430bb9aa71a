// Culling: types 54, 57, 58, 59, 61, 62, 63, 67 and 68, with the frame form
// of a culling configuration and of a culling cluster.

#include <type_traits>

#include "PayloadParsing.hpp"
#include "model/CullingFields.hpp"
#include "qor/lrplugin/request_handling/RequestParser.hpp"
#include "qor/lrplugin/request_handling/requests/AdjustCullingRequest.hpp"
#include "qor/lrplugin/request_handling/requests/CleanUpCullingSubcollectionRequest.hpp"
#include "qor/lrplugin/request_handling/requests/CullingConsistencyCheckRequest.hpp"
#include "qor/lrplugin/request_handling/requests/CullingSmartSelectionRequest.hpp"
#include "qor/lrplugin/request_handling/requests/GetCullingProjectConfigurationRequest.hpp"
#include "qor/lrplugin/request_handling/requests/RenameCullingClusterRequest.hpp"
#include "qor/lrplugin/request_handling/requests/SortCullingClusterPhotosRequest.hpp"
#include "qor/lrplugin/request_handling/requests/StartCullingRequest.hpp"
#include "qor/lrplugin/request_handling/requests/VerifyCullingProjectRequest.hpp"

namespace qor::lrplugin::request_handling {

namespace {

using detail::FrameReader;
using detail::moreBuffer;
using detail::moreBytes;
using detail::parsePayload;
using Frame = RequestParser::Frame;

// Reads the fields of a culling configuration in the order its parts name
// them: bools one byte (any value but 0 is true), one-byte numbers and
// enumerations one byte taken unchanged (a 32-bit enumeration widened),
// 32-bit numbers four bytes, annotation lists as lists of strings.
class ConfigurationReader {
 public:
  // Holds only a reference, so every field read advances the caller's FrameReader, and the
  // configuration read ends exactly where the payload's next field begins.
  explicit ConfigurationReader(FrameReader& in) : in_(in) {}

  // Chooses the read by the field's type at compile time. Any other type is taken as a nested part
  // whose serialize calls back into this operator for each of its members, so the wire order is
  // the order in which those serialize functions list their fields.
  template <class T>
  ConfigurationReader& operator&(T& field) {
    if constexpr (std::is_same_v<T, bool>) {
      field = in_.boolean();
    } else if constexpr (std::is_enum_v<T> || std::is_same_v<T, std::uint8_t>) {
      // Every enumeration takes exactly one byte, whatever its underlying width; for example, byte
      // 3 becomes the enumerator whose value is 3.
      field = static_cast<T>(in_.byte());
    } else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, float>) {
      // Both take four little-endian bytes copied as they are; with fewer than four left, value
      // throws.
      field = in_.value<T>();
    } else if constexpr (std::is_same_v<T, model::AnnotationNames>) {
      field = in_.listOfString();
    } else {
      // Version 0 is always passed, so a serialize that branches on its version sees only 0 here.
      field.serialize(*this, /*version=*/0);
    }
    return *this;
  }

 private:
  FrameReader& in_;
};

// Default-constructs the configuration and lets its own serialize, through ConfigurationReader,
// overwrite the fields it lists in wire order.
model::CullingConfiguration _configuration(FrameReader& in) {
  model::CullingConfiguration configuration;
  ConfigurationReader reader(in);
  reader& configuration;
  return configuration;
}

utility::localization::Language _language(FrameReader& in) {
  return static_cast<utility::localization::Language>(in.byte());
}

model::CullingSubcollectionType _subcollectionType(FrameReader& in) {
  return static_cast<model::CullingSubcollectionType>(in.byte());
}

// A u32 count and that many clusters: name, subcollection type, photo ids;
// each with an empty region map and not renamed.
std::vector<model::CullingCluster> _clusters(FrameReader& in, bool allowEmptyNames) {
  // The count is not compared with the bytes left and nothing is reserved, so a huge count only
  // grows the vector as clusters are really read, and it fails once the bytes run out.
  std::uint32_t const count = in.value<std::uint32_t>();
  std::vector<model::CullingCluster> clusters;
  for (std::uint32_t i = 0; i < count; ++i) {
    // With allowEmptyNames a zero length gives an empty name; otherwise it throws and the whole
    // request fails.
    std::string name = in.string(allowEmptyNames);
    model::CullingSubcollectionType const type = _subcollectionType(in);
    // Name and type are read into locals first because the order in which call arguments are
    // evaluated is unspecified; only the photo list is read inside the call, which keeps the wire
    // order name, type, ids.
    clusters.emplace_back(std::move(name), type, in.list<int>(),
                          model::CullingCluster::PhotoRegionIds{}, /*renamed=*/false);
  }
  return clusters;
}

}  // namespace

// Wire order: u32 project id, project name, language, annotation language, then the photo ids,
// timestamps, pre-rejected and pre-selected ids as lists, then the configuration.
std::shared_ptr<BaseRequest> RequestParser::parseStartCullingRequest(Frame const& frame,
                                                                     std::size_t offset) {
  // The 4-byte minimum covers only the project id; any later field that runs short throws inside
  // the reader, and parsePayload logs it and returns null.
  return parsePayload<StartCullingRequest>(
      __func__, frame, offset, moreBuffer(4), [](auto& request, FrameReader& in) {
        request.setProjectId(in.value<std::uint32_t>());
        request.setProjectName(in.string(/*allowEmpty=*/false));
        request.setLanguage(_language(in));
        request.setAnnotationLanguage(_language(in));
        request.setPhotoIds(in.list<int>());
        request.setTimestamps(in.list<std::uint32_t>());
        request.setPreRejectedPhotoIds(in.list<int>());
        request.setPreSelectedPhotoIds(in.list<int>());
        request.setConfiguration(_configuration(in));
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseVerifyCullingProjectRequest(Frame const& frame,
                                                                             std::size_t offset) {
  return parsePayload<VerifyCullingProjectRequest>(
      __func__, frame, offset, moreBuffer(4), [](auto& request, FrameReader& in) {
        request.setProjectName(in.string(/*allowEmpty=*/false));
        request.setCheckExtendedAnalysis(in.boolean());
        // Cluster names may be empty here, unlike in the smart selection.
        request.setClusters(_clusters(in, /*allowEmptyNames=*/true));
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseAdjustCullingRequest(Frame const& frame,
                                                                      std::size_t offset) {
  // Same layout as the start request, without the project id and the pre-rejected and pre-selected
  // lists.
  return parsePayload<AdjustCullingRequest>(
      __func__, frame, offset, moreBuffer(4), [](auto& request, FrameReader& in) {
        request.setProjectName(in.string(/*allowEmpty=*/false));
        request.setLanguage(_language(in));
        request.setAnnotationLanguage(_language(in));
        request.setPhotoIds(in.list<int>());
        request.setTimestamps(in.list<std::uint32_t>());
        request.setConfiguration(_configuration(in));
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseGetCullingProjectConfigurationRequest(
    Frame const& frame, std::size_t offset) {
  return parsePayload<GetCullingProjectConfigurationRequest>(
      __func__, frame, offset, moreBuffer(4), [](auto& request, FrameReader& in) {
        // The minimum of 4 covers the name's length prefix; the name itself must be non-empty.
        request.setProjectName(in.string(/*allowEmpty=*/false));
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseCullingConsistencyCheckRequest(
    Frame const& frame, std::size_t offset) {
  // moreBytes only changes the logged message; a count of 0 fills the 4 bytes and gives an empty
  // list of project names.
  return parsePayload<CullingConsistencyCheckRequest>(
      __func__, frame, offset, moreBytes(4),
      [](auto& request, FrameReader& in) { request.setProjectNames(in.listOfString()); });
}

std::shared_ptr<BaseRequest> RequestParser::parseSortCullingClusterPhotosRequest(
    Frame const& frame, std::size_t offset) {
  // 17 = 4 + 4 for the two string lengths, 1 for the subcollection type, and 4 + 4 for the counts
  // of the id and criteria lists.
  return parsePayload<SortCullingClusterPhotosRequest>(
      __func__, frame, offset, moreBuffer(17), [](auto& request, FrameReader& in) {
        request.setProjectName(in.string(/*allowEmpty=*/false));
        request.setClusterName(in.string(/*allowEmpty=*/false));
        request.setSubcollectionType(_subcollectionType(in));
        request.setPhotoIds(in.list<int>());
        // One byte per criterion; the count is checked against the bytes left before the list is
        // stored.
        request.setSortingCriteria(in.listOfOneByte<model::PhotoSortingCriterion>());
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseCullingSmartSelectionRequest(Frame const& frame,
                                                                              std::size_t offset) {
  return parsePayload<CullingSmartSelectionRequest>(
      __func__, frame, offset, moreBuffer(4), [](auto& request, FrameReader& in) {
        request.setProjectName(in.string(/*allowEmpty=*/false));
        request.setConfiguration(_configuration(in));
        request.setClusters(_clusters(in, /*allowEmptyNames=*/false));
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseRenameCullingClusterRequest(Frame const& frame,
                                                                             std::size_t offset) {
  // 13 = 4 for the project name length, 1 for the subcollection type, and 4 + 4 for the old and
  // new name lengths.
  return parsePayload<RenameCullingClusterRequest>(
      __func__, frame, offset, moreBuffer(13), [](auto& request, FrameReader& in) {
        request.setProjectName(in.string(/*allowEmpty=*/false));
        request.setSubcollectionType(_subcollectionType(in));
        request.setOldName(in.string(/*allowEmpty=*/false));
        request.setNewName(in.string(/*allowEmpty=*/false));
      });
}

std::shared_ptr<BaseRequest> RequestParser::parseCleanUpCullingSubcollectionRequest(
    Frame const& frame, std::size_t offset) {
  return parsePayload<CleanUpCullingSubcollectionRequest>(
      __func__, frame, offset, moreBuffer(4), [](auto& request, FrameReader& in) {
        request.setProjectName(in.string(/*allowEmpty=*/false));
        request.setSubcollectionType(_subcollectionType(in));
        // Cluster names are read as non-empty strings; a zero count gives an empty list.
        request.setClusterNames(in.listOfString());
      });
}

}  // namespace qor::lrplugin::request_handling
