#pragma once

#include <cstdint>

#include "qor/independent/PlainData.hpp"

namespace qor::lrplugin::request_handling {

// The flags that `main`, the workers, the batch photo processor and the
// request handlers share. `main` creates it zeroed; every access takes its
// own mutex (the handler-status mutex), which is handed around beside it.
class RequestHandlerStatus {
 public:
  // The state of the photo consistency check.
  enum class ConsistencyCheckState : std::uint32_t {
    NOT_RUN = 0,
    READING = 1,
    CORRECTING = 2,
    FINISHED = 3,
  };

  // clang-format off
  QOR_PLAIN_DATA(public, RequestHandlerStatus,
    // set at start-up when the process runs translated
    (set_copy, bool,                  isTranslated,                   setIsTranslated,                   false)
    // the engine is initialised; shut-down terminates it only then
    (set_copy, bool,                  isApiInitialized,               setIsApiInitialized,               false)
    (set_copy, ConsistencyCheckState, consistencyCheckState,          setConsistencyCheckState,
                                      ConsistencyCheckState::NOT_RUN)
    // asks a running consistency check to stop its correction
    (set_copy, bool,                  abortConsistencyCheck,          setAbortConsistencyCheck,          false)
    // this server holds its keep-awake assertion
    (set_copy, bool,                  preventIdle,                    setPreventIdle,                    false)
    // the id of that assertion
    (set_copy, std::uint32_t,         preventIdleAssertionId,         setPreventIdleAssertionId,         0)
    // a culling consistency check runs; set and cleared by that check
    (set_copy, bool,                  cullingConsistencyCheckRunning, setCullingConsistencyCheckRunning, false))
  // clang-format on
};

}  // namespace qor::lrplugin::request_handling
