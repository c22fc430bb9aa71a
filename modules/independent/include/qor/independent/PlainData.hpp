#pragma once

// Plain-data classes written as one table of their fields. Each row names one
// field once; the macro generates, in row order, the constructor of the
// required fields, the const accessors, the setters and adders, and the
// members, so constructor, accessors and member order cannot drift apart:
//
//   class AddThumbnailOperation : public DatabaseOperation {
//    public:
//     using Notes = std::vector<std::string>;
//     DEFINE_VISITABLE()
//
//     // clang-format off
//     QOR_PLAIN_DATA(public, AddThumbnailOperation,
//       (in,     unsigned long long,         imageId)
//       (in,     std::vector<unsigned char>, thumbnailData)
//       (set,    bool,                       urgent, setUrgent, false)
//       (append, Notes,                      notes,  addNote))
//     // clang-format on
//   };
//
// gives `AddThumbnailOperation(unsigned long long imageId,
// std::vector<unsigned char> thumbnailData)`, the accessors `imageId()`,
// `thumbnailData()`, `urgent()` and `notes()`, `setUrgent(bool)`,
// `addNote(Notes::value_type)` and the private members `imageId_`,
// `thumbnailData_`, `urgent_` (false) and `notes_`. The table sits between
// clang-format off and on, aligned for proof-reading; a comment line above a
// row documents that field.
//
// The first argument is the access of the generated constructor: public when
// it is the class's constructor, private or protected when hand-written
// constructors delegate to it (to derive fields from other arguments, to
// keep an argument order that differs from the field order, or to leave out
// fields). No constructor is generated when no row is an `in` row. The
// constructor takes each argument by value and moves it in, so callers may
// pass copies or temporaries; it is explicit when it takes one argument. `in`
// members have no initial value of their own, so every hand-written
// constructor delegates to the generated one. When the class declares a
// member `void checkFields() const` (private is fine) the generated
// constructor calls it last, so a class can refuse its arguments by throwing
// from there.
//
// Kinds of row (T a type, name the accessor, member name_):
//   (in, T, name)                    constructor argument; `T const& name()`
//   (in_copy, T, name)               constructor argument; `T name()` (a copy)
//   (field, T, name[, initial])      not in the constructor; `T const& name()`
//   (field_copy, T, name[, initial]) not in the constructor; `T name()`
//   (set, T, name, setter[, initial])       as field, plus `void setter(T)`
//   (set_copy, T, name, setter[, initial])  as field_copy, plus `void setter(T)`
//   (append, C, name, adder)         a container, empty at first;
//                                    `C const& name()`, `void adder(element)`
//                                    appends at the back
//   (insert, M, name, adder)         a map, empty at first; `M const& name()`,
//                                    `void adder(key, mapped)` inserts unless
//                                    the key is present: the first one stays
// A field without an initial value is value-initialised (0, false, empty).
// Setters and adders take their arguments by value and move them in. Macro
// arguments split at commas, so a type such as a map is named through an
// alias first. The macro leaves the class in its public section.
//
// A library may add kinds of its own (the engine's messages add lazily
// created containers and annotation terms): a kind K is the macros
// QOR_PLAIN_DATA_IN_K (1 when it is a constructor argument, else 0),
// QOR_PLAIN_DATA_API_K(...) (its public declarations),
// QOR_PLAIN_DATA_MEMBER_K(...) (its member) and, for arguments,
// QOR_PLAIN_DATA_PARAM_K(...) and QOR_PLAIN_DATA_INIT_K(...); each is called
// with the row's elements after the kind.

