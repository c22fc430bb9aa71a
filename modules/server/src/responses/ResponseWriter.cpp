/*
 * Turns a response object into a frame of a mark byte, the response's type byte and a payload.
 * writeResponse maps the type byte to a response class through a list macro, and _frame downcasts
 * to that class and runs its _payload overload twice: once with PayloadSize to add up the bytes,
 * then with PayloadWriter into a frame allocated once at 2 plus that sum. Every _payload overload
 * and helper is a template over the sink, so measuring and writing make the same calls in the same
 * order. Lists go out as a u32 count followed by their items. An unknown type byte, or a response
 * whose class does not match its type byte, throws the no-writer text.
 */
#include "qor/lrplugin/request_handling/ResponseWriter.hpp"

#include <stdexcept>
#include <string>
#include <type_traits>

#include "PayloadSinks.hpp"
#include "ResponseWriterTexts.hpp"
#include "model/CullingFields.hpp"
#include "qor/lrplugin/request_handling/responses/AllResponses.hpp"

namespace qor::lrplugin::request_handling {

namespace {

using detail::PayloadSize;
using detail::PayloadWriter;

// A 32-bit code or enumeration that travels as one byte: its low byte.
template <class T>
std::uint8_t _lowByte(T value) {
  // Going through u32 lets scoped enumerations convert and keeps only the low 8 bits; for example
  // 500 (0x1F4) becomes 244 (0xF4).
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value));
}

// Writes (or measures) the fields of a culling configuration in the order its
// parts name them, the mirror of the request parser's reader.
template <class Out>
class ConfigurationWriter {
 public:
  // Holds a reference to the sink, so the writer must not outlive the PayloadSize or PayloadWriter
  // it wraps.
  explicit ConfigurationWriter(Out& out) : out_(out) {}

  template <class T>
  ConfigurationWriter& operator&(T const& field) {
    // The branch is chosen at compile time from the field's type; a bool goes out as one byte, 0
    // or 1.
    if constexpr (std::is_same_v<T, bool>) {
      out_.boolean(field);
    } else if constexpr (std::is_enum_v<T> || std::is_same_v<T, std::uint8_t>) {
      out_.byte(_lowByte(field));
    } else if constexpr (std::is_same_v<T, std::uint32_t> || std::is_same_v<T, float>) {
      // Only these two 4-byte types take this branch; any other scalar type falls through to the
      // serialize branch below.
      out_.value(field);
    } else if constexpr (std::is_same_v<T, model::AnnotationNames>) {
      // Annotation names are a count followed by each name as a length-prefixed string.
      out_.count(field.size());
      for (std::string const& name : field) {
        out_.string(name);
      }
    } else {
      // One description of the fields serves reading and writing; writing
      // leaves the object as it is.
      const_cast<T&>(field).serialize(*this, /*version=*/0);
    }
    // Returning the writer lets a serialize method chain fields as writer & a & b.
    return *this;
  }

 private:
  Out& out_;
};

// Lists of records: the count, then each record.
template <class Out, class T, class WriteItem>
void _records(Out& out, std::vector<T> const& items, WriteItem writeItem) {
  // The count goes first in both passes, adding 4 bytes to the measured size.
  out.count(items.size());
  for (T const& item : items) {
    writeItem(out, item);
  }
}

template <class Out>
void _cluster(Out& out, model::CullingCluster const& cluster) {
  // A cluster is its name, one subcollection type byte, its photo id list, then the
  // photo-to-region pairs.
  out.string(cluster.name());
  out.byte(_lowByte(cluster.subcollectionType()));
  out.values(cluster.photoIds());
  // In the map's own order; the rename mark is not sent.
  out.count(cluster.photoRegionIds().size());
  // Each pair takes 8 bytes; both ids must be 4-byte types, since value() static_asserts that size
  // in both sinks.
  for (auto const& [photoId, regionId] : cluster.photoRegionIds()) {
    out.value(photoId);
    out.value(regionId);
  }
}

// The rotated rectangle of a face region: centre, size and angle.
template <class Out, class Region>
void _rectangle(Out& out, Region const& region) {
  // Five 4-byte values, 20 bytes; this is a template so both face region record classes can use
  // it.
  out.value(region.centerX());
  out.value(region.centerY());
  out.value(region.width());
  out.value(region.height());
  out.value(region.angle());
}

template <class Out>
void _clusters(Out& out, std::vector<model::CullingCluster> const& clusters) {
  // _cluster<Out> is passed as a plain function that _records calls with the sink and each
  // cluster.
  _records(out, clusters, _cluster<Out>);
}

