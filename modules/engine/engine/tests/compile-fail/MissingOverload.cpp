// Must not compile: Rename is in its family's list, but the handler below has
// no overload of its own for it, which the invoker's check refuses. Without the check in the
// invoker, overload resolution would pick the root's overload and the omission would only show at
// run time as "not implemented". Built only by the test that expects the compiler to refuse it with
// the invoker's message.

#include <string>

#include "HandleInvoker.hpp"
#include "qor/tessiv/engine/Visitable.hpp"
#include "qor/tessiv/engine/Visitor.hpp"

namespace qor::tessiv::engine {

class Query : public VisitableBase<Query> {
 public:
  DEFINE_VISITABLE()
};

class Register : public Query {
 public:
  DEFINE_VISITABLE()
};

class Rename : public Query {
 public:
  DEFINE_VISITABLE()
};

template <>
struct FamilyClasses<Query> {
  using type = TypeList<Query, Register, Rename>;
};

class QueryHandler : public Visitor<std::string, Query const> {
 public:
  using VisitInvoker = testing::HandleInvoker;

  QueryHandler() { visitsFamily<QueryHandler>(VisitInvoker{}); }

  std::string handle(Query const&) { return "not implemented"; }
  std::string handle(Register const&) { return "register"; }
};

std::string handleRename() {
  QueryHandler handler;
  return handler.dispatch(Rename{});
}

}  // namespace qor::tessiv::engine