#include <boost/preprocessor/cat.hpp>
#include <boost/preprocessor/comparison/equal.hpp>
#include <boost/preprocessor/control/expr_iif.hpp>
#include <boost/preprocessor/control/iif.hpp>
#include <boost/preprocessor/punctuation/comma_if.hpp>
#include <boost/preprocessor/seq/filter.hpp>
#include <boost/preprocessor/seq/for_each.hpp>
#include <boost/preprocessor/seq/for_each_i.hpp>
#include <boost/preprocessor/seq/seq.hpp>
#include <boost/preprocessor/seq/size.hpp>
#include <boost/preprocessor/seq/variadic_seq_to_seq.hpp>
#include <boost/preprocessor/tuple/eat.hpp>
#include <boost/preprocessor/tuple/elem.hpp>
#include <boost/preprocessor/tuple/pop_front.hpp>
#include <utility>

namespace qor::independent {

// Lets the generated constructor reach a private checkFields().
struct PlainDataAccess {
  template <class T>
  static void check(T const& object) {
    if constexpr (requires { object.checkFields(); }) {
      object.checkFields();
    }
  }
};

}  // namespace qor::independent

#define QOR_PLAIN_DATA(access, Class, rows) \
  QOR_PLAIN_DATA_CLASS_(access, Class, BOOST_PP_VARIADIC_SEQ_TO_SEQ(rows))

#define QOR_PLAIN_DATA_CLASS_(access, Class, seq)                                                \
  friend struct ::qor::independent::PlainDataAccess;                                             \
  access:                                                                                        \
  QOR_PLAIN_DATA_CONSTRUCTOR_(Class, BOOST_PP_SEQ_FILTER(QOR_PLAIN_DATA_IS_IN_, ~, ((none))seq)) \
 public:                                                                                         \
  BOOST_PP_SEQ_FOR_EACH(QOR_PLAIN_DATA_EACH_, QOR_PLAIN_DATA_API_, seq)                          \
 private:                                                                                        \
  BOOST_PP_SEQ_FOR_EACH(QOR_PLAIN_DATA_EACH_, QOR_PLAIN_DATA_MEMBER_, seq)                       \
 public:

// Calls the macro of one part of a row's kind with the row's other elements.
#define QOR_PLAIN_DATA_CALL_(prefix, row)                                  \
  QOR_PLAIN_DATA_EXPAND_(BOOST_PP_CAT(prefix, BOOST_PP_TUPLE_ELEM(0, row)) \
                             BOOST_PP_TUPLE_POP_FRONT(row))
#define QOR_PLAIN_DATA_EXPAND_(x) x
#define QOR_PLAIN_DATA_EACH_(r, prefix, row) QOR_PLAIN_DATA_CALL_(prefix, row)

// The constructor over the `in` rows; the filtered sequence starts with a
// sentinel so that it is never empty.
#define QOR_PLAIN_DATA_IS_IN_(s, data, row) \
  BOOST_PP_CAT(QOR_PLAIN_DATA_IN_, BOOST_PP_TUPLE_ELEM(0, row))
#define QOR_PLAIN_DATA_IN_none 1
#define QOR_PLAIN_DATA_CONSTRUCTOR_(Class, seq)                                  \
  BOOST_PP_IIF(BOOST_PP_EQUAL(BOOST_PP_SEQ_SIZE(seq), 1), BOOST_PP_TUPLE_EAT(2), \
               QOR_PLAIN_DATA_CONSTRUCTOR_EMIT_)                                 \
  (Class, BOOST_PP_SEQ_TAIL(seq))
#define QOR_PLAIN_DATA_CONSTRUCTOR_EMIT_(Class, seq)                     \
  BOOST_PP_EXPR_IIF(BOOST_PP_EQUAL(BOOST_PP_SEQ_SIZE(seq), 1), explicit) \
  Class(BOOST_PP_SEQ_FOR_EACH_I(QOR_PLAIN_DATA_EACH_PARAM_, ~, seq))     \
      : BOOST_PP_SEQ_FOR_EACH_I(QOR_PLAIN_DATA_EACH_INIT_, ~, seq) {     \
    ::qor::independent::PlainDataAccess::check(*this);                   \
  }
