#pragma once

// The carrier of one composed result from the response composer to the call
// that asked for it. The composer has one overload per reply type and all of
// them return a pool, so one reply table serves every reply; the caller then
// takes out the one result type it expects. When the reply was of another
// kind the pool still yields that type, carrying the reply's status or a
// fixed failure text, so a caller never has to look at the reply's kind.
//
// Slot 0 holds a StatusResult (the composed StatusReply), slots 1 to 32 one
// result type each, in the order of the slot table below. A pool from the
// composer holds exactly one filled slot. A pool belongs to one call on one
// thread and is never shared; it owns what it holds and frees what is still
// in it when destroyed (slot 32 first, slot 0 last).

#include <memory>
#include <string>

#include "qor/tessiv/api/ApiResults.hpp"

// The result slots 1 to 32 in slot order, each a result type of ApiResults.hpp.
// clang-format off
#define QOR_API_POOL_SLOTS(X)                   \
  X(ImagesStatusResult)              /*  1 */   \
  X(UpdateImagesResult)              /*  2 */   \
  X(AnnotationsResult)               /*  3 */   \
  X(UpdateStepsResult)               /*  4 */   \
  X(AnnotationsByCustomIdsResult)    /*  5 */   \
  X(AnnotationListResult)            /*  6 */   \
  X(TessivInfoResult)                /*  7 */   \
  X(RecommendedTagsResult)           /*  8 */   \
  X(RegionsResult)                   /*  9 */   \
  X(RegionsIdsResult)                /* 10 */   \
  X(RawRegionsResult)                /* 11 */   \
  X(UnregisteredRegionsResult)       /* 12 */   \
  X(UpdatedRegionsResult)            /* 13 */   \
  X(ImagesResult)                    /* 14 */   \
  X(SimilarFacesImagesResult)        /* 15 */   \
  X(DistanceLimitResult)             /* 16 */   \
  X(DescriptorsResult)               /* 17 */   \
  X(ErrorImagesResult)               /* 18 */   \
  X(FileUrisByIdsResult)             /* 19 */   \
  X(IdsByFileUrisResult)             /* 20 */   \
  X(ImageClusteringResult)           /* 21 */   \
  X(ImagesInDirectoryResult)         /* 22 */   \
  X(RegisteredImagesResult)          /* 23 */   \
  X(ThumbnailsResult)                /* 24 */   \
  X(ImagesRegistrationStatusResult)  /* 25 */   \
  X(DatabaseIntegrityResult)         /* 26 */   \
  X(PluginVersionsResult)            /* 27 */   \
  X(CountResult)                     /* 28 */   \
  X(IdResult)                        /* 29 */   \
  X(DuplicateImagesResult)           /* 30 */   \
  X(AsyncTaskIdResult)               /* 31 */   \
  X(AsyncTaskStatusResult)           /* 32 */
// clang-format on

namespace qor::tessiv::api {

class ApiResultPool {
 public:
  // Every slot empty.
  ApiResultPool();
  ~ApiResultPool();
  ApiResultPool(ApiResultPool const&) = delete;
  ApiResultPool& operator=(ApiResultPool const&) = delete;

  // The getter of each result slot, get<Type>() (getImagesResult() ...):
  // the held result, moved out (the slot is empty afterwards); else, when
  // slot 0 is filled, a new result from a copy of that status (slot 0 keeps
  // it); else a new result with status 1 "This pool does not contain the
  // requested result (<Type>)". Throws only std::bad_alloc.
#define QOR_API_POOL_GETTER_(Type) std::unique_ptr<Type> get##Type();
  QOR_API_POOL_SLOTS(QOR_API_POOL_GETTER_)
#undef QOR_API_POOL_GETTER_

  // Slot 0 for the plain-status calls: the held status, moved out; else 1
  // "This pool does not contain the requested result (StatusResult)".
  std::unique_ptr<StatusResult> takeStatusResult();

  // The getter of R (StatusResult: takeStatusResult), for generic callers.
  template <class R>
  std::unique_ptr<R> get();

  // Filling, for the composer: replaces what the slot of the result's type
  // held.
  void put(std::unique_ptr<StatusResult> result);
#define QOR_API_POOL_PUT_(Type) void put(std::unique_ptr<Type> result);
  QOR_API_POOL_SLOTS(QOR_API_POOL_PUT_)
#undef QOR_API_POOL_PUT_

 private:
  template <class R>
  std::unique_ptr<R> take(std::unique_ptr<R>& slot, char const* typeName);

  std::unique_ptr<StatusResult> statusResult_;
#define QOR_API_POOL_MEMBER_(Type) std::unique_ptr<Type> slot##Type##_;
  QOR_API_POOL_SLOTS(QOR_API_POOL_MEMBER_)
#undef QOR_API_POOL_MEMBER_
};

template <>
inline std::unique_ptr<StatusResult> ApiResultPool::get<StatusResult>() {
  return takeStatusResult();
}
#define QOR_API_POOL_GET_(Type)                             \
  template <>                                               \
  inline std::unique_ptr<Type> ApiResultPool::get<Type>() { \
    return get##Type();                                     \
  }
QOR_API_POOL_SLOTS(QOR_API_POOL_GET_)
#undef QOR_API_POOL_GET_

}  // namespace qor::tessiv::api
