#pragma once

// Building blocks of the request and reply classes. Messages are plain data
// holders, so each class is written as the list of its fields, in field
// order:
//
//   class GetImagesInDirectoryRequest : public Request {
//    public:
//     GetImagesInDirectoryRequest(std::string const& directory, bool isRecursive);
//     ~GetImagesInDirectoryRequest() override;
//     DEFINE_VISITABLE()
//
//     QOR_MESSAGE_FIELD(std::string, directory)
//     QOR_MESSAGE_FIELD(bool, isRecursive)
//   };
//
// Every field macro declares the public accessors and the private member
// `name_`, and leaves the class in its public section. An optional third
// argument of QOR_MESSAGE_FIELD and QOR_MESSAGE_VALUE is the member's initial
// value. Macro arguments split at commas, so a type such as a map is named
// through an alias first.
//
// The kinds of field:
//   QOR_MESSAGE_FIELD         the accessor returns a constant reference;
//   QOR_MESSAGE_VALUE         the accessor returns a copy;
//   QOR_MESSAGE_OPTIONAL_LIST an optional container held as an optional value;
//   QOR_MESSAGE_OWNED         an optional container held through an owning pointer;
//   QOR_MESSAGE_SHARED        an optional container held through a shared pointer,
//                             which a copy of the message shares;
//   QOR_MESSAGE_TERM          an annotation filter term.
// The three optional containers behave alike: reading an absent one creates
// it empty first (so reading never fails); the setter moves its argument into
// the existing container, or into a new one; the presence test is true when
// the container exists and is not empty. Messages are not locked.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace qor::tessiv::engine {
class AnnotationTerm;
}

namespace qor::tessiv::engine::messages::detail {

// An optional container, created empty on first read. Holder is
// std::optional, std::unique_ptr or std::shared_ptr; with std::shared_ptr a
// copy shares the container, and creating it in one copy leaves the others
// without one.
template <class Container, template <class...> class Holder>
class LazyContainer {
 public:
  Container const& get() const { return ensure(); }

  // For adders that change the container in place.
  Container& edit() { return ensure(); }

  void set(Container&& container) {
    if (holder_) {
      *holder_ = std::move(container);
    } else {
      holder_ = make(std::move(container));
    }
  }

  bool has() const { return holder_ && !holder_->empty(); }

 private:
  Container& ensure() const {
    if (!holder_) {
      holder_ = make();
    }
    return *holder_;
  }

  template <class... Args>
  static Holder<Container> make(Args&&... args) {
    if constexpr (std::is_same_v<Holder<Container>, std::optional<Container>>) {
      return Holder<Container>(std::in_place, std::forward<Args>(args)...);
    } else if constexpr (std::is_same_v<Holder<Container>, std::shared_ptr<Container>>) {
      return std::make_shared<Container>(std::forward<Args>(args)...);
    } else {
      return std::make_unique<Container>(std::forward<Args>(args)...);
    }
  }

  mutable Holder<Container> holder_;
};

}  // namespace qor::tessiv::engine::messages::detail

#define QOR_MESSAGE_FIELD(Type, name, ...)              \
 public:                                                \
  Type const& name() const noexcept { return name##_; } \
                                                        \
 private:                                               \
  Type name##_ __VA_OPT__({__VA_ARGS__});               \
                                                        \
 public:

#define QOR_MESSAGE_VALUE(Type, name, ...) \
 public:                                   \
  Type name() const { return name##_; }    \
                                           \
 private:                                  \
  Type name##_ __VA_OPT__({__VA_ARGS__});  \
                                           \
 public:

#define QOR_MESSAGE_LAZY_FIELD(Holder, Type, name, setter, hasName)             \
 public:                                                                        \
  Type const& name() const { return name##_.get(); }                            \
  void setter(Type&& value) { name##_.set(std::move(value)); }                  \
  bool hasName() const { return name##_.has(); }                                \
                                                                                \
 private:                                                                       \
  ::qor::tessiv::engine::messages::detail::LazyContainer<Type, Holder> name##_; \
                                                                                \
 public:

#define QOR_MESSAGE_OPTIONAL_LIST(Type, name, setter, hasName) \
  QOR_MESSAGE_LAZY_FIELD(std::optional, Type, name, setter, hasName)

#define QOR_MESSAGE_OWNED(Type, name, setter, hasName) \
  QOR_MESSAGE_LAZY_FIELD(std::unique_ptr, Type, name, setter, hasName)

#define QOR_MESSAGE_SHARED(Type, name, setter, hasName) \
  QOR_MESSAGE_LAZY_FIELD(std::shared_ptr, Type, name, setter, hasName)

// An annotation filter; an empty pointer means no filter.
#define QOR_MESSAGE_TERM(name, setter, hasName)                                         \
 public:                                                                                \
  std::shared_ptr<::qor::tessiv::engine::AnnotationTerm> const& name() const noexcept { \
    return name##_;                                                                     \
  }                                                                                     \
  void setter(std::shared_ptr<::qor::tessiv::engine::AnnotationTerm>&& term) noexcept { \
    name##_ = std::move(term);                                                          \
  }                                                                                     \
  bool hasName() const noexcept { return static_cast<bool>(name##_); }                  \
                                                                                        \
 private:                                                                               \
  std::shared_ptr<::qor::tessiv::engine::AnnotationTerm> name##_;                       \
                                                                                        \
 public:
