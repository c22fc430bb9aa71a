/*
 * Hands results out of a pool in which each result type and the status have one slot each: put
 * replaces a slot's content and a get moves it out, so a second get of the same type finds it
 * empty. An empty typed slot yields that type built from the stored status or, without one, status
 * 1 naming the missing type.
 */
#include "qor/tessiv/api/ApiResultPool.hpp"

#include <utility>

#include "ApiTexts.hpp"

namespace qor::tessiv::api {

namespace {

// The status of a pool that holds neither a result of `typeName` nor a status.
StatusResult _missing(char const* typeName) {
  return StatusResult(error_handling::UNSPECIFIED_ERROR, texts::poolMissingResult(typeName));
}

}  // namespace

ApiResultPool::ApiResultPool() = default;
ApiResultPool::~ApiResultPool() = default;

template <class R>
std::unique_ptr<R> ApiResultPool::take(std::unique_ptr<R>& slot, char const* typeName) {
  if (slot) return std::move(slot);
  // Copied, not moved, so later gets of other types still see the same status.
  if (statusResult_) return std::make_unique<R>(StatusResult(*statusResult_));
  return std::make_unique<R>(_missing(typeName));
}

std::unique_ptr<StatusResult> ApiResultPool::takeStatusResult() {
  if (statusResult_) return std::move(statusResult_);
  return std::make_unique<StatusResult>(_missing("StatusResult"));
}

void ApiResultPool::put(std::unique_ptr<StatusResult> result) { statusResult_ = std::move(result); }

#define QOR_API_POOL_DEFINE_(Type)                                                        \
  std::unique_ptr<Type> ApiResultPool::get##Type() { return take(slot##Type##_, #Type); } \
  void ApiResultPool::put(std::unique_ptr<Type> result) { slot##Type##_ = std::move(result); }
QOR_API_POOL_SLOTS(QOR_API_POOL_DEFINE_)
#undef QOR_API_POOL_DEFINE_

}  // namespace qor::tessiv::api
