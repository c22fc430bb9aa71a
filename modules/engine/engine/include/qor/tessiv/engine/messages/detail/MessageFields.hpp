#pragma once

// The kinds of field that only messages have, for the plain-data tables of
// the request and reply classes (qor/independent/PlainData.hpp):
//
//   class GetImagesRequest : public Request {
//    public:
//     ...
//     QOR_PLAIN_DATA(private, GetImagesRequest,
//       (in,    bool,      getCount)
//       (term,  annotations, setAnnotations, hasAnnotations)
//       (owned, CustomIds, searchImages, setSearchImages, hasSearchImages))
//   };
//
//   (optional_list, C, name, setter, has)  an optional container held as an
//                                          optional value
//   (owned, C, name, setter, has)          an optional container held through
//                                          an owning pointer
//   (shared, C, name, setter, has)         an optional container held through
//                                          a shared pointer, which a copy of
//                                          the message shares
//   (section, C, name, has)                as owned, without a setter: the
//                                          class's own adders fill it through
//                                          name_.edit()
//   (term, name, setter, has)              an annotation filter term; an empty
//                                          pointer means no filter
// The optional containers behave alike: reading an absent one creates it
// empty first (so reading never fails); the setter moves its argument into
// the existing container, or into a new one; the presence test is true when
// the container exists and is not empty. Messages are not locked.

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "qor/independent/PlainData.hpp"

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

#define QOR_PLAIN_DATA_LAZY_API_(C, name, hasName) \
  C const& name() const { return name##_.get(); }  \
  bool hasName() const { return name##_.has(); }
#define QOR_PLAIN_DATA_LAZY_SETTER_(C, name, setter) \
  void setter(C&& value) { name##_.set(std::move(value)); }
#define QOR_PLAIN_DATA_LAZY_MEMBER_(Holder, C, name) \
  ::qor::tessiv::engine::messages::detail::LazyContainer<C, Holder> name##_;

#define QOR_PLAIN_DATA_IN_optional_list 0
#define QOR_PLAIN_DATA_API_optional_list(C, name, setter, hasName) \
  QOR_PLAIN_DATA_LAZY_API_(C, name, hasName) QOR_PLAIN_DATA_LAZY_SETTER_(C, name, setter)
#define QOR_PLAIN_DATA_MEMBER_optional_list(C, name, setter, hasName) \
  QOR_PLAIN_DATA_LAZY_MEMBER_(std::optional, C, name)

#define QOR_PLAIN_DATA_IN_owned 0
#define QOR_PLAIN_DATA_API_owned QOR_PLAIN_DATA_API_optional_list
#define QOR_PLAIN_DATA_MEMBER_owned(C, name, setter, hasName) \
  QOR_PLAIN_DATA_LAZY_MEMBER_(std::unique_ptr, C, name)

#define QOR_PLAIN_DATA_IN_shared 0
#define QOR_PLAIN_DATA_API_shared QOR_PLAIN_DATA_API_optional_list
#define QOR_PLAIN_DATA_MEMBER_shared(C, name, setter, hasName) \
  QOR_PLAIN_DATA_LAZY_MEMBER_(std::shared_ptr, C, name)

#define QOR_PLAIN_DATA_IN_section 0
#define QOR_PLAIN_DATA_API_section(C, name, hasName) QOR_PLAIN_DATA_LAZY_API_(C, name, hasName)
#define QOR_PLAIN_DATA_MEMBER_section(C, name, hasName) \
  QOR_PLAIN_DATA_LAZY_MEMBER_(std::unique_ptr, C, name)

#define QOR_PLAIN_DATA_IN_term 0
#define QOR_PLAIN_DATA_API_term(name, setter, hasName)                                  \
  std::shared_ptr<::qor::tessiv::engine::AnnotationTerm> const& name() const noexcept { \
    return name##_;                                                                     \
  }                                                                                     \
  void setter(std::shared_ptr<::qor::tessiv::engine::AnnotationTerm>&& term) noexcept { \
    name##_ = std::move(term);                                                          \
  }                                                                                     \
  bool hasName() const noexcept { return static_cast<bool>(name##_); }
#define QOR_PLAIN_DATA_MEMBER_term(name, setter, hasName) \
  std::shared_ptr<::qor::tessiv::engine::AnnotationTerm> name##_;