template <class Out>
void _subcollectionTypes(Out& out, std::vector<model::CullingSubcollectionType> const& types) {
  // The enumeration vector is copied as its in-memory bytes, so the type's own size sets each
  // element's width, unlike the fields that go through _lowByte.
  out.values(types);
}

template <class Out>
void _idGroups(Out& out, std::vector<std::vector<int>> const& groups) {
  // Each group carries its own count: {{1,2},{3}} gives 4 + (4+8) + (4+4) = 24 bytes.
  _records(out, groups, [](Out& o, std::vector<int> const& group) { o.values(group); });
}

template <class Out>
void _strings(Out& out, std::vector<std::string> const& strings) {
  _records(out, strings, [](Out& o, std::string const& text) { o.string(text); });
}

// The payload of each response class, in wire order.

template <class Out>
void _payload(Out& out, ErrorResponse const& response) {
  // Two 4-byte codes come before the message string.
  out.value(response.errorCode());
  out.value(response.secondCode());
  out.string(response.message());
}

template <class Out>
void _payload(Out& out, PhotoAnalysisResponse const& response) {
  // Each result takes 6 bytes: a 4-byte id, a flag byte and the low byte of its error code.
  _records(out, response.results(), [](Out& o, PhotoAnalysisResult const& result) {
    o.value(result.photoId());
    o.boolean(result.registeredPartially());
    o.byte(_lowByte(result.errorCode()));
  });
}

template <class Out>
void _payload(Out& out, PhotosResponse const& response) {
  out.values(response.photoIds());
}

template <class Out>
void _payload(Out& out, ErrorPhotosResponse const& response) {
  // Each error photo takes 5 bytes: its id and the low byte of its error.
  _records(out, response.errorPhotos(), [](Out& o, ErrorPhoto const& photo) {
    o.value(photo.photoId());
    o.byte(_lowByte(photo.error()));
  });
}

template <class Out>
void _payload(Out& out, AllInitializedPhotosResponse const& response) {
  out.values(response.photoIds());
  out.values(response.incompletePhotoIds());
}

template <class Out>
void _payload(Out& out, StatusResponse const& response) {
  out.byte(_lowByte(response.status()));
}

template <class Out>
void _payload(Out& out, PhotoDeregisteredResponse const& response) {
  out.value(response.photoId());
}

template <class Out>
void _payload(Out& out, KeywordsResponse const& response) {
  // Keywords and counts go out as two separate lists, each with its own count.
  _strings(out, response.keywords());
  out.values(response.counts());
}

template <class Out>
void _payload(Out& out, FlagResponse const& response) {
  out.boolean(response.flag());
}

template <class Out>
void _payload(Out& out, CountResponse const& response) {
  out.value(response.count());
}

// No payload, so the frame is only its 2 header bytes.
template <class Out>
void _payload(Out&, OkayResponse const&) {}

template <class Out>
void _payload(Out& out, SimilarFacesResponse const& response) {
  // Each face pair takes 8 bytes; the id groups follow after all the pairs.
  _records(out, response.faces(), [](Out& o, std::pair<int, int> const& face) {
    o.value(face.first);
    o.value(face.second);
  });
  _idGroups(out, response.photoIdGroups());
}

template <class Out>
void _payload(Out& out, FaceRegionsResponse const& response) {
  // Each region takes 29 bytes: id 4, rectangle 20, focus status 1 and focus value 4.
  _records(out, response.faceRegions(), [](Out& o, FaceRegionData const& region) {
    o.value(region.regionId());
    _rectangle(o, region);
    o.byte(region.focusStatus());
    o.value(region.focusValue());
  });
}

template <class Out>
void _payload(Out& out, DistanceLimitsResponse const& response) {
  // Each entry takes 7 bytes: three single bytes, then the 4-byte limit.
  _records(out, response.distanceLimits(), [](Out& o, DistanceLimitEntry const& entry) {
    o.byte(_lowByte(entry.feature()));
    o.boolean(entry.withBitcodes());
    o.byte(_lowByte(entry.level()));
    o.value(entry.limit());
  });
}

template <class Out>
void _payload(Out& out, AsyncTaskIdResponse const& response) {
  out.value(response.taskId());
}

template <class Out>
void _payload(Out& out, AsyncTaskStatusResponse const& response) {
  // Two bytes: the low byte of the status, then the progress byte as it is.
  out.byte(_lowByte(response.status()));
  out.byte(response.progress());
}

