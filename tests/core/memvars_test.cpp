/*
 * Checks how a name finds its value: privates of the running procedures hide publics, and rt.var
 * asks the work area for a field before it looks at memory variables. A name found nowhere goes to
 * the error handler, which may ask for another look. Names match without regard to case.
 */
#include <gtest/gtest.h>

#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "tests/support/testing.h"

TEST(MemVars, PrivatesAreVisibleToCalleesAndDieWithTheirFrame) {
  Runtime rt;
  rt.memvars.declarePublic("X", Value("public"));
  {
    Proc outer(rt, "OUTER");
    rt.memvars.declarePrivate("x", Value("outer"));
    {
      Proc inner(rt, "INNER");
      EXPECT_EQ(rt.var("X").str(), "outer");  // dynamic scope
      rt.memvars.assign("X", Value("changed"));  // sets the visible one
      // No variable of this name is visible, so the assignment creates one that ends with INNER's
      // frame.
      rt.memvars.assign("NEWONE", Value(1));     // private to INNER
    }
    EXPECT_EQ(rt.var("x").str(), "changed");
    EXPECT_FALSE(rt.memvars.exists("NEWONE"));
  }
  EXPECT_EQ(rt.var("X").str(), "public");
}

TEST(MemVars, GetlistIsAnEmptyPublicAtStart) {
  Runtime rt;
  Value* g = rt.memvars.find("GETLIST");
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->isArray());
  EXPECT_TRUE(g->arr().empty());
}

namespace {
// A work area with the single field SWW, enough to show that a field wins over a memory variable
// of the same name.
class OneField : public WorkAreaService {
 public:
  bool readField(CoreRuntime&, std::string_view name, Value& out) override {
    if (name == "SWW" || name == "sww") {
      out = Value("X");
      return true;
    }
    return false;
  }
  void closeAll(CoreRuntime&) override {}
  std::string describe() const override { return ""; }
};
}  // namespace

TEST(PlainNames, FieldFirstThenMemoryVariableThenError) {
  Runtime rt;
  auto& errs = recordErrors(rt);
  rt.areas = std::make_unique<OneField>();
  rt.memvars.declarePublic("SWW", Value("memvar"));
  rt.memvars.declarePublic("PLIK", Value("zdublowa.prn"));
  EXPECT_EQ(rt.var("sww").str(), "X");
  EXPECT_EQ(rt.var("plik").str(), "zdublowa.prn");

  // Missing: BASE/1003 with retry; a retry looks again and finds it.
  struct Define : ErrorHandler {
    explicit Define(Runtime& rt) : rt(rt) {}
    Runtime& rt;
    std::vector<ErrorReport> seen;
    ErrorAction handle(const ErrorReport& r) override {
      seen.push_back(r);
      // Creates the missing variable before answering Retry, so the second look succeeds and just
      // one report is recorded.
      rt.memvars.declarePublic("LATE", Value(7));
      return ErrorAction::Retry;
    }
  };
  auto h = std::make_unique<Define>(rt);
  // Taken before the move below, since the handler then belongs to the Runtime and h is empty.
  Define& d = *h;
  rt.errorHandler = std::move(h);
  EXPECT_EQ(rt.var("late").num(), 7);
  ASSERT_EQ(d.seen.size(), 1u);
  EXPECT_EQ(d.seen[0].text(), "Error BASE/1003  Variable does not exist: LATE");
  EXPECT_TRUE(d.seen[0].canRetry);
  EXPECT_FALSE(d.seen[0].canDefault);
  (void)errs;
}
