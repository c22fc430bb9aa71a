#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "qor/tessiv/engine/core/EngineTransaction.hpp"

namespace qor::tessiv::engine {

class RetrievalSession;

// Creates and numbers the sessions of the similarity searches and keeps each
// one for a lifetime after its search, dropping expired ones on a thread of
// its own, the collector.
//
// States: running (collector alive) and stopped (collector joined, newSession
// refused with TessivException 118 "Calling newSession() on reset
// RetrievalSessionManager."). Construction starts it; the request handler's
// reset stops it, its reinitialisation restarts it with the lifetime then
// configured, and the destructor stops it. Session ids start at 0 and
// continue across a stop and a restart.
//
// The collector sleeps without a time-out while there is no session, and
// otherwise scans the sessions every scan interval (60 seconds unless set),
// removing each whose age in whole seconds has reached the lifetime; a
// session whose timestamp is still the largest time point never expires.
// Stopping wakes it: it then removes every session, logging "Cleanup session
// with id: <id>" (stream "tessiv_log", status) for each, and ends.
//
// Locks: stateMutex_ serialises newSession with stopping and restarting and
// is taken before sessionsMutex_, which guards the sessions and is the one
// mutex of the collector's waits (so a stop cannot slip between its check and
// its wait). Every member may be called from any thread.
template <class Transaction>
class RetrievalSessionManager {
 public:
  // The sessions' clock (RetrievalSession::Clock).
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kDefaultScanInterval = std::chrono::seconds(60);

  RetrievalSessionManager(std::chrono::seconds lifetime, Transaction& transaction,
                          std::chrono::milliseconds scanInterval = kDefaultScanInterval);
  // Stops the collector and waits for it.
  ~RetrievalSessionManager();
  RetrievalSessionManager(RetrievalSessionManager const&) = delete;
  RetrievalSessionManager& operator=(RetrievalSessionManager const&) = delete;

  // A new session with the next id and the largest timestamp, kept in the
  // manager; 118 while stopped.
  std::shared_ptr<RetrievalSession> newSession();
  // Stops the collector and waits until it has ended; a stopped manager
  // stays stopped.
  void stopDeadSessionCollector();
  // Stops a running collector, then starts a new one with `lifetime` and
  // accepts new sessions again.
  void restartDeadSessionCollector(std::chrono::seconds lifetime);

  Transaction& transaction() { return transaction_; }
  std::size_t sessionCount() const;

 private:
  void _startDeadSessionCollector(std::chrono::seconds lifetime);
  void _stop();
  void _collect(std::chrono::seconds lifetime);

  Transaction& transaction_;
  std::chrono::milliseconds const scanInterval_;
  std::map<unsigned long long, std::shared_ptr<RetrievalSession>> sessions_;
  mutable std::mutex sessionsMutex_;
  std::mutex stateMutex_;
  std::atomic<unsigned long long> nextId_{0};
  std::thread collector_;
  std::condition_variable sessionAdded_;
  std::condition_variable wakeUp_;
  std::atomic<bool> stopped_{false};
};

extern template class RetrievalSessionManager<EngineTransaction>;

}  // namespace qor::tessiv::engine
