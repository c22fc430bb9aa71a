/*
 * Each request takes its id at construction from one process-wide counter behind a mutex, so ids
 * run 0, 1, 2 and wrap after 2^32.
 */
#include "qor/lrplugin/request_handling/BaseRequest.hpp"

#include <mutex>

namespace qor::lrplugin::request_handling {

namespace {

std::uint32_t _takeRequestId() {
  static std::mutex requestCounterMutex;
  static std::uint32_t requestCounter = 0;
  std::lock_guard<std::mutex> lock(requestCounterMutex);
  return requestCounter++;
}

}  // namespace

BaseRequest::BaseRequest() : requestId_(_takeRequestId()) {}

BaseRequest::~BaseRequest() = default;

}  // namespace qor::lrplugin::request_handling
