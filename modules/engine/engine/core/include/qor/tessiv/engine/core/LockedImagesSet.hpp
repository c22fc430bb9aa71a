#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "qor/tessiv/engine/ImageBase.hpp"
#include "qor/tessiv/engine/RegisteredImage.hpp"

namespace qor::tessiv::engine {

class LockedImagesToken;

// Keeps two requests from working on one photo at once. A request asks for
// the photos it is about to touch and gets a token; while the token lives,
// every other request that asks for one of them waits. Destroying the token
// gives them back.
//
// A photo is held by each of its identities apart: its custom id (when it
// has one) and its file URI (when it has one). A photo named by id and URI
// collides with a photo named by either of them, so one photo named two ways
// is still one photo; an id and a URI never collide with each other, whatever
// their texts. A list is taken whole or not at all: nothing is held while a
// request waits, so overlapping lists in any order never lock each other out.
//
// Waiting sleeps on a condition variable that every release signals, up to
// the wait limit (five minutes unless the owner sets another); after that
// add throws TessivException 204 "LockedImagesSet: timed out waiting for
// image " + the name (ImageBase::getName) of a photo of the list that is
// still held. A thread must not ask for a photo it already holds through
// another token: it would wait out the limit.
//
// Always owned by a std::shared_ptr (make it with std::make_shared): every
// token holds the set, so a token may outlive the set's owner. Lock: mutex_
// guards held_ only and is released while waiting. Every member may be called
// from any thread.
class LockedImagesSet : public std::enable_shared_from_this<LockedImagesSet> {
 public:
  static constexpr std::chrono::milliseconds kDefaultWaitLimit = std::chrono::minutes(5);

  explicit LockedImagesSet(std::chrono::milliseconds waitLimit = kDefaultWaitLimit);
  LockedImagesSet(LockedImagesSet const&) = delete;
  LockedImagesSet& operator=(LockedImagesSet const&) = delete;

  // Waits until every identity of the photos is free, takes them all at one
  // moment and returns the token that gives them back. An empty list (or
  // photos without identities) gives at once a token that holds nothing.
  std::unique_ptr<LockedImagesToken> add(ImageBase const& image);
  std::unique_ptr<LockedImagesToken> add(std::vector<ImageBase> const& images);
  std::unique_ptr<LockedImagesToken> add(std::vector<RegisteredImage> const& images);

  // Frees every identity of the listed photos and wakes the waiting
  // requests; identities not held are skipped. Tokens call it with their own
  // photos, which frees exactly the identities they took.
  void remove(std::vector<ImageBase> const& images);
  void remove(ImageBase const& image);

 private:
  // An identity: a custom id or a file URI.
  using Key = std::variant<unsigned long long, std::string>;

  static std::set<Key> _keysOf(std::vector<ImageBase> const& images);

  std::chrono::milliseconds const waitLimit_;
  std::mutex mutex_;
  std::condition_variable released_;
  std::set<Key> held_;
};

// The photos one request holds; gives them back when destroyed. Handed out
// as std::unique_ptr by LockedImagesSet::add and never shared.
class LockedImagesToken {
 public:
  // Holds nothing.
  LockedImagesToken() = default;
  // Frees the photos it holds.
  ~LockedImagesToken();
  LockedImagesToken(LockedImagesToken const&) = delete;
  LockedImagesToken& operator=(LockedImagesToken const&) = delete;

  // The photos asked for, in request order, repetitions kept.
  std::vector<ImageBase> const& images() const { return images_; }

 private:
  friend class LockedImagesSet;
  LockedImagesToken(std::vector<ImageBase> images, std::shared_ptr<LockedImagesSet> set);

  std::vector<ImageBase> images_;
  std::shared_ptr<LockedImagesSet> set_;
};

}  // namespace qor::tessiv::engine
