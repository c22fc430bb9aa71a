#pragma once

// The engine API's dispatcher: the process-wide object behind the exported
// functions, which carries one call from its request data through the
// request parser, the request handler and the response composer to the
// result, and which owns the engine's life-cycle state.
//
// States (the singleton of one instantiation):
//   uninitialised  never created, or every creation failed: instance() throws
//                  101 "API was not initialized properly. Call an
//                  initialization function first.";
//   running        created, not reset: calls run;
//   reset          after reset(): instance() and every call throw 101 "API was
//                  not initialized properly after reset. Call an
//                  initialization function first." until reinitialize().
// create() moves uninitialised to running, reset() running to reset,
// reinitialize() reset to running.
//
// Locks: the exported functions hold the global API lock (shared for calls,
// exclusive for create, reset and reinitialize) around everything here. mutex_
// is held shared by instance() (to read the flag) and by every call for its
// whole run, exclusively by reset() and reinitialize(); the request handler's
// own lock comes after both. The parser, handler and composer are
// process-wide objects from make_static; the handler is built on the first
// create() and lives to the process's end.
//
// One instantiation serves the engine (ApiRequestParser, the engine's
// RequestHandler, ApiResponseComposer), compiled once in the library; tests
// instantiate the same frame on small stand-ins. Parser, Handler and
// Composer need: Handler::dispatch(request) -> reply, Handler::reset() and
// Handler::reinitialize(); Composer::dispatch(reply) -> ApiResultPool; the
// parser members a caller's request builders use.

#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <boost/thread/locks.hpp>
#include <boost/thread/shared_mutex.hpp>

#include "qor/algorithms/misc/HashMatching.hpp"
#include "qor/algorithms/misc/ImageClustering.hpp"
#include "qor/tessiv/api/ApiResultPool.hpp"
#include "qor/tessiv/api/data/ApiDataTypes.hpp"
#include "qor/tessiv/engine/database/utility/make_static.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::api {

namespace detail {
// The two texts of 101, shared with the frame.
inline constexpr char kNotInitialized[] =
    "API was not initialized properly. Call an initialization function first.";
inline constexpr char kNotInitializedAfterReset[] =
    "API was not initialized properly after reset. Call an initialization function first.";
}  // namespace detail

template <class Parser, class Handler, class Composer>
class ApiFunctions {
 public:
  ApiFunctions(ApiFunctions const&) = delete;
  ApiFunctions& operator=(ApiFunctions const&) = delete;

  // The running singleton; throws TessivException 101 (the texts above) when
  // it was never created or is reset.
  static ApiFunctions* instance();
  // The singleton in whatever state, or null before its creation.
  static ApiFunctions* created() { return instance_.get(); }
  // Creates the singleton once per process (the first call builds the
  // request handler from the configuration in force). Whatever the
  // construction throws passes on and leaves nothing behind: the next call
  // tries again.
  static void create();

  bool isReset() const;
  // Resets the request handler and raises the flag; if the handler throws,
  // the flag stays clear and the exception passes on.
  void reset();
  // Reinitialises the request handler and lowers the flag; if the handler
  // throws, the flag stays raised and the exception passes on.
  void reinitialize();

  // One call: holds mutex_ shared, refuses (101) when reset, builds the
  // engine request with `makeRequest(parser)`, dispatches it, composes the
  // reply and takes the Result out of the pool (for StatusResult slot 0).
  // The pool, then the reply, then the request are destroyed before it
  // returns. Throws what the steps throw.
  template <class Result, class MakeRequest>
  std::unique_ptr<Result> run(MakeRequest&& makeRequest) const;

  // Clusters the positions without the engine (but only while running):
  // each text parsed to degrees, in radians, clustered and sorted largest
  // first. The first unreadable position throws its std::runtime_error.
  std::unique_ptr<ClusteringResult> clusterGPS(GPSClusteringData const& data) const;
  // Method 0 splits capture times at gaps above the threshold; any other
  // method finds important moments. Sorted largest first.
  std::unique_ptr<ClusteringResult> clusterTimestamps(TimestampClusteringData const& data) const;

 private:
  ApiFunctions();
  // mutex_ held shared; 101 after reset.
  boost::shared_lock<boost::shared_mutex> holdRunning() const;

