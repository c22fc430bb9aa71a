// The buffer each thread decodes JPEG photos into, and the thread that gives
// back the buffers of threads that have stopped decoding.
//
// A thread that registers a batch of 24-megapixel photos reuses one buffer of
// some 72 MB for all of them: a fresh matrix per photo cost page faults and
// zeroing every time. Kept for the thread's lifetime, those buffers stayed
// resident after the batch, one per analysis thread, in an idle process on
// the photographer's desktop. So a buffer nothing has used for a while is
// given back, as idle networks give back theirs, and a buffer is never kept
// at a size the photo being decoded does not need.

#include <malloc.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "ImageDecoding.hpp"
#include "qor/independent/SweepThread.hpp"
#include "qor/tessiv/engine/image_loading/ImageHandler.hpp"

namespace qor::tessiv::engine::image_handler {

namespace detail {

namespace {

using Clock = independent::SweepThread::Clock;

// One thread's buffer. The thread takes, replaces and drops it under `mutex`;
// the idle thread gives it back under the same mutex.
struct Slot {
  std::mutex mutex;
  cv::Mat buffer;
  // The last time the buffer was handed out, or seen held by a photo.
  Clock::time_point lastUse;
};

// Whether only the slot holds the buffer's pixels: no matrix made from it is
// alive. Nobody but the slot's own thread can add a holder once it reads 1.
bool _isFree(cv::Mat const& buffer) {
  return buffer.u != nullptr && __atomic_load_n(&buffer.u->refcount, __ATOMIC_ACQUIRE) == 1;
}

// The slots of all threads, and the thread that gives back idle buffers. It
// runs when the earliest buffer could have been idle for kIdleTime, and not
// at all while no buffer is kept: an idle process that holds none is never
// woken.
class IdleBuffers {
 public:
  static constexpr auto kIdleTime = std::chrono::seconds(30);

  static IdleBuffers& instance() {
    static IdleBuffers buffers;
    return buffers;
  }

  void add(std::shared_ptr<Slot> const& slot) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::erase_if(slots_, [](auto const& known) { return known.expired(); });
    slots_.push_back(slot);
  }

  // A buffer was made: it may be given back after the idle time.
  void bufferMade() { sweep_.runBy(Clock::now() + kIdleTime); }

  // Gives back the buffers that no photo holds and that have not been handed
  // out for `idleFor`; returns how many, and in `next` when the earliest kept
  // buffer may be given back (max when none is kept).
  std::size_t release(Clock::duration idleFor, Clock::time_point& next) {
    std::vector<std::shared_ptr<Slot>> live;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto const& slot : slots_) {
        if (auto locked = slot.lock()) live.push_back(std::move(locked));
      }
    }
    std::size_t released = 0;
    next = Clock::time_point::max();
    Clock::time_point const now = Clock::now();
    for (auto const& slot : live) {
      std::lock_guard<std::mutex> lock(slot->mutex);
      if (slot->buffer.empty()) continue;
      // A photo still made of it: its thread is not idle.
      if (!_isFree(slot->buffer)) {
        slot->lastUse = now;
        next = std::min(next, now + idleFor);
        continue;
      }
      if (slot->lastUse + idleFor <= now) {
        slot->buffer.release();
        ++released;
      } else {
        next = std::min(next, slot->lastUse + idleFor);
      }
    }
    // Buffers below glibc's mmap threshold stay in its arenas until trimmed.
    if (released > 0) ::malloc_trim(0);
    return released;
  }

 private:
  IdleBuffers() = default;

  std::mutex mutex_;
  std::vector<std::weak_ptr<Slot>> slots_;
  // Last: it ends, with its round, before the slots go.
  independent::SweepThread sweep_{[this] {
    Clock::time_point next;
    release(kIdleTime, next);
    return next;
  }};
};

thread_local std::shared_ptr<Slot> t_slot;

}  // namespace

cv::Mat _threadPhotoBuffer(int rows, int cols) {
  if (!t_slot) {
    t_slot = std::make_shared<Slot>();
    IdleBuffers::instance().add(t_slot);
  }
  Slot& slot = *t_slot;
  bool made = false;
  cv::Mat buffer;
  {
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (!_isFree(slot.buffer) || slot.buffer.rows != rows || slot.buffer.cols != cols ||
        slot.buffer.type() != CV_8UC3) {
      // Dropped first: the old buffer and the new one are never both kept.
      slot.buffer.release();
      slot.buffer.create(rows, cols, CV_8UC3);
      made = true;
    }
    slot.lastUse = Clock::now();
    buffer = slot.buffer;
  }
  if (made) IdleBuffers::instance().bufferMade();
  return buffer;
}

void _dropThreadPhotoBuffer() {
  if (!t_slot) return;
  std::lock_guard<std::mutex> lock(t_slot->mutex);
  t_slot->buffer.release();
}

}  // namespace detail

std::size_t releaseIdlePhotoBuffers(std::chrono::steady_clock::duration idleFor) {
  std::chrono::steady_clock::time_point next;
  return detail::IdleBuffers::instance().release(idleFor, next);
}

}  // namespace qor::tessiv::engine::image_handler
