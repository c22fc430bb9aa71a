/*
 * Encodes request objects into byte frames and decodes response frames back into response objects,
 * apart from the server's own codec. Out appends fixed-width values to a growing frame. In walks a
 * frame with a cursor and throws on any overrun or non-canonical bool. encodeRequest picks a
 * request's payload writer through a dynamic_cast chain, one _payload overload per class, while
 * decodeResponse dispatches on the frame's type byte into _response. Shared pieces such as the
 * culling configuration and clusters each have a writer and a reader, and their field order is the
 * wire order.
 */
#include "Codec.hpp"

#include <cstring>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>

#include "qor/lrplugin/request_handling/requests/AllRequests.hpp"
#include "qor/lrplugin/request_handling/responses/AllResponses.hpp"

namespace qor::lrplugin::testing {

namespace {

using namespace request_handling;
using model::CullingCluster;
using model::CullingConfiguration;

// Appends wire values.
struct Out {
  // The bytes written so far; every call appends at the end, so the order of calls is the order on
  // the wire.
  Frame frame;

  void raw(void const* data, std::size_t size) {
    auto const* bytes = static_cast<unsigned char const*>(data);
    frame.insert(frame.end(), bytes, bytes + size);
  }
  // Four-byte values such as ints, floats and uint32 are copied in the host's byte order; the
  // static_assert rejects any other width at compile time.
  template <class T>
  void value(T v) {
    static_assert(sizeof(T) == 4);
    raw(&v, 4);
  }
  // Keeps only the low eight bits of v: byte(300) writes 44.
  void byte(std::uint32_t v) { frame.push_back(static_cast<unsigned char>(v)); }
  void flag(bool v) { byte(v ? 1 : 0); }
  // Every count is four bytes, so a three-element list starts with a 4-byte 3 followed by its
  // items.
  void count(std::size_t n) { value(static_cast<std::uint32_t>(n)); }
  // Length-prefixed with no terminator: "ab" becomes count 2 and then the two bytes, six bytes in
  // all.
  void text(std::string const& s) {
    count(s.size());
    raw(s.data(), s.size());
  }
  // The element type picks the form: strings are length-prefixed, one-byte types take a single
  // byte, and anything else goes through value, so it must be four bytes wide.
  template <class T>
  void list(std::vector<T> const& items) {
    count(items.size());
    for (T const& item : items) {
      if constexpr (std::is_same_v<T, std::string>) {
        text(item);
      } else if constexpr (sizeof(T) == 1) {
        byte(static_cast<std::uint32_t>(item));
      } else {
        value(item);
      }
    }
  }
};

// Reads wire values; every overrun throws.
struct In {
  Frame const& frame;
  // Cursor into frame; decodeResponse starts it at 2, past the marker and type bytes.
  std::size_t position;

