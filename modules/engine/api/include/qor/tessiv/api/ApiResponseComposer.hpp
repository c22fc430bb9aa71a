#pragma once

// The response composer: turns the reply of the engine's request handler into
// the result record of the engine API, inside a new ApiResultPool with
// exactly one filled slot (slot 0 for a StatusReply, the result type's slot
// for every other reply).
//
// Dispatch is by the reply's tag over the reply family's list
// (messages/ReplyList.hpp): one table index, built once per process on the
// first construction. A listed reply without its own composeResponse
// overload does not compile. The composer holds no state besides the table:
// any number of threads may compose at once on one composer. The reply is
// only read; its regions stay shared with it, converted regions are new
// objects owned by the result.
//
// Failures:
// - a reply of no listed class (or a plain Reply): std::runtime_error
//   "ApiResponseComposer: composeResponse is not implemented for this Reply";
// - an AsyncTaskStatusReply with a state other than 0 to 3:
//   TessivException 2 "ApiResponseComposer: AsyncTaskStatus is unknown";
// - a region that cannot be converted (RegionsReply, RawRegionsReply,
//   UnregisteredRegionsReply, RecommendedTagsReply): no exception; the pool
//   holds the reply's own result type carrying the failure (116 "...is not
//   implemented for this Region (<class>)", 2 "...can not convert RegionType
//   to FaceType") and nothing of the answer: no partial results.
// The overloads are grouped by concern; each group's bodies live in the file
// named above it, under src/composer/.

#include <memory>

#include "qor/tessiv/api/ApiResultPool.hpp"
#include "qor/tessiv/engine/Visitor.hpp"
#include "qor/tessiv/engine/messages/Reply.hpp"

namespace qor::tessiv::api {

class ApiResponseComposer
    : public engine::Visitor<std::unique_ptr<ApiResultPool>, engine::messages::Reply const> {
 public:
  using Pool = std::unique_ptr<ApiResultPool>;

  // Calls the composeResponse overload of a reply's class; refuses to
  // compile for a listed reply without an overload of its own.
  struct VisitInvoker {
    template <class V, class T, class... Args>
    static Pool invoke(V& composer, T& reply, Args&&...) {
      static_assert(
          requires(engine::OwnOverload<T> own) { composer.composeResponse(own); },
          "ApiResponseComposer: a listed reply has no composeResponse overload");
      return composer.composeResponse(reply);
    }
  };

  ApiResponseComposer();

  // The default: throws std::runtime_error (above).
  Pool composeResponse(engine::messages::Reply const& reply) const;

  // Composition.cpp: status, annotations, photos, files and maintenance.
  Pool composeResponse(engine::messages::StatusReply const& reply) const;
  Pool composeResponse(engine::messages::AnnotationsReply const& reply) const;
  Pool composeResponse(engine::messages::AnnotationsWithConfidencesReply const& reply) const;
  Pool composeResponse(engine::messages::AnnotationsByCustomIdsReply const& reply) const;
  Pool composeResponse(engine::messages::AnnotationListReply const& reply) const;
  Pool composeResponse(engine::messages::TessivInfoReply const& reply) const;
  Pool composeResponse(engine::messages::ErrorImagesReply const& reply) const;
  Pool composeResponse(engine::messages::ImagesStatusReply const& reply) const;
  Pool composeResponse(engine::messages::UpdateImagesReply const& reply) const;
  Pool composeResponse(engine::messages::FileUrisByIdsReply const& reply) const;
  Pool composeResponse(engine::messages::IdsByFileUrisReply const& reply) const;
  Pool composeResponse(engine::messages::ImagesInDirectoryReply const& reply) const;
  Pool composeResponse(engine::messages::RegisteredImagesReply const& reply) const;
  Pool composeResponse(engine::messages::ThumbnailsReply const& reply) const;
  Pool composeResponse(engine::messages::ImagesRegistrationStatusReply const& reply) const;
  Pool composeResponse(engine::messages::DescriptorsReply const& reply) const;
  Pool composeResponse(engine::messages::DatabaseIntegrityReply const& reply) const;
  Pool composeResponse(engine::messages::UpdateStepsReply const& reply) const;
  Pool composeResponse(engine::messages::PluginVersionsReply const& reply) const;
  Pool composeResponse(engine::messages::CountReply const& reply) const;
  Pool composeResponse(engine::messages::IdReply const& reply) const;
  Pool composeResponse(engine::messages::UpdatedRegionsReply const& reply) const;
  Pool composeResponse(engine::messages::RegionsIdsReply const& reply) const;

  // SearchComposition.cpp: searches, clustering, duplicates and tasks.
  Pool composeResponse(engine::messages::ImagesReply const& reply) const;
  Pool composeResponse(engine::messages::DistanceLimitReply const& reply) const;
  Pool composeResponse(engine::messages::ImageClusteringReply const& reply) const;
  Pool composeResponse(engine::messages::DuplicateImagesReply const& reply) const;
  Pool composeResponse(engine::messages::AsyncTaskIdReply const& reply) const;
  Pool composeResponse(engine::messages::AsyncTaskStatusReply const& reply) const;

  // RegionComposition.cpp: the replies that carry regions or face results.
  Pool composeResponse(engine::messages::RegionsReply const& reply) const;
  Pool composeResponse(engine::messages::RawRegionsReply const& reply) const;
  Pool composeResponse(engine::messages::UnregisteredRegionsReply const& reply) const;
  Pool composeResponse(engine::messages::RecommendedTagsReply const& reply) const;
  Pool composeResponse(engine::messages::SimilarFacesImagesReply const& reply) const;
};

}  // namespace qor::tessiv::api
