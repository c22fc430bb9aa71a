/*
 * Keeps the retrieval sessions by id and runs one collector thread. While any session exists, the
 * collector wakes every scan interval, erases sessions older than the lifetime and then hands
 * freed memory back to the system. Locks are always taken in one order, stateMutex_ before
 * sessionsMutex_. The collector holds only sessionsMutex_, which its two condition-variable waits
 * release. New sessions carry the largest time point, so they cannot expire until their timestamp
 * is set. Stopping erases every remaining session before the thread ends, and restarting joins the
 * old thread before it starts a new one.
 */
#include "qor/tessiv/engine/core/RetrievalSessionManager.hpp"

#include <malloc.h>

#include <string>

#include "CoreTexts.hpp"
#include "qor/logging/Logging.hpp"
#include "qor/tessiv/configuration/Configuration.hpp"
#include "qor/tessiv/engine/core/RetrievalSession.hpp"
#include "qor/tessiv/engine/database/sqlite/DescriptorRanking.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

template <class Transaction>
RetrievalSessionManager<Transaction>::RetrievalSessionManager(
    std::chrono::seconds lifetime, Transaction& transaction, std::chrono::milliseconds scanInterval)
    : transaction_(transaction), scanInterval_(scanInterval) {
  // scanInterval_ is initialised in the list above, so it is set before the thread that reads it
  // starts.
  _startDeadSessionCollector(lifetime);
}

template <class Transaction>
RetrievalSessionManager<Transaction>::~RetrievalSessionManager() {
  // Joins the collector thread before the members it uses are destroyed.
  stopDeadSessionCollector();
}

template <class Transaction>
std::shared_ptr<RetrievalSession> RetrievalSessionManager<Transaction>::newSession() {
  std::lock_guard<std::mutex> state(stateMutex_);
  // This is checked under stateMutex_, which every caller of _stop holds, so no session is added
  // while a stop is under way.
  if (stopped_.load()) {
    throw error_handling::TessivException(error_handling::SESSION_MANAGER_RESET,
                                          std::string(texts::kSessionManagerStopped));
  }
  unsigned long long const id = nextId_++;
  std::lock_guard<std::mutex> sessions(sessionsMutex_);
  // With the largest time point, the age computed by the collector stays below any lifetime until
  // the search's end sets the timestamp. The map holds one shared owner, so a caller's pointer
  // keeps the session alive after the collector erases it.
  auto const [entry, inserted] =
      sessions_.emplace(id, std::make_shared<RetrievalSession>(
                                id, Clock::time_point::max(),
                                utility::Configuration::instance().distanceMeasuresAssignments()));
  // Wakes the collector if it is waiting for a first session.
  sessionAdded_.notify_one();
  return entry->second;
}

template <class Transaction>
void RetrievalSessionManager<Transaction>::stopDeadSessionCollector() {
  std::lock_guard<std::mutex> state(stateMutex_);
  _stop();
}

template <class Transaction>
void RetrievalSessionManager<Transaction>::restartDeadSessionCollector(
    std::chrono::seconds lifetime) {
  std::lock_guard<std::mutex> state(stateMutex_);
  _stop();
  stopped_.store(false);
  // _stop has already joined the old thread, so collector_ is not joinable when it is assigned the
  // new one.
  _startDeadSessionCollector(lifetime);
}

template <class Transaction>
std::size_t RetrievalSessionManager<Transaction>::sessionCount() const {
  std::lock_guard<std::mutex> sessions(sessionsMutex_);
  return sessions_.size();
}

template <class Transaction>
void RetrievalSessionManager<Transaction>::_startDeadSessionCollector(
    std::chrono::seconds lifetime) {
  collector_ = std::thread([this, lifetime] { _collect(lifetime); });
}

template <class Transaction>
void RetrievalSessionManager<Transaction>::_stop() {
  {
    // Set under the collector's mutex, so it cannot slip between the
    // collector's test and its wait.
    std::lock_guard<std::mutex> sessions(sessionsMutex_);
    stopped_.store(true);
  }
  // Both waits are woken: the wait for a first session and the wait for the scan interval.
  sessionAdded_.notify_one();
  wakeUp_.notify_one();
  // After an earlier stop the thread is no longer joinable, so a second stop, such as the
  // destructor's, returns at once.
  if (collector_.joinable()) collector_.join();
}

template <class Transaction>
void RetrievalSessionManager<Transaction>::_collect(std::chrono::seconds lifetime) {
  std::unique_lock<std::mutex> lock(sessionsMutex_);
  for (;;) {
    sessionAdded_.wait(lock, [&] { return stopped_.load() || !sessions_.empty(); });
    if (stopped_.load()) return;
    // The lock is released while waiting. A notification from _stop ends the wait early, and the
    // lock is held again either way.
    wakeUp_.wait_for(lock, scanInterval_);
    for (auto session = sessions_.begin(); session != sessions_.end();) {
      auto const age = std::chrono::duration_cast<std::chrono::seconds>(
          Clock::now() - session->second->timestamp());
      // Example: with a lifetime of 60 s, a session stamped 75 s ago has an age of 75 and is
      // erased, while one stamped 20 s ago stays. After a stop, every session is erased whatever
      // its age.
      if (stopped_.load() || age >= lifetime) {
        logging::log(std::string(texts::kCleanupSession) + std::to_string(session->first),
                     std::string(texts::kLogStream), /*indent=*/0, logging::LogMsgType::Status);
        session = sessions_.erase(session);
      } else {
        ++session;
      }
    }
    // When stopping, the thread returns before the descriptor release and the trim.
    if (stopped_.load()) return;
    // The descriptors held for ranking serve a burst of searches; once no
    // search is left, their memory goes back to the system too.
    if (sessions_.empty()) database::sqlite::releaseDescriptorMatrices();
    // What the expired searches freed goes back to the system: left in the
    // allocator's arenas, it kept the process as large as its busiest
    // minute.
    ::malloc_trim(0);
  }
}

// Only this instantiation is compiled, because the template's members are defined in this file.
template class RetrievalSessionManager<EngineTransaction>;

}  // namespace qor::tessiv::engine