  Parser* requestParser_;
  Handler* requestHandler_;
  Composer* responseComposer_;
  mutable boost::shared_mutex mutex_;
  bool resetFlag_ = false;

  static inline std::unique_ptr<ApiFunctions> instance_;
  static inline std::once_flag onlyOnceFlag_;
};

// --- Definitions ----------------------------------------------------------

template <class P, class H, class C>
ApiFunctions<P, H, C>::ApiFunctions()
    : requestParser_(&utility::make_static<P>()),
      requestHandler_(&utility::make_static<H>()),
      responseComposer_(&utility::make_static<C>()) {}

template <class P, class H, class C>
ApiFunctions<P, H, C>* ApiFunctions<P, H, C>::instance() {
  if (!instance_) {
    throw error_handling::TessivException(error_handling::API_NOT_INITIALIZED,
                                          detail::kNotInitialized);
  }
  instance_->holdRunning();  // the lock goes again at once
  return instance_.get();
}

template <class P, class H, class C>
void ApiFunctions<P, H, C>::create() {
  std::call_once(onlyOnceFlag_, [] { instance_.reset(new ApiFunctions()); });
}

template <class P, class H, class C>
bool ApiFunctions<P, H, C>::isReset() const {
  boost::shared_lock<boost::shared_mutex> const lock(mutex_);
  return resetFlag_;
}

template <class P, class H, class C>
boost::shared_lock<boost::shared_mutex> ApiFunctions<P, H, C>::holdRunning() const {
  boost::shared_lock<boost::shared_mutex> lock(mutex_);
  if (resetFlag_) {
    throw error_handling::TessivException(error_handling::API_NOT_INITIALIZED,
                                          detail::kNotInitializedAfterReset);
  }
  return lock;
}

template <class P, class H, class C>
void ApiFunctions<P, H, C>::reset() {
  std::unique_lock<boost::shared_mutex> const lock(mutex_);
  requestHandler_->reset();
  resetFlag_ = true;
}

template <class P, class H, class C>
void ApiFunctions<P, H, C>::reinitialize() {
  std::unique_lock<boost::shared_mutex> const lock(mutex_);
  requestHandler_->reinitialize();
  resetFlag_ = false;
}

template <class P, class H, class C>
template <class Result, class MakeRequest>
std::unique_ptr<Result> ApiFunctions<P, H, C>::run(MakeRequest&& makeRequest) const {
  boost::shared_lock<boost::shared_mutex> const lock = holdRunning();
  auto const request = makeRequest(static_cast<P const&>(*requestParser_));
  auto const reply = requestHandler_->dispatch(*request);
  std::unique_ptr<ApiResultPool> const pool = responseComposer_->dispatch(*reply);
  return pool->template get<Result>();
}

template <class P, class H, class C>
std::unique_ptr<ClusteringResult> ApiFunctions<P, H, C>::clusterGPS(
    GPSClusteringData const& data) const {
  boost::shared_lock<boost::shared_mutex> const lock = holdRunning();
  std::unordered_map<unsigned long long, std::pair<double, double>> positions;
  positions.reserve(data.gpsCoordinates.size());
  for (auto const& [customId, position] : data.gpsCoordinates) {
    positions.emplace(customId, algorithms::misc::toRadians(
                                    algorithms::misc::parseGPS(position.first, position.second)));
  }
  algorithms::misc::IdClusters clusters = algorithms::misc::clusterGPSCoordinates(
      positions, data.distanceThreshold, data.numIterations);
  algorithms::misc::sortClusters(clusters);
  return std::make_unique<ClusteringResult>(clusters);
}

template <class P, class H, class C>
std::unique_ptr<ClusteringResult> ApiFunctions<P, H, C>::clusterTimestamps(
    TimestampClusteringData const& data) const {
  boost::shared_lock<boost::shared_mutex> const lock = holdRunning();
  algorithms::misc::IdClusters clusters =
      data.method == TimestampClusteringMethod::CLUSTER_BY_TIMESTAMP
          ? algorithms::misc::clusterByTimestamp(data.timestamps, data.threshold)
          : algorithms::misc::findImportantMoments(data.timestamps, data.threshold);
  algorithms::misc::sortClusters(clusters);
  return std::make_unique<ClusteringResult>(clusters);
}

}  // namespace qor::tessiv::api