  // position never passes frame.size(), since every advance follows a need() check, so the
  // subtraction cannot wrap; an n equal to the remaining bytes still passes.
  void need(std::size_t n) const {
    if (frame.size() - position < n) throw std::runtime_error("response frame ends early");
  }
  template <class T>
  T value() {
    need(4);
    T v;
    std::memcpy(&v, frame.data() + position, 4);
    position += 4;
    return v;
  }
  std::uint8_t byte() {
    need(1);
    return frame[position++];
  }
  // Only 0 and 1 are accepted, which keeps decoding canonical: a 2 throws instead of reading as
  // true.
  bool flag() {
    std::uint8_t const b = byte();
    if (b > 1) throw std::runtime_error("response bool is neither 0 nor 1");
    return b == 1;
  }
  std::uint32_t count() { return value<std::uint32_t>(); }
  // The length is checked against the remaining bytes before the string is built, so a count
  // running past the end throws.
  std::string text() {
    std::uint32_t const n = count();
    need(n);
    std::string s(reinterpret_cast<char const*>(frame.data() + position), n);
    position += n;
    return s;
  }
  // Reads the count first, then fills each slot by the same element rule as Out::list, so a list
  // written by Out reads back unchanged.
  template <class T>
  std::vector<T> list() {
    std::vector<T> items(count());
    for (T& item : items) {
      if constexpr (std::is_same_v<T, std::string>) {
        item = text();
      } else if constexpr (sizeof(T) == 1) {
        item = static_cast<T>(byte());
      } else {
        item = value<T>();
      }
    }
    return items;
  }
  // For composite records: read is called once per counted item and must consume that item's
  // fields in wire order; a zero count gives an empty vector without calling read.
  template <class T, class Read>
  std::vector<T> records(Read read) {
    std::vector<T> items;
    for (std::uint32_t n = count(); n > 0; --n) items.push_back(read());
    return items;
  }
};

// The configuration's 29 fields, written out one by one.
void _configuration(Out& out, CullingConfiguration const& c) {
  // The order of these calls is the wire order and must match the reader below step for step;
  // moving or dropping one field shifts every field after it.
  auto const& r = c.rejections();
  out.flag(r.clientRejectionFlag());
  out.flag(r.rejectBlurred());
  out.flag(r.rejectBadExposure());
  out.flag(r.rejectClosedEyes());
  auto const& g = c.grouping();
  out.flag(g.groupByPeople());
  out.value(g.peopleThreshold());
  out.flag(g.groupByContent());
  out.list(g.contentAnnotations());
  out.flag(g.groupByVisualSimilarity());
  // Enums travel as one byte each, through the same low-eight-bit cast as any other byte.
  out.byte(static_cast<std::uint32_t>(g.visualSimilarityFeature()));
  out.value(g.sceneEmbeddingThreshold());
  out.value(g.colorHistogramThreshold());
  out.flag(g.groupByCaptureDate());
  out.byte(static_cast<std::uint32_t>(g.captureDateInterval()));
  out.flag(g.groupBySequences());
  out.value(g.sequenceThreshold());
  out.value(g.minimumClusterSize());
  auto const& m = c.selectionMarker();
  out.flag(m.replaceExistingSelection());
  out.byte(static_cast<std::uint32_t>(m.markerFirstCode()));
  out.byte(m.markerNumber());
  out.byte(static_cast<std::uint32_t>(m.markerSecondCode()));
  auto const& s = c.smartSelection();
  out.flag(s.enabled());
  out.byte(static_cast<std::uint32_t>(s.relevantGroupings()));
  out.list(s.faceCriteria());
  out.list(s.visualSimilarityCriteria());
  out.list(s.imageCriteria());
  out.byte(static_cast<std::uint32_t>(s.amountMode()));
  out.value(s.numImagesPerScene());
  out.value(s.percentageOfImagesPerScene());
}

// Rebuilds the configuration by reading fields in exactly the writer's order; each section is
// filled first and then handed to c through its setter.
CullingConfiguration _configuration(In& in) {
  CullingConfiguration c;
  model::CullingConfigurationRejections r;
  r.setClientRejectionFlag(in.flag());
  r.setRejectBlurred(in.flag());
  r.setRejectBadExposure(in.flag());
  r.setRejectClosedEyes(in.flag());
  c.setRejections(r);
  model::CullingConfigurationGrouping g;
  g.setGroupByPeople(in.flag());
  g.setPeopleThreshold(in.value<float>());
  g.setGroupByContent(in.flag());
  g.setContentAnnotations(in.list<std::string>());
  g.setGroupByVisualSimilarity(in.flag());
  // The byte becomes the enum value as it stands, so a round trip reproduces whatever byte was
  // written.
  g.setVisualSimilarityFeature(static_cast<model::VisualSimilarityFeature>(in.byte()));
  g.setSceneEmbeddingThreshold(in.value<float>());
  g.setColorHistogramThreshold(in.value<float>());
  g.setGroupByCaptureDate(in.flag());
  g.setCaptureDateInterval(static_cast<model::CaptureDateInterval>(in.byte()));
  g.setGroupBySequences(in.flag());
  g.setSequenceThreshold(in.value<std::uint32_t>());
  g.setMinimumClusterSize(in.value<std::uint32_t>());
  c.setGrouping(g);
  model::CullingConfigurationSelectionMarker m;
  m.setReplaceExistingSelection(in.flag());
  m.setMarkerFirstCode(static_cast<model::SelectionMarkerCode>(in.byte()));
  m.setMarkerNumber(in.byte());
  m.setMarkerSecondCode(static_cast<model::SelectionMarkerCode>(in.byte()));
  c.setSelectionMarker(m);
  model::CullingConfigurationSmartSelection s;
  s.setEnabled(in.flag());
  s.setRelevantGroupings(static_cast<model::SmartSelectionRelevantGroupings>(in.byte()));
  s.setFaceCriteria(in.list<std::string>());
  s.setVisualSimilarityCriteria(in.list<std::string>());
  s.setImageCriteria(in.list<std::string>());
  s.setAmountMode(static_cast<model::SmartSelectionAmountMode>(in.byte()));
  s.setNumImagesPerScene(in.value<std::uint32_t>());
  s.setPercentageOfImagesPerScene(in.value<float>());
  c.setSmartSelection(s);
  return c;
}

// Only the InitializePhotosRequest payload passes withAlias as true, so the other photo requests
// carry no alias field at all, not even a false flag.
void _photos(Out& out, std::vector<UninitializedPhoto> const& photos, bool withAlias) {
  out.count(photos.size());
  for (UninitializedPhoto const& photo : photos) {
    out.value(photo.customId());
    out.text(photo.filePath());
    out.byte(photo.exifOrientation());
    out.flag(photo.ignoreExifOrientation());
    out.flag(photo.convertToGrayscale());
    if (withAlias) {
      out.flag(photo.alias() != nullptr);
      if (photo.alias()) {
        out.value(photo.alias()->customId());
        out.text(photo.alias()->filePath());
      }
    }
    // The crop values follow only when this flag is 1, in the fixed order x1, y1, x2, y2, angle,
    // aspectRatio, 24 bytes in all.
    out.flag(photo.hasCropInfo());
    if (photo.hasCropInfo()) {
      CropInfo const& crop = photo.cropInfo();
      for (float v : {crop.x1(), crop.y1(), crop.x2(), crop.y2(), crop.angle(), crop.aspectRatio()})
        out.value(v);
    }
  }
}

// Writes name, type byte and photo ids only; the response reader _clusters(In&) below also expects
// region pairs after the ids, so the two are not mirror images.
void _clusters(Out& out, std::vector<CullingCluster> const& clusters) {
  out.count(clusters.size());
  for (CullingCluster const& cluster : clusters) {
    out.text(cluster.name());
    out.byte(static_cast<std::uint32_t>(cluster.subcollectionType()));
    out.list(cluster.photoIds());
  }
}

// Nested lists: an outer count, then each inner list with its own count; {{1,2},{}} gives 2, then
// 2,1,2, then 0.
template <class T>
void _lists(Out& out, std::vector<std::vector<T>> const& lists) {
  out.count(lists.size());
  for (auto const& list : lists) out.list(list);
}

// One overload per request class with payload; the others write nothing
// (a payload class that lacked its overload fails every round trip).
template <class R>
void _payload(Out&, R const&) {}
void _payload(Out& o, InitializePhotosRequest const& r) {
  _photos(o, r.photos(), true);
  o.flag(r.limitParallelism());
}
void _payload(Out& o, CompletePhotosRequest const& r) {
  _photos(o, r.photos(), false);
  o.flag(r.limitParallelism());
}
void _payload(Out& o, UpdatePhotosRequest const& r) {
  _photos(o, r.photos(), false);
  o.flag(r.fullUpdate());
  o.flag(r.limitParallelism());
}
void _payload(Out& o, ExtendedAnalysisRequest const& r) { _photos(o, r.photos(), false); }
// The selector byte comes before the example list so a reader knows whether four-byte ids or
// length-prefixed paths follow.
void _payload(Out& o, GetSimilarPhotosRequest const& r) {
  o.value(r.limit());
  o.flag(r.useBitcodes());
  o.byte(static_cast<std::uint32_t>(r.searchMode()));
  o.value(r.distanceLimit());
  o.list(r.tags());
  if (auto const* ids = std::get_if<std::vector<int>>(&r.examplePhotos())) {
    o.byte(1);
    o.list(*ids);
  } else {
    o.byte(0);
    o.list(std::get<std::vector<std::string>>(r.examplePhotos()));
  }
  o.list(r.photoIds());
}
void _payload(Out& o, ConsistencyCheckRequest const& r) { o.list(r.photoIds()); }
void _payload(Out& o, DeregisterPhotoRequest const& r) { o.value(r.photoId()); }
void _payload(Out& o, GetPhotoTagsRequest const& r) { o.value(r.photoId()); }
void _payload(Out& o, GetPhotosByKeywordRequest const& r) {
  o.flag(r.getCount());
  o.flag(r.invertSortOrder());
  o.flag(r.useReSort());
  o.value(r.limit());
  o.list(r.tags());
  o.byte(r.tagMode());
  o.list(r.excludedTags());
  o.list(r.photoIds());
}
void _payload(Out& o, GetPhotosByFaceFeaturesRequest const& r) {
  o.flag(r.getCount());
  o.value(r.limit());
  o.list(r.tags());
  o.list(r.faceFeatures());
  o.list(r.photoIds());
}
void _payload(Out& o, GetSimilarFacesRequest const& r) {
  o.value(r.limit());
  o.list(r.filterTags());
  o.list(r.tags());
  o.byte(r.tagMode());
  o.list(r.excludedTags());
  o.value(r.distanceLimit());
  o.list(r.examplePhotoIds());
  // Region ids go as a count of photos, then each photo id with its region list, in the map's
  // iteration order.
  o.count(r.regionIdsByPhoto().size());
  for (auto const& [photoId, regionIds] : r.regionIdsByPhoto()) {
    o.value(photoId);
    o.list(regionIds);
  }
  o.byte(static_cast<std::uint32_t>(r.conjunction()));
  o.list(r.photoIds());
}
void _payload(Out& o, GetPhotoFaceRegionsRequest const& r) {
  o.value(r.photoId());
  o.flag(r.useImageData());
  o.value(r.imageSize());
  o.list(r.imageData());
}
void _payload(Out& o, DrawPhotoFaceRegionsRequest const& r) {
  o.value(r.photoId());
  o.byte(r.firstLabelNumber());
  o.text(r.inputImagePath());
  o.text(r.outputImagePath());
}
void _payload(Out& o, RemoveFeaturePluginsRequest const& r) {
  o.list(r.featureTypes());
  o.list(r.bitcodeMapperTypes());
}
void _payload(Out& o, BackupDatabaseRequest const& r) {
  o.text(r.backendBackupPath());
  o.text(r.searchBackupPath());
}
void _payload(Out& o, GetAsyncTaskStatusRequest const& r) { o.value(r.taskId()); }
void _payload(Out& o, CancelAsyncTaskRequest const& r) { o.value(r.taskId()); }
void _payload(Out& o, FindDuplicatesRequest const& r) {
  o.flag(r.useAccurateAlgorithm());
  o.byte(static_cast<std::uint32_t>(r.threshold()));
  o.list(r.searchPhotos());
  o.list(r.sourceSearchPhotos());
  o.list(r.timestamps());
}
void _payload(Out& o, RefineDuplicatesRequest const& r) {
  o.byte(static_cast<std::uint32_t>(r.threshold()));
  // Both fields are nested lists, written in this order with _lists.
  _lists(o, r.searchPhotos());
  _lists(o, r.thumbnailPaths());
}
void _payload(Out& o, FilterDuplicatesRequest const& r) {
  _lists(o, r.searchPhotos());
  _lists(o, r.photoPaths());
}
void _payload(Out& o, ClusterTimestampsRequest const& r) {
  o.value(r.threshold());
  o.list(r.searchPhotos());
  o.list(r.sourceSearchPhotos());
  o.list(r.timestamps());
}
void _payload(Out& o, GetAsyncTaskResultDuplicatesRequest const& r) {
  o.value(r.taskId());
  o.byte(r.resultKind());
}
void _payload(Out& o, GetPhotosByTextPromptRequest const& r) {
  o.text(r.text());
  o.byte(static_cast<std::uint32_t>(r.language()));
  o.value(r.limit());
  o.value(r.distanceLimit());
  o.list(r.searchPhotoIds());
}
void _payload(Out& o, AddUpdateStepRequest const& r) { o.text(r.updateStep()); }
void _payload(Out& o, StartCullingRequest const& r) {
  o.value(r.projectId());
  o.text(r.projectName());
  o.byte(static_cast<std::uint32_t>(r.language()));
  o.byte(static_cast<std::uint32_t>(r.annotationLanguage()));
  o.list(r.photoIds());
  o.list(r.timestamps());
  o.list(r.preRejectedPhotoIds());
  o.list(r.preSelectedPhotoIds());
  // The configuration goes after every id list; the same writer serves AdjustCullingRequest and
  // CullingSmartSelectionRequest.
  _configuration(o, r.configuration());
}
void _payload(Out& o, GetNeedExtendedAnalysisRequest const& r) { o.list(r.photoIds()); }
void _payload(Out& o, VerifyCullingProjectRequest const& r) {
  o.text(r.projectName());
  o.flag(r.checkExtendedAnalysis());
  _clusters(o, r.clusters());
}
void _payload(Out& o, AdjustCullingRequest const& r) {
  o.text(r.projectName());
  o.byte(static_cast<std::uint32_t>(r.language()));
  o.byte(static_cast<std::uint32_t>(r.annotationLanguage()));
  o.list(r.photoIds());
  o.list(r.timestamps());
  _configuration(o, r.configuration());
}
void _payload(Out& o, GetCullingProjectConfigurationRequest const& r) { o.text(r.projectName()); }
void _payload(Out& o, CullingConsistencyCheckRequest const& r) { o.list(r.projectNames()); }
void _payload(Out& o, SortCullingClusterPhotosRequest const& r) {
  o.text(r.projectName());
  o.text(r.clusterName());
  o.byte(static_cast<std::uint32_t>(r.subcollectionType()));
  o.list(r.photoIds());
  o.list(r.sortingCriteria());
}
void _payload(Out& o, CullingSmartSelectionRequest const& r) {
  o.text(r.projectName());
  _configuration(o, r.configuration());
  _clusters(o, r.clusters());
}
void _payload(Out& o, GetPhotosFaceRegionsRequest const& r) { o.list(r.photoIds()); }
void _payload(Out& o, RenameCullingClusterRequest const& r) {
  o.text(r.projectName());
  o.byte(static_cast<std::uint32_t>(r.subcollectionType()));
  o.text(r.oldName());
  o.text(r.newName());
}
void _payload(Out& o, CleanUpCullingSubcollectionRequest const& r) {
  o.text(r.projectName());
  o.byte(static_cast<std::uint32_t>(r.subcollectionType()));
  o.list(r.clusterNames());
}

// Each cluster reads as name, type byte, photo ids, then a count of photo and region pairs; the
// photo id goes into a local first so that it comes off the wire before its region.
std::vector<CullingCluster> _clusters(In& in) {
  return in.records<CullingCluster>([&] {
    std::string name = in.text();
    auto const type = static_cast<model::CullingSubcollectionType>(in.byte());
    std::vector<int> photoIds = in.list<int>();
    CullingCluster::PhotoRegionIds regions;
    for (std::uint32_t n = in.count(); n > 0; --n) {
      int const photoId = in.value<int>();
      regions.emplace(photoId, in.value<int>());
    }
    return CullingCluster(std::move(name), type, std::move(photoIds), std::move(regions), false);
  });
}

std::vector<std::vector<int>> _groups(In& in) {
  return in.records<std::vector<int>>([&] { return in.list<int>(); });
}

// Each case reads fields into named locals before the final constructor call, because the order in
// which a call's arguments are evaluated is unspecified and the wire order must hold.
std::shared_ptr<BaseResponse> _response(std::uint8_t type, In& in) {
  using Types = std::vector<model::CullingSubcollectionType>;
  switch (type) {
    // Two four-byte codes, then the message text.
    case 1: {
      auto r = std::make_shared<ErrorResponse>(in.value<std::uint32_t>());
      r->setSecondCode(in.value<std::uint32_t>());
      r->setMessage(in.text());
      return r;
    }
    case 2:
      // Each result is an id, a partial flag, then one byte.
      return std::make_shared<PhotoAnalysisResponse>(in.records<PhotoAnalysisResult>([&] {
        int const id = in.value<int>();
        bool const partially = in.flag();
        return PhotoAnalysisResult(id, partially, in.byte());
      }));
    case 3:
      return std::make_shared<PhotosResponse>(in.list<int>());
    case 4:
      return std::make_shared<ErrorPhotosResponse>(in.records<ErrorPhoto>([&] {
        int const id = in.value<int>();
        return ErrorPhoto(id, in.byte());
      }));
    case 5: {
      // Two int lists in a row; the first is read into ids so that it comes off the wire before
      // the second.
      auto ids = in.list<int>();
      return std::make_shared<AllInitializedPhotosResponse>(std::move(ids), in.list<int>());
    }
    case 6:
      return std::make_shared<StatusResponse>(in.byte());
    case 7:
      return std::make_shared<PhotoDeregisteredResponse>(in.value<int>());
    case 8: {
      auto keywords = in.list<std::string>();
      return std::make_shared<KeywordsResponse>(std::move(keywords), in.list<std::uint32_t>());
    }
    case 9:
      return std::make_shared<FlagResponse>(in.flag());
    case 11:
      return std::make_shared<CountResponse>(in.value<std::uint32_t>());
    case 12:
      return std::make_shared<OkayResponse>();
    case 13: {
      // Pairs of two ints, followed by the groups as nested int lists through _groups.
      auto faces = in.records<std::pair<int, int>>([&] {
        int const photo = in.value<int>();
        return std::pair<int, int>(photo, in.value<int>());
      });
      return std::make_shared<SimilarFacesResponse>(std::move(faces), _groups(in));
    }
    case 14:
      // Per region: a uint32 id, five floats, a status byte, then one more float, 29 bytes each.
      return std::make_shared<FaceRegionsResponse>(in.records<FaceRegionData>([&] {
        auto const id = in.value<std::uint32_t>();
        float v[5];
        for (float& f : v) f = in.value<float>();
        auto const status = in.byte();
        return FaceRegionData(id, v[0], v[1], v[2], v[3], v[4], status, in.value<float>());
      }));
    case 16:
      // Per entry: a feature byte, a codes flag, a level byte, then a float, 7 bytes each.
      return std::make_shared<DistanceLimitsResponse>(in.records<DistanceLimitEntry>([&] {
        auto const feature = static_cast<SimilaritySearchFeature>(in.byte());
        bool const codes = in.flag();
        std::uint32_t const level = in.byte();
        return DistanceLimitEntry(feature, codes, level, in.value<float>());
      }));
    case 17:
      return std::make_shared<AsyncTaskIdResponse>(in.value<std::uint32_t>());
    case 18: {
      auto const status = static_cast<AsyncTaskStatus>(in.byte());
      return std::make_shared<AsyncTaskStatusResponse>(status, in.byte());
    }
    case 19: {
      auto clusters = _groups(in);
      return std::make_shared<ClusterPhotosSimpleResponse>(
          std::move(clusters), in.records<ClusterPhotosError>([&] {
            int const id = in.value<int>();
            return ClusterPhotosError(id, in.byte());
          }));
    }
    case 21: {
      auto keywords = in.list<std::string>();
      return std::make_shared<KeywordsWithConfidenceResponse>(std::move(keywords),
                                                              in.list<float>());
    }
    case 22:
      return std::make_shared<UpdateStepsResponse>(in.list<std::string>());
    case 23:
      return std::make_shared<CullingClustersResponse>(_clusters(in));
    case 24: {
      // Read in wire order into locals: a project id list, the clusters, three more id lists, and
      // last a list of subcollection types.
      auto project = in.list<int>();
      auto clusters = _clusters(in);
      auto changed = in.list<int>();
      auto notInProject = in.list<int>();
      auto missing = in.list<int>();
      return std::make_shared<VerifiedCullingProjectResponse>(
          std::move(project), std::move(clusters), std::move(changed), std::move(notInProject),
          std::move(missing), in.list<model::CullingSubcollectionType>());
    }
    case 25: {
      Types types = in.list<model::CullingSubcollectionType>();
      return std::make_shared<AdjustedCullingClustersResponse>(std::move(types), _clusters(in));
    }
    case 26:
      return std::make_shared<CullingConfigurationResponse>(_configuration(in));
    case 27:
      return std::make_shared<CullingProjectsResponse>(in.records<model::CullingProjectInfo>([&] {
        auto const id = in.value<std::uint32_t>();
        return model::CullingProjectInfo(id, in.text());
      }));
    case 28:
      // Per entry: two uint32 ids, then five floats, 28 bytes each.
      return std::make_shared<PhotosFaceRegionsResponse>(in.records<PhotoFaceRegionData>([&] {
        auto const photo = in.value<std::uint32_t>();
        auto const region = in.value<std::uint32_t>();
        float v[5];
        for (float& f : v) f = in.value<float>();
        return PhotoFaceRegionData(photo, region, v[0], v[1], v[2], v[3], v[4]);
      }));
    case 29:
      return std::make_shared<CullingClusterNamesResponse>(in.list<std::string>());
    // Any type code without a case, such as 0, 10, 15 or 20, throws with the code in the message.
    default:
      throw std::runtime_error("no response type " + std::to_string(type));
  }
}

}  // namespace

// Writes the version byte and the low eight bits of the request type, then tries each class named
// in QOR_LRPLUGIN_REQUEST_TYPES in list order; the first dynamic_cast that succeeds writes the
// payload and returns.
Frame encodeRequest(BaseRequest const& request) {
  Out out;
  out.byte(30);
  out.byte(static_cast<std::uint32_t>(request.getRequestType()));
#define QOR_TEST_ENCODE_(type, Class, name, priority, parse)      \
  if (auto const* typed = dynamic_cast<Class const*>(&request)) { \
    _payload(out, *typed);                                        \
    return out.frame;                                             \
  }
  // A dynamic_cast also succeeds for a derived object, so a class listed before one of its
  // subclasses would take that subclass's requests too.
  QOR_LRPLUGIN_REQUEST_TYPES(QOR_TEST_ENCODE_)
#undef QOR_TEST_ENCODE_
  throw std::runtime_error("no encoder for request type " +
                           std::to_string(request.getRequestType()));
}

std::shared_ptr<BaseResponse> decodeResponse(Frame const& frame) {
  // A response frame needs at least the marker byte 23 and a type byte; anything shorter, or with
  // another first byte, throws.
  if (frame.size() < 2 || frame[0] != 23) {
    throw std::runtime_error("not a response frame");
  }
  In in{frame, 2};
  auto response = _response(frame[1], in);
  // Requiring every byte to be consumed catches a reader that takes fewer fields than its type
  // carries.
  if (in.position != frame.size()) {
    throw std::runtime_error("response frame has bytes left over");
  }
  return response;
}

}  // namespace qor::lrplugin::testing
