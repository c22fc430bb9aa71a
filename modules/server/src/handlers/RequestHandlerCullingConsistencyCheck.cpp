/*
 * Deletes every stored culling project whose name the client no longer lists, and reports whether
 * any project was deleted. RunningCheck raises the shared running flag for the whole request and
 * lowers it on every way out. The project list is read and each deletion is run through failureOf,
 * so the check ends with a failure response at the first database error. Deletions made before
 * that error stay made.
 */
#include "qor/lrplugin/request_handling/request_handler/RequestHandlerCullingConsistencyCheck.hpp"

#include <set>
#include <string>
#include <vector>

#include "culling/CullingFailures.hpp"
#include "culling/CullingHandlerTexts.hpp"
#include "qor/lrplugin/database/operations/DeleteCullingProjectOperation.hpp"
#include "qor/lrplugin/database/operations/GetCullingProjectsOperation.hpp"
#include "qor/lrplugin/database/results/CullingProjectsResult.hpp"
#include "qor/lrplugin/request_handling/responses/FlagResponse.hpp"

namespace qor::lrplugin::request_handling::request_handler {

namespace {

// Holds the shared flag of a running culling consistency check from its
// construction to its destruction, so that no way out of the check (an
// exception included) leaves a start of culling waiting for ever. The
// mutex is held only while the flag changes.
class RunningCheck {
 public:
  RunningCheck(std::mutex& mutex, RequestHandlerStatus& status) : mutex_(mutex), status_(status) {
    set(/*running=*/true);
  }
  ~RunningCheck() { set(/*running=*/false); }
  RunningCheck(RunningCheck const&) = delete;
  RunningCheck& operator=(RunningCheck const&) = delete;

 private:
  void set(bool running) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_.setCullingConsistencyCheckRunning(running);
  }

  std::mutex& mutex_;
  RequestHandlerStatus& status_;
};

}  // namespace

std::unique_ptr<BaseResponse> RequestHandlerCullingConsistencyCheck::handleRequest(
    CullingConsistencyCheckRequest const& request) {
  checkInitialized();
  // Declared right after the initialization check, so the flag covers the read as well as every
  // deletion.
  RunningCheck const running(*requestHandlerStatusMutex_, *requestHandlerStatus_);
  // A set, so a project name listed twice counts once.
  std::set<std::string> const kept(request.projectNames().begin(), request.projectNames().end());

  database::CullingProjectsResult stored;
  FailureShape const reading{culling_texts::kGetProjectsOperation, __LINE__,
                             culling_texts::kDuringGetProjects};
  if (auto failure = failureOf(request, getName(), reading, [&] {
        database_->executeOperation(database::GetCullingProjectsOperation(), stored);
      })) {
    return failure;
  }
  std::vector<std::string> deleted;
  // Projects are matched by name only; the stored id plays no part. Example: stored A, B and C
  // with A and C listed: only B is deleted and the answer is true.
  for (auto const& [id, name] : stored.projects()) {
    if (kept.count(name) == 0) deleted.push_back(name);
  }
  std::string const total = std::to_string(stored.projects().size());
  // With nothing to delete, the answer is false and no deletion runs.
  if (deleted.empty()) {
    detail::logInfo(getName() + culling_texts::nothingToDo(total));
    return respond<FlagResponse>(request, /*flag=*/false);
  }
  detail::logInfo(getName() + std::string(culling_texts::kDelete) + std::to_string(deleted.size()) +
                  std::string(culling_texts::kOf) + total +
                  std::string(culling_texts::kOldProjects));
  FailureShape const deleting{culling_texts::kDeleteProjectOperation, __LINE__,
                              culling_texts::kDuringDeleteProject};
  // Deletes one project per operation, in the order of the stored list.
  for (std::string const& name : deleted) {
    if (auto failure = failureOf(request, getName(), deleting, [&] {
          database::OkayResult done;
          database_->executeOperation(database::DeleteCullingProjectOperation(name), done);
        })) {
      return failure;
    }
  }
  detail::logInfo(getName() + std::string(culling_texts::kDone));
  return respond<FlagResponse>(request, /*flag=*/true);
}

}  // namespace qor::lrplugin::request_handling::request_handler