template <class Out>
void _payload(Out& out, ClusterPhotosSimpleResponse const& response) {
  _idGroups(out, response.clusters());
  _records(out, response.errors(), [](Out& o, ClusterPhotosError const& error) {
    o.value(error.photoId());
    o.byte(_lowByte(error.error()));
  });
}

template <class Out>
void _payload(Out& out, KeywordsWithConfidenceResponse const& response) {
  _strings(out, response.keywords());
  out.values(response.confidences());
}

template <class Out>
void _payload(Out& out, UpdateStepsResponse const& response) {
  _strings(out, response.updateSteps());
}

template <class Out>
void _payload(Out& out, CullingClustersResponse const& response) {
  _clusters(out, response.clusters());
}

template <class Out>
void _payload(Out& out, VerifiedCullingProjectResponse const& response) {
  // Wire order is project ids, clusters, changed ids, ids not in the project, ids missing extended
  // analysis, then subcollection types.
  out.values(response.projectPhotoIds());
  _clusters(out, response.clusters());
  out.values(response.changedPhotoIds());
  out.values(response.photoIdsNotInProject());
  out.values(response.photoIdsMissingExtendedAnalysis());
  _subcollectionTypes(out, response.subcollectionTypes());
}

template <class Out>
void _payload(Out& out, AdjustedCullingClustersResponse const& response) {
  // Here the subcollection types precede the clusters, the reverse of the verified project
  // response.
  _subcollectionTypes(out, response.subcollectionTypes());
  _clusters(out, response.clusters());
}

template <class Out>
void _payload(Out& out, CullingConfigurationResponse const& response) {
  ConfigurationWriter<Out> writer(out);
  // The configuration reaches operator&, whose fallback branch has it list its own fields through
  // this writer.
  writer& response.configuration();
}

template <class Out>
void _payload(Out& out, CullingProjectsResponse const& response) {
  // Each project is its 4-byte id followed by its name as a length-prefixed string.
  _records(out, response.projects(), [](Out& o, model::CullingProjectInfo const& project) {
    o.value(project.projectId());
    o.string(project.projectName());
  });
}

template <class Out>
void _payload(Out& out, PhotosFaceRegionsResponse const& response) {
  // Each record takes 28 bytes: photo id, region id and the 20-byte rectangle.
  _records(out, response.faceRegions(), [](Out& o, PhotoFaceRegionData const& region) {
    o.value(region.photoId());
    o.value(region.regionId());
    _rectangle(o, region);
  });
}

template <class Out>
void _payload(Out& out, CullingClusterNamesResponse const& response) {
  _strings(out, response.clusterNames());
}

[[noreturn]] void _noWriter(std::uint8_t type) {
  // std::to_string promotes the byte to an integer, so type 200 ends the message with the digits
  // "200", not a character.
  throw std::runtime_error(std::string(texts::kNoWriter) + std::to_string(type));
}

// Measures the payload, allocates the frame once and writes it.
template <class R>
ResponseWriter::Frame _frame(BaseResponse const& response, std::uint8_t type) {
  // The type byte alone picks R; the dynamic_cast confirms the object really is an R before its
  // fields are read.
  auto const* typed = dynamic_cast<R const*>(&response);
  if (typed == nullptr) {
    _noWriter(type);
  }
  // First pass: only the byte count is kept, nothing is written.
  PayloadSize size;
  _payload(size, *typed);
  // For a FlagResponse the payload measures 1 byte, so the frame is 3 bytes.
  ResponseWriter::Frame frame(2 + size.bytes());
  frame[0] = ResponseWriter::RESPONSE_FRAME_MARK;
  frame[1] = type;
  // Writing starts after the 2 header bytes; if the two passes ever disagreed, the writer's bound
  // check would throw instead of writing past the end.
  PayloadWriter writer(frame, 2);
  _payload(writer, *typed);
  return frame;
}

}  // namespace

ResponseWriter::Frame ResponseWriter::writeResponse(BaseResponse const& response) {
  std::uint8_t const type = response.getResponseType();
  switch (type) {
#define QOR_LRPLUGIN_RESPONSE_CASE_(number, Class) \
  case number:                                     \
    return _frame<Class>(response, type);
    // Expands to one case per number and class pair in the list macro, each returning that class's
    // frame.
    QOR_LRPLUGIN_RESPONSE_TYPES(QOR_LRPLUGIN_RESPONSE_CASE_)
#undef QOR_LRPLUGIN_RESPONSE_CASE_
    default:
      // _noWriter never returns, so the switch needs no return after it.
      _noWriter(type);
  }
}

}  // namespace qor::lrplugin::request_handling
