#pragma once

// Tag-indexed dispatch: carries a reference to a family's root to the handler
// overload of the object's concrete class. A dispatch is one virtual call
// (tag()), one bounds test, one table load and one indirect call; it allocates
// nothing and catches nothing.
//
// A visitor class V derives from Visitor<R, Base, Args...> (R the handlers'
// result, Base the family's root as V takes it, const for read-only visitors,
// Args further arguments of every handler), has a nested VisitInvoker that
// calls V's overload for a class, and binds its table in its constructor:
//
//   class ShapePrinter : public Visitor<std::string, Shape const> {
//    public:
//     struct VisitInvoker {
//       template <class V, class T, class... Args>
//       static std::string invoke(V& v, T& t, Args&&... args) {
//         static_assert(requires(OwnOverload<T> own) { v.print(own); },
//                       "ShapePrinter: a listed shape has no print overload of its own");
//         return v.print(t);
//       }
//     };
//     ShapePrinter() { visitsFamily<ShapePrinter>(VisitInvoker{}); }
//     std::string print(Shape const&);   // the root's "not implemented" answer
//     std::string print(Circle const&);
//     std::string print(Square const&);  // comes later: throws "not implemented"
//   };
//
// The static_assert makes a listed class without an overload of its own a
// compile error: without it, overload resolution would quietly pick the
// overload of a base class (the root's) and the omission would only show at
// run time as "not implemented". A class whose handling comes later gets an
// explicit overload that throws the family's "not implemented" answer
// (NotImplemented.hpp), so what is missing stays visible in the visitor.
//
// The table of V is built once per process, on the first construction of V,
// numbering the family's root and then the listed classes in list order; later
// constructions only bind. Slot t calls the handler of the class whose tag is
// t; every other slot, and every tag beyond the table, calls the root's
// handler. Tables are immutable after the build, so dispatch may run on any
// number of threads at once.

#include <cstddef>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "qor/tessiv/engine/Visitable.hpp"

namespace qor::tessiv::engine {

template <class V, class Invoker, class... Types>
class CreateVTable;

// A stand-in argument for the check in each VisitInvoker (see above): it binds
// to a parameter of type `T&` and to no other, not even to a reference to a
// base class of T. A call with it therefore finds only an overload taking T
// itself (or a template), never the root's. Used in unevaluated operands only.
template <class T>
struct OwnOverload {
  template <class U>
  requires std::is_same_v<U, T>
  operator U&() const noexcept;
};

template <class R, class Base, class... Args>
class Visitor {
 public:
  using ReturnTypeType = R;
  using BaseType = Base;
  using RootType = std::remove_cv_t<Base>;
  using VisitorType = Visitor;
  using EntryType = R (Visitor::*)(Base&, Args...);
  using VTableType = std::vector<EntryType>;

  // Calls the handler of object's concrete class and returns its result.
  // Whatever the handler throws passes through unchanged. Throws
  // std::logic_error when the visitor has not bound its table.
  R dispatch(Base& object, Args... args) {
    if (vtable_ == nullptr) {
      throw std::logic_error("Visitor: dispatch before the visitor bound its table");
    }
    VTableType const& table = *vtable_;
    const Tag tag = object.tag();
    const EntryType entry =
        tag < table.size() ? table[tag] : table[numberClass<RootType, RootType>()];
    return (this->*entry)(object, std::forward<Args>(args)...);
  }

  // The entry of class T: converts without a run-time check (the tag already
  // proves the class) and hands over to the invoker.
  template <class V, class T, class Invoker>
  R thunk(Base& object, Args... args) {
    using Concrete = std::conditional_t<std::is_const_v<Base>, T const, T>;
    return Invoker::template invoke<V, Concrete, Args...>(
        static_cast<V&>(*this), static_cast<Concrete&>(object), std::forward<Args>(args)...);
  }

 protected:
  Visitor() = default;
  Visitor(Visitor const&) = default;
  Visitor& operator=(Visitor const&) = default;
  ~Visitor() = default;

  // Binds this visitor to the table of V over the given classes, building the
  // table on first use. A failed build (memory) leaves nothing behind and is
  // retried by the next construction.
  template <class V, class Invoker, class... Types>
  void visits(Invoker const&);

  // The same over a TypeList.
  template <class V, class Invoker, class... Types>
  void visits(Invoker const& invoker, TypeList<Types...>) {
    visits<V, Invoker, Types...>(invoker);
  }

  // The same over every class of the family, as its list header names them.
  template <class V, class Invoker>
  void visitsFamily(Invoker const& invoker) {
    visits<V, Invoker>(invoker, typename FamilyClasses<RootType>::type{});
  }

 private:
  VTableType const* vtable_ = nullptr;
};

// Owns the one table of V over Types; built in the constructor, freed at
// process exit.
template <class V, class Invoker, class... Types>
class CreateVTable {
 public:
  using VisitorType = typename V::VisitorType;
  using Root = typename VisitorType::RootType;
  using EntryType = typename VisitorType::EntryType;
  using VTableType = typename VisitorType::VTableType;

  CreateVTable() {
    const Tag rootTag = numberClass<Root, Root>();
    rootEntry_ = &VisitorType::template thunk<V, Root, Invoker>;
    // Every slot that no class claims answers with the root's handler, so a
    // stray tag can never reach an empty slot.
    table_.assign(rootTag + 1, rootEntry_);
    CreateVTableHelper<Types...>();
  }

  CreateVTable(CreateVTable const&) = delete;
  CreateVTable& operator=(CreateVTable const&) = delete;

  VTableType const& table() const { return table_; }

 private:
  template <class... Listed>
  void CreateVTableHelper() {
    (registerClass<Listed>(), ...);
  }

  template <class T>
  void registerClass() {
    static_assert(std::is_base_of_v<Root, T>, "a listed class does not belong to this family");
    static_assert(std::is_same_v<decltype(&T::tag), Tag (T::*)() const>,
                  "a listed class declares no tag of its own; add DEFINE_VISITABLE() to it");
    const Tag tag = numberClass<T, Root>();
    if (tag >= table_.size()) {
      table_.resize(tag + 1, rootEntry_);
    }
    table_[tag] = &VisitorType::template thunk<V, T, Invoker>;
  }

  VTableType table_;
  EntryType rootEntry_ = nullptr;
};

// The one table of V over Types, built on first call (thread-safe).
template <class V, class Invoker, class... Types>
typename V::VTableType const* getStaticVTable() {
  static CreateVTable<V, Invoker, Types...> vtableCreator;
  return &vtableCreator.table();
}

template <class R, class Base, class... Args>
template <class V, class Invoker, class... Types>
void Visitor<R, Base, Args...>::visits(Invoker const&) {
  static_assert(std::is_base_of_v<Visitor, V>, "V must derive from this Visitor");
  vtable_ = getStaticVTable<V, Invoker, Types...>();
}

}  // namespace qor::tessiv::engine
