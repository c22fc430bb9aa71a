/*
 * Lets callers hold photos exclusively by their custom ids and file URIs in one shared set guarded
 * by a mutex. add waits until none of a batch's keys is held, takes all of them at once and
 * returns a token whose destructor hands them back through remove, which wakes every waiter. Two
 * photos clash when they share either id. A wait beyond the set's limit throws DATABASE_BUSY
 * naming a blocked photo. The token keeps the set alive through shared_from_this, so the set must
 * be owned by a shared_ptr.
 */
#include "qor/tessiv/engine/core/LockedImagesSet.hpp"

#include <algorithm>
#include <utility>

#include "CoreTexts.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {

LockedImagesSet::LockedImagesSet(std::chrono::milliseconds waitLimit) : waitLimit_(waitLimit) {}

// Both ids of a photo become keys and a photo with neither adds none; the set merges duplicates,
// so a batch that names one file twice takes that key once.
std::set<LockedImagesSet::Key> LockedImagesSet::_keysOf(std::vector<ImageBase> const& images) {
  std::set<Key> keys;
  for (ImageBase const& image : images) {
    if (image.hasCustomId()) keys.emplace(image.customId());
    if (image.hasFileUri()) keys.emplace(image.fileUri());
  }
  return keys;
}

std::unique_ptr<LockedImagesToken> LockedImagesSet::add(ImageBase const& image) {
  return add(std::vector<ImageBase>{image});
}

std::unique_ptr<LockedImagesToken> LockedImagesSet::add(
    std::vector<RegisteredImage> const& images) {
  return add(std::vector<ImageBase>(images.begin(), images.end()));
}

std::unique_ptr<LockedImagesToken> LockedImagesSet::add(std::vector<ImageBase> const& images) {
  std::set<Key> const keys = _keysOf(images);
  // Reads held_ without locking, so it is only called while the lock below holds mutex_.
  auto const taken = [&](Key const& key) { return held_.count(key) != 0; };
  std::unique_lock<std::mutex> lock(mutex_);
  // The deadline is fixed once, so wakeups from removes of other keys do not stretch the total
  // wait beyond waitLimit_.
  auto const deadline = std::chrono::steady_clock::now() + waitLimit_;
  while (std::any_of(keys.begin(), keys.end(), taken)) {
    // A timeout throws only if a key is still taken; if the last holder released right at the
    // deadline, the loop condition fails and the batch proceeds.
    if (released_.wait_until(lock, deadline) == std::cv_status::timeout &&
        std::any_of(keys.begin(), keys.end(), taken)) {
      // One such photo always exists, because every key was taken from some photo of the batch.
      auto const waitingFor =
          std::find_if(images.begin(), images.end(), [&](ImageBase const& image) {
            return (image.hasCustomId() && taken(Key(image.customId()))) ||
                   (image.hasFileUri() && taken(Key(image.fileUri())));
          });
      throw error_handling::TessivException(
          error_handling::DATABASE_BUSY, std::string(texts::kLockTimedOut) + waitingFor->getName());
    }
  }
  // All keys are inserted under the same lock that saw them free, so a batch never holds only part
  // of its photos.
  held_.insert(keys.begin(), keys.end());
  return std::unique_ptr<LockedImagesToken>(new LockedImagesToken(images, shared_from_this()));
}

// Keys are recomputed from the photos, and erasing a key that is not held does nothing, so
// releasing twice is harmless.
void LockedImagesSet::remove(std::vector<ImageBase> const& images) {
  std::set<Key> const keys = _keysOf(images);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Key const& key : keys) held_.erase(key);
  }
  // Notifies after the lock is dropped and wakes all waiters, since each one waits for its own
  // keys.
  released_.notify_all();
}

void LockedImagesSet::remove(ImageBase const& image) { remove(std::vector<ImageBase>{image}); }

LockedImagesToken::LockedImagesToken(std::vector<ImageBase> images,
                                     std::shared_ptr<LockedImagesSet> set)
    : images_(std::move(images)), set_(std::move(set)) {}

LockedImagesToken::~LockedImagesToken() {
  if (set_) set_->remove(images_);
}

}  // namespace qor::tessiv::engine
