#pragma once

// Class tags of the dispatched families (requests, replies, database
// operations, database results).
//
// Every class of a family has a small process-wide number, its tag, handed
// out in the order in which the classes are first numbered: 1 for the first,
// 2 for the next, and so on; 0 means "not numbered yet" and is never returned
// by tag(). Each family numbers independently. Tags never leave the process.
//
// A family is a root class deriving from VisitableBase<Root> plus every class
// derived from it that declares DEFINE_VISITABLE(). Each family has one list
// header that forward-declares its classes and specialises FamilyClasses<Root>
// with them in table order; DEFINE_VISITABLE() refuses to compile in a class
// that is missing from that list, so no family member can silently fall
// through to the root's handler.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>

namespace qor::tessiv::engine {

using Tag = std::uint64_t;

template <class... Types>
struct TypeList {};

// Specialised once per family, in the family's list header:
//   template <> struct FamilyClasses<messages::Request> {
//     using type = TypeList<messages::Request, messages::FooRequest, ...>;
//   };
// The root comes first, the others follow in table order. Left undefined on
// purpose: a family without a list does not compile.
template <class Root>
struct FamilyClasses;

namespace detail {

template <class T, class List>
struct ListContains;

template <class T, class... Types>
struct ListContains<T, TypeList<Types...>> : std::bool_constant<(std::is_same_v<T, Types> || ...)> {
};

}  // namespace detail

// The tag of class T in the family of Root. Always reached with both types
// const-qualified, so the constant and the mutable spelling of a class share
// one tag.
template <class T, class Root>
std::atomic<Tag>& tagHolder() {
  static std::atomic<Tag> tag{0};
  return tag;
}

// The last tag handed out in the family of Root.
template <class Root>
std::atomic<Tag>& tagCounter() {
  static std::atomic<Tag> counter_{0};
  return counter_;
}

// Serialises the numbering of new classes within one family. Numbering
// normally happens once, while the family's dispatch table is built, but a
// class that is numbered later (one that no table lists) may be numbered from
// any thread.
template <class Root>
std::mutex& tagNumberingMutex() {
  static std::mutex mutex;
  return mutex;
}

// Returns the tag of T in the family of Root, numbering T first when it has
// none yet. After the first call for T this is one atomic load. Thread-safe.
template <class T, class Root>
Tag numberClass() {
  using Key = std::remove_cv_t<T> const;
  using RootKey = std::remove_cv_t<Root> const;
  std::atomic<Tag>& holder = tagHolder<Key, RootKey>();
  Tag tag = holder.load(std::memory_order_acquire);
  if (tag != 0) {
    return tag;
  }
  std::lock_guard<std::mutex> lock(tagNumberingMutex<RootKey>());
  tag = holder.load(std::memory_order_relaxed);
  if (tag == 0) {
    std::atomic<Tag>& counter = tagCounter<RootKey>();
    tag = counter.load(std::memory_order_relaxed) + 1;
    counter.store(tag, std::memory_order_relaxed);
    holder.store(tag, std::memory_order_release);
  }
  return tag;
}

// Root of every dispatched family: Root derives from VisitableBase<Root>. Holds
// no data; its only virtual operations are the destructor and tag().
template <class Root>
class VisitableBase {
 public:
  using VisitableRootType = Root;

  virtual ~VisitableBase() = default;

  // The tag of the object's concrete class (the nearest class that declares
  // DEFINE_VISITABLE()).
  virtual Tag tag() const = 0;

 protected:
  VisitableBase() = default;
  VisitableBase(VisitableBase const&) = default;
  VisitableBase& operator=(VisitableBase const&) = default;
};

// The body of every DEFINE_VISITABLE(): the tag of the class that declares it.
template <class T>
Tag tagOf(T const&) {
  using Root = typename T::VisitableRootType;
  static_assert(
      detail::ListContains<std::remove_cv_t<T>,
                           typename FamilyClasses<std::remove_cv_t<Root>>::type>::value,
      "this class declares DEFINE_VISITABLE() but is missing from its family's class list; "
      "add it to the family's list header");
  return numberClass<T, Root>();
}

}  // namespace qor::tessiv::engine

// Declares the tag of the enclosing class. Put it in the public section of the
// root and of every concrete class of a family.
#define DEFINE_VISITABLE() \
  ::qor::tessiv::engine::Tag tag() const override { return ::qor::tessiv::engine::tagOf(*this); }