#define QOR_PLAIN_DATA_EACH_PARAM_(r, data, i, row) \
  BOOST_PP_COMMA_IF(i) QOR_PLAIN_DATA_CALL_(QOR_PLAIN_DATA_PARAM_, row)
#define QOR_PLAIN_DATA_EACH_INIT_(r, data, i, row) \
  BOOST_PP_COMMA_IF(i) QOR_PLAIN_DATA_CALL_(QOR_PLAIN_DATA_INIT_, row)

// in, in_copy
#define QOR_PLAIN_DATA_IN_in 1
#define QOR_PLAIN_DATA_PARAM_in(T, name) T name
#define QOR_PLAIN_DATA_INIT_in(T, name) name##_(std::move(name))
#define QOR_PLAIN_DATA_API_in(T, name) \
  T const& name() const noexcept { return name##_; }
#define QOR_PLAIN_DATA_MEMBER_in(T, name) T name##_;

#define QOR_PLAIN_DATA_IN_in_copy 1
#define QOR_PLAIN_DATA_PARAM_in_copy QOR_PLAIN_DATA_PARAM_in
#define QOR_PLAIN_DATA_INIT_in_copy QOR_PLAIN_DATA_INIT_in
#define QOR_PLAIN_DATA_API_in_copy(T, name) \
  T name() const { return name##_; }
#define QOR_PLAIN_DATA_MEMBER_in_copy QOR_PLAIN_DATA_MEMBER_in

// field, field_copy
#define QOR_PLAIN_DATA_IN_field 0
#define QOR_PLAIN_DATA_API_field(T, name, ...) QOR_PLAIN_DATA_API_in(T, name)
#define QOR_PLAIN_DATA_MEMBER_field(T, name, ...) T name##_{__VA_ARGS__};

#define QOR_PLAIN_DATA_IN_field_copy 0
#define QOR_PLAIN_DATA_API_field_copy(T, name, ...) QOR_PLAIN_DATA_API_in_copy(T, name)
#define QOR_PLAIN_DATA_MEMBER_field_copy QOR_PLAIN_DATA_MEMBER_field

// set, set_copy
#define QOR_PLAIN_DATA_IN_set 0
#define QOR_PLAIN_DATA_API_set(T, name, setter, ...) \
  QOR_PLAIN_DATA_API_in(T, name) QOR_PLAIN_DATA_SETTER_(T, name, setter)
#define QOR_PLAIN_DATA_MEMBER_set(T, name, setter, ...) T name##_{__VA_ARGS__};

#define QOR_PLAIN_DATA_IN_set_copy 0
#define QOR_PLAIN_DATA_API_set_copy(T, name, setter, ...) \
  QOR_PLAIN_DATA_API_in_copy(T, name) QOR_PLAIN_DATA_SETTER_(T, name, setter)
#define QOR_PLAIN_DATA_MEMBER_set_copy QOR_PLAIN_DATA_MEMBER_set

#define QOR_PLAIN_DATA_SETTER_(T, name, setter) \
  void setter(T value) { name##_ = std::move(value); }

// append, insert: the adders take their arguments by value and move them in.
#define QOR_PLAIN_DATA_IN_append 0
#define QOR_PLAIN_DATA_API_append(C, name, adder)                             \
  QOR_PLAIN_DATA_API_in(C, name) void adder(typename C::value_type element) { \
    name##_.push_back(std::move(element));                                    \
  }
#define QOR_PLAIN_DATA_MEMBER_append(C, name, adder) C name##_{};

#define QOR_PLAIN_DATA_IN_insert 0
#define QOR_PLAIN_DATA_API_insert(M, name, adder)                             \
  QOR_PLAIN_DATA_API_in(M, name) void adder(typename M::key_type key,         \
                                            typename M::mapped_type mapped) { \
    name##_.emplace(std::move(key), std::move(mapped));                       \
  }
#define QOR_PLAIN_DATA_MEMBER_insert(M, name, adder) M name##_{};
