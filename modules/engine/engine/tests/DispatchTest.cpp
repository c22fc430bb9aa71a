/*
 * These tests check tag-based dispatch. Each class of a family draws a number from the family's
 * counter, either when a handler builds its table or on its first tag() call. A handler's dispatch
 * uses the dynamic class's tag to choose the bound overload, and otherwise falls back to the root
 * overload, which throws the not-implemented exception. The tests cover numbering order, classes
 * without their own tag, classes numbered only after the table was built, concurrent numbering and
 * concurrent table building, a mutable family whose dispatch takes a further argument, and the
 * exact texts of the not-implemented errors.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "HandleInvoker.hpp"
#include "qor/tessiv/engine/NotImplemented.hpp"
#include "qor/tessiv/engine/Visitable.hpp"
#include "qor/tessiv/engine/Visitor.hpp"
#include "qor/tessiv/error_handling/TessivException.hpp"

namespace qor::tessiv::engine {
namespace {

// A family of test requests. The template parameter gives every test its own
// family, so each one sees a family that nothing has numbered yet.
template <int Family>
class Query : public VisitableBase<Query<Family>> {
 public:
  // DEFINE_VISITABLE gives a class a tag of its own. Untagged and RegisterAgain lack it, so they
  // report the tag of their nearest ancestor that has one.
  DEFINE_VISITABLE()
};

template <int Family>
class Register : public Query<Family> {
 public:
  DEFINE_VISITABLE()
};

template <int Family>
class Remove : public Query<Family> {
 public:
  DEFINE_VISITABLE()
};

template <int Family>
class Rename : public Query<Family> {
 public:
  DEFINE_VISITABLE()
};

// In the family's list, but the handler below binds only the three classes
// above: it stands for a class someone forgot to give a table entry.
template <int Family>
class Forgotten : public Query<Family> {
 public:
  DEFINE_VISITABLE()
};

// Declares no tag of its own: handled as its nearest ancestor with one.
template <int Family>
class Untagged : public Query<Family> {};

template <int Family>
class RegisterAgain : public Register<Family> {};

}  // namespace

// visitsFamily binds every class listed here. QueryHandler uses visits with an explicit list
// instead, so Forgotten, although listed, gets no entry.
template <int Family>
struct FamilyClasses<Query<Family>> {
  using type =
      TypeList<Query<Family>, Register<Family>, Remove<Family>, Rename<Family>, Forgotten<Family>>;
};

namespace {

template <int Family>
class QueryHandler : public Visitor<std::string, Query<Family> const> {
 public:
  using VisitInvoker = testing::HandleInvoker;

  // The table is built here. In the first test the root gets tag 1, and Register, Remove and
  // Rename get 2, 3 and 4 in the order listed.
  QueryHandler() {
    this->template visits<QueryHandler, VisitInvoker, Register<Family>, Remove<Family>,
                          Rename<Family>>(VisitInvoker{});
  }

  // This root overload is the fallback. Because Query is polymorphic, typeid of the reference
  // names the dynamic class, so the error text ends with the name of the class actually passed in.
  std::string handle(Query<Family> const& query) { throwRequestNotImplemented(typeid(query)); }
  std::string handle(Register<Family> const&) { return "register"; }
  std::string handle(Remove<Family> const&) { return "remove"; }
  std::string handle(Rename<Family> const&) { return "rename"; }
  // This overload is never bound into the table, so dispatch never reaches it.
  std::string handle(Forgotten<Family> const&) { return "forgotten"; }
};

template <int Family>
Tag tagOfClass() {
  // A class's tag is kept in its holder, keyed by the const class and the const root. A value of 0
  // means the class has not been numbered yet.
  return tagHolder<Query<Family> const, Query<Family> const>().load();
}

template <class T, int Family>
Tag storedTag() {
  return tagHolder<T const, Query<Family> const>().load();
}

template <int Family>
std::string dispatched(QueryHandler<Family>& handler, Query<Family> const& query) {
  return handler.dispatch(query);
}

// The check passes only if the call throws a TessivException with status NOT_IMPLEMENTED whose
// description ends in the type's name. If the call returns normally, the test fails.
void expectNotImplemented(std::function<void()> const& call, std::type_info const& type) {
  try {
    call();
    FAIL() << "expected the root's not-implemented answer";
  } catch (error_handling::TessivException const& e) {
    EXPECT_EQ(e.statusCode(), error_handling::NOT_IMPLEMENTED);
    EXPECT_EQ(e.description(),
              std::string("RequestHandler: handle is not implemented for this Request or Request "
                          "is missing DEFINE_VISITABLE(): ") +
                  type.name());
  }
}

TEST(TagDispatch, NumbersTheFamilyInListOrderWhenTheTableIsBuilt) {
  constexpr int F = 1;
  // Every test uses its own Family, so this counter is still untouched at 0.
  EXPECT_EQ(tagCounter<Query<F> const>().load(), 0u);
  QueryHandler<F> handler;

  EXPECT_EQ(tagOfClass<F>(), 1u);
  EXPECT_EQ((storedTag<Register<F>, F>()), 2u);
  EXPECT_EQ((storedTag<Remove<F>, F>()), 3u);
  EXPECT_EQ((storedTag<Rename<F>, F>()), 4u);
  // Forgotten has no table entry and has not yet called tag(), so nothing has given it a number.
  EXPECT_EQ((storedTag<Forgotten<F>, F>()), 0u) << "not in this table, so not numbered yet";

  // tag() through the root agrees with the holders the table was built from.
  Register<F> const reg;
  Query<F> const& asRoot = reg;
  // tag() called through a root reference returns the dynamic class's tag, 2, which is the value
  // its holder stored.
  EXPECT_EQ(asRoot.tag(), 2u);
  EXPECT_EQ((storedTag<Register<F> const, F>()), 2u) << "const spelling shares the tag";

  // A second instance binds the same table and numbers nothing again.
  QueryHandler<F> second;
  // The counter is still 4 after the second handler was built, so building it drew no new numbers.
  EXPECT_EQ(tagCounter<Query<F> const>().load(), 4u);
  EXPECT_EQ(dispatched<F>(second, Rename<F>{}), "rename");
}

TEST(TagDispatch, ReachesTheOverloadOfTheConcreteClass) {
  constexpr int F = 2;
  QueryHandler<F> handler;
  EXPECT_EQ(dispatched<F>(handler, Register<F>{}), "register");
  EXPECT_EQ(dispatched<F>(handler, Remove<F>{}), "remove");
  EXPECT_EQ(dispatched<F>(handler, Rename<F>{}), "rename");
  // RegisterAgain reports Register's tag, 2, so it reaches the Register overload.
  EXPECT_EQ(dispatched<F>(handler, RegisterAgain<F>{}), "register")
      << "a class without its own tag is handled as its nearest tagged ancestor";
}

TEST(TagDispatch, ClassesWithoutAnEntryReachTheRootWithStatus116) {
  constexpr int F = 3;
  QueryHandler<F> handler;

  Untagged<F> const untagged;
  expectNotImplemented([&] { dispatched<F>(handler, untagged); }, typeid(Untagged<F>));

  Query<F> const root;
  expectNotImplemented([&] { dispatched<F>(handler, root); }, typeid(Query<F>));

  // Numbered only now, after the table was built: its tag lies beyond the
  // table, and it must not reach any other class's handler (nor its own).
  Forgotten<F> const forgotten;
  // The table left the counter at 4, so Forgotten's first tag() call draws 5. That slot lies past
  // the table's bound entries.
  EXPECT_EQ(forgotten.tag(), 5u);
  expectNotImplemented([&] { dispatched<F>(handler, forgotten); }, typeid(Forgotten<F>));
}

TEST(TagDispatch, ClassNumberedBeforeTheTableKeepsItsTagAndItsEntry) {
  constexpr int F = 4;
  Rename<F> const early;
  // Because Rename was numbered first, building the handler then gives the root 2, Register 3 and
  // Remove 4, and Rename keeps 1.
  EXPECT_EQ(early.tag(), 1u) << "the first class numbered in a family gets 1";
  QueryHandler<F> handler;
  EXPECT_EQ(tagOfClass<F>(), 2u);
  EXPECT_EQ(dispatched<F>(handler, early), "rename");
  EXPECT_EQ(dispatched<F>(handler, Register<F>{}), "register");
  // Slot 1 belongs to Rename and slot 0 to nobody; the root still answers
  // for itself.
  expectNotImplemented([&] { dispatched<F>(handler, Query<F>{}); }, typeid(Query<F>));
}

TEST(TagDispatch, LateNumberingFromManyThreadsGivesOneTag) {
  constexpr int F = 5;
  QueryHandler<F> handler;
  std::vector<Tag> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Eight threads all trigger Forgotten's first numbering at the same time. Each one must see 5,
    // and the counter must end at 5, which shows that exactly one number was drawn.
    threads.emplace_back([&seen, i] { seen[i] = Forgotten<F>{}.tag(); });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  for (Tag tag : seen) {
    EXPECT_EQ(tag, 5u);
  }
  EXPECT_EQ(tagCounter<Query<F> const>().load(), 5u);
}

TEST(TagDispatch, VisitorsBuiltConcurrentlyShareOneTable) {
  constexpr int F = 6;
  std::atomic<int> correct{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    // Each of the eight threads builds its own handler at the same time as the others. 800 equals
    // 8 threads times 100 rounds, and a final counter of 4 means the family was numbered only
    // once.
    threads.emplace_back([&correct] {
      QueryHandler<F> handler;
      for (int n = 0; n < 100; ++n) {
        if (dispatched<F>(handler, Remove<F>{}) == "remove" &&
            dispatched<F>(handler, Rename<F>{}) == "rename") {
          ++correct;
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(correct.load(), 800);
  EXPECT_EQ(tagCounter<Query<F> const>().load(), 4u);
}

// A family taken mutable, with a further argument, as the result parser
// takes its results.
class Result : public VisitableBase<Result> {
 public:
  DEFINE_VISITABLE()
  std::string filled;
};

class CountResult : public Result {
 public:
  DEFINE_VISITABLE()
  int count = 0;
};

}  // namespace

template <>
struct FamilyClasses<Result> {
  using type = TypeList<Result, CountResult>;
};

namespace {

struct Rows {
  int rowCount;
};

class ResultFiller : public Visitor<void, Result, Rows const&> {
 public:
  // The requires-expression uses OwnOverload<T>. Its assertion text demands that each class bound
  // from FamilyClasses<Result> has a parse overload of its own, and the check happens at compile
  // time.
  struct VisitInvoker {
    template <class V, class T, class... Args>
    static void invoke(V& visitor, T& result, Args&&... args) {
      static_assert(
          requires(OwnOverload<T> own) { visitor.parse(own, std::forward<Args>(args)...); },
          "ResultFiller: a listed result has no parse overload of its own");
      visitor.parse(result, std::forward<Args>(args)...);
    }
  };

  // visitsFamily binds both classes listed for Result, the root and CountResult.
  ResultFiller() { visitsFamily<ResultFiller>(VisitInvoker{}); }

  // The root overload throws the std::runtime_error that the test at 721 expects for a plain
  // Result.
  void parse(Result&, Rows const&) { throwOperationResultNotImplemented(); }
  void parse(CountResult& result, Rows const& rows) { result.count = rows.rowCount; }
};

TEST(TagDispatch, MutableRootWithFurtherArgumentsReachesTheHandler) {
  ResultFiller filler;
  CountResult count;
  // The Rows argument is forwarded to parse, which copies rowCount, here 42, into the count.
  filler.dispatch(count, Rows{42});
  EXPECT_EQ(count.count, 42);
  EXPECT_EQ(count.tag(), (tagHolder<CountResult const, Result const>().load()));

  Result plain;
  EXPECT_THROW(filler.dispatch(plain, Rows{1}), std::runtime_error);
}

// The literal texts of the four "not implemented" answers.
struct NotImplementedCase {
  std::function<void()> raise;
  std::string text;
};

TEST(TagDispatch, NotImplementedTextsOfTheFourVisitors) {
  // TessivException is caught before std::runtime_error, so a TessivException is reported as a
  // failure even if it is also a std::runtime_error.
  const std::vector<NotImplementedCase> cases = {
      {[] { throwReplyNotImplemented(); },
       "ApiResponseComposer: composeResponse is not implemented for this Reply"},
      {[] { throwOperationNotImplemented(); },
       "QueryComposer: composeQuery is not implemented for this Operation (DatabaseOperation)"},
      {[] { throwOperationResultNotImplemented(); },
       "QueryResultParser: parse is not implemented for this OperationResult"},
  };
  for (auto const& c : cases) {
    try {
      c.raise();
      ADD_FAILURE() << c.text;
    } catch (error_handling::TessivException const&) {
      ADD_FAILURE() << "expected std::runtime_error: " << c.text;
    } catch (std::runtime_error const& e) {
      EXPECT_EQ(std::string(e.what()), c.text);
    }
  }
  // The fourth answer, for requests, is a TessivException, so expectNotImplemented checks it. Its
  // text ends with the name of the type passed in, here int.
  expectNotImplemented([] { throwRequestNotImplemented(typeid(int)); }, typeid(int));
}

}  // namespace
}  // namespace qor::tessiv::engine
