// Work areas: selection by number and string, aliases, opening over an
// occupied area, commands on a free area, aliased field access, DBEVAL.
#include "core/settings.h"
#include "tests/storage/storage_testing.h"

namespace {

// Drives the work-area commands through one runtime, rt, and checks both the resulting state and
// the reports gathered in errs. codes() gives each report as subsystem/gencode/subcode, and
// errs.script holds the answers handed out to reports in turn. Each test starts with two closed
// tables on disk, mapkod with three records and as with one, and opens what it needs. Selection,
// open areas and collected reports carry over from step to step within a test, so the order of
// calls matters.
class AreasTest : public StorageTest {
 protected:
  void SetUp() override {
    create("mapkod", {fld("MAG", 'C', 2), fld("INDEKS", 'C', 6), fld("NEW_INDEKS", 'C', 6), fld("SWW", 'C', 1)});
    fill("mapkod", {{"01", "A1", "B1"}, {"01", "A2", "B2"}, {"02", "A3", "B3"}});
    create("as", {fld("MAG", 'C', 2), fld("INDEKS", 'C', 6)});
    fill("as", {{"01", "A2"}});
  }
};

TEST_F(AreasTest, SelectByStringAndNumber) {
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));  // area 1
  DBSELECTAREA(rt, Value("2"));
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "as", "aaa"));
  // Areas 1 and 2 are occupied here, so 3 is the lowest free one. "0", 0 and numbers above 65535
  // ask for a free area and give 3, while 65535 itself is still accepted. Letters stand for areas
  // ("b" is 2), except "m", which also gives a free one. Aliases match whatever their case or
  // trailing blanks.
  struct Case {
    Value arg;
    int area;
  } cases[] = {{Value("1"), 1},         {Value(" 2"), 2},      {Value("0"), 3},     {Value("b"), 2},
               {Value("A"), 1},         {Value("mapkod"), 1},  {Value("AAA "), 2}, {Value("99999999"), 3},
               {Value("65535"), 65535}, {Value(0), 3},         {Value(70000), 3},   {Value(7), 7},
               {Value("m"), 3}};
  for (const auto& c : cases) {
    // Starting each row from area 1 means that a selection which did nothing would show up as 1 in
    // the rows that expect another number.
    DBSELECTAREA(rt, Value(1));
    DBSELECTAREA(rt, c.arg);
    EXPECT_EQ(SELECT(rt), c.area) << c.arg.str() << c.arg.num();
  }
  EXPECT_EQ(SELECT(rt, "aaa"), 2);
  EXPECT_EQ(SELECT(rt, "MAPKOD"), 1);
  EXPECT_EQ(SELECT(rt, "nothing"), 0);
  // K is the eleventh letter, so a letter yields its area number even with no table open there,
  // whereas a longer unknown name yields 0.
  EXPECT_EQ(SELECT(rt, "k"), 11);
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(AreasTest, SelectingAnUnknownAliasReportsAndRetryLooksAgain) {
  // An area other than 1 is selected first, so the final check tells a kept selection from one
  // reset to 1.
  DBSELECTAREA(rt, Value(4));
  // Retry once; the second report allows nothing but Quit.
  errs.script = {ErrorAction::Retry};
  EXPECT_THROW(DBSELECTAREA(rt, Value("nosuch")), ProgramEnd);
  ASSERT_EQ(codes(), (std::vector<std::string>{"BASE/15/1002", "BASE/15/1002"}));
  EXPECT_EQ(errs.reports[0].operation, "NOSUCH");
  EXPECT_TRUE(errs.reports[0].canRetry);
  EXPECT_EQ(SELECT(rt), 4);
}

TEST_F(AreasTest, AliasRules) {
  create("a", {fld("X", 'C', 1)});
  create("m", {fld("X", 'C', 1)});
  create("l", {fld("X", 'C', 1)});
  create("9lives", {fld("X", 'C', 1)});
  // The rows build on each other. An empty alias is taken from the file name, so "a" and "m" fail
  // as reserved letters, "l" passes and "9lives" fails on its leading digit. The last row clashes
  // with "first" from the fifth row, as case does not count.
  struct Case {
    const char* file;
    const char* alias;
    const char* report;  // "" when the open succeeds
  } cases[] = {{"a", "", "DBCMD/18/1011"},     {"m", "", "DBCMD/18/1011"},      {"l", "", ""},
               {"a", "k", "DBCMD/18/1011"},    {"a", "first", ""},              {"9lives", "", "DBCMD/17/1010"},
               {"a", "bad-name", "DBCMD/17/1010"}, {"as", "_ok_1", ""},          {"mapkod", "FIRST", "DBCMD/18/1011"}};
  int area = 1;
  for (const auto& c : cases) {
    errs.reports.clear();
    // The number advances only after a successful open, so a row that follows a failure tries the
    // same, still free, area again.
    DBSELECTAREA(rt, Value(area));
    bool ok = DBUSEAREA(rt, false, "", c.file, c.alias);
    EXPECT_EQ(ok, !*c.report) << c.file << " as " << c.alias;
    if (*c.report) {
      ASSERT_EQ(codes(), std::vector<std::string>{c.report}) << c.file << " as " << c.alias;
      EXPECT_TRUE(errs.reports[0].canDefault);
      EXPECT_FALSE(USED(rt));
    } else {
      ++area;  // keep it open: its alias is taken now
    }
  }
  // Three rows succeed and fill areas 1 to 3 in turn; aliases are stored in upper case however
  // they were given.
  EXPECT_EQ(ALIAS(rt, 1), "L");
  EXPECT_EQ(ALIAS(rt, 2), "FIRST");
  EXPECT_EQ(ALIAS(rt, 3), "_OK_1");
}

TEST_F(AreasTest, OpeningOverAnOccupiedAreaClosesTheOldTableEvenWhenTheNewOpenFails) {
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  fieldPut(rt, "FIELD", "SWW", Value("*"));  // pending in the record buffer
  // The second argument is false, so the open reuses area 1. The old table is closed before the
  // new file is looked for, which is why the failure leaves the area empty.
  EXPECT_FALSE(DBUSEAREA(rt, false, "", "missing"));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/21/1001"}));
  EXPECT_FALSE(USED(rt));
  EXPECT_TRUE(NETERR(rt));
  EXPECT_EQ(SELECT(rt), 1);
  EXPECT_EQ(SELECT(rt, "mapkod"), 0);
  // The old table was closed properly: its change is in the file, and it
  // can be opened again (nobody holds it).
  ASSERT_TRUE(DBUSEAREA(rt, true, "", "mapkod"));
  // The failed open set NETERR; a successful one has to clear it again.
  EXPECT_FALSE(NETERR(rt));
  EXPECT_EQ(fieldGet(rt, "FIELD", "SWW").str(), "*");
}

TEST_F(AreasTest, OpenWithoutAFileNameOrWithAnUnknownDriver) {
  // One answer for each of the two bad opens: Default makes DBUSEAREA return false instead of
  // ending the program.
  errs.script = {ErrorAction::Default, ErrorAction::Default};
  EXPECT_FALSE(DBUSEAREA(rt, false, "", ""));
  EXPECT_FALSE(DBUSEAREA(rt, false, "NODRIVER", "mapkod"));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBCMD/1/1005", "DBCMD/1/1015"}));
  EXPECT_EQ(errs.reports[1].operation, "DBUSEAREA");
  EXPECT_FALSE(USED(rt));
}

TEST_F(AreasTest, NewAreaTakesTheLowestFreeNumber) {
  DBSELECTAREA(rt, Value(1));
  // Passing true asks for a new area. Area 1 is selected but free, so it counts as the lowest one,
  // and the next open gets 2.
  ASSERT_TRUE(DBUSEAREA(rt, true, "", "mapkod"));
  ASSERT_TRUE(DBUSEAREA(rt, true, "", "as"));
  EXPECT_EQ(SELECT(rt, "mapkod"), 1);
  EXPECT_EQ(SELECT(rt, "as"), 2);
  DBSELECTAREA(rt, Value(1));
  DBCLOSEAREA(rt);
  EXPECT_EQ(SELECT(rt), 1);
  EXPECT_FALSE(USED(rt));
  // Area 1 was freed while 2 is still in use, so the search fills the gap instead of going on to
  // 3.
  ASSERT_TRUE(DBUSEAREA(rt, true, "", "mapkod", "again"));
  EXPECT_EQ(SELECT(rt), 1);
  // Moving to a distant area first shows that DBCLOSEALL also returns the selection to 1.
  DBSELECTAREA(rt, Value(300));
  DBCLOSEALL(rt);
  EXPECT_EQ(SELECT(rt), 1);
  EXPECT_FALSE(USED(rt));
  EXPECT_EQ(SELECT(rt, "as"), 0);
}

TEST_F(AreasTest, CommandsOnAFreeArea) {
  DBSELECTAREA(rt, Value(5));
  // Queries on a free area answer with empty values and report nothing; beginning and end of file
  // are both true at once. The commands further down each make one report instead.
  EXPECT_EQ(ALIAS(rt), "");
  EXPECT_EQ(RECNO(rt), 0);
  EXPECT_EQ(RECCOUNT(rt), 0);
  EXPECT_TRUE(DBEOF(rt));
  EXPECT_TRUE(DBBOF(rt));
  EXPECT_FALSE(FOUND(rt));
  EXPECT_FALSE(DELETED(rt));
  EXPECT_FALSE(USED(rt));
  EXPECT_EQ(FIELDPOS(rt, "MAG"), 0);
  EXPECT_TRUE(errs.reports.empty());

  DBSKIP(rt, 1);
  DBGOTOP(rt);
  DBGOBOTTOM(rt);
  DBGOTO(rt, Value(1));
  EXPECT_FALSE(DBSEEK(rt, Value("x")));
  DBEVAL(rt, [] {});
  ORDLISTCLEAR(rt);
  ORDLISTADD(rt, Value("x"));
  DBCREATEINDEX(rt, "x", "MAG");
  // The copy reports under the name DBAPP, as the last entry of the expected list shows, and must
  // stop before it creates a file.
  __DBCOPY(rt, Value("copy"));
  std::vector<std::string> ops;
  for (const auto& r : errs.reports) {
    EXPECT_EQ(r.subsystem + "/" + std::to_string(r.gencode) + "/" + std::to_string(r.subcode), "DBCMD/35/2001");
    EXPECT_TRUE(r.canDefault);
    EXPECT_FALSE(r.canRetry);
    ops.push_back(r.operation);
  }
  EXPECT_EQ(ops, (std::vector<std::string>{"DBSKIP", "DBGOTOP", "DBGOBOTTOM", "DBGOTO", "DBSEEK", "DBEVAL",
                                           "ORDLISTCLEAR", "ORDLISTADD", "DBCREATEINDEX", "DBAPP"}));
  EXPECT_FALSE(dir.exists("copy.dbf"));
  // The report's text names the command.
  EXPECT_EQ(errs.reports[0].text(), "Error DBCMD/2001  Workarea not in use: DBSKIP");
}

TEST_F(AreasTest, AliasedAccessLeavesTheCurrentAreaSelected) {
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  // Each area keeps its own record position: mapkod is left on record 2, so the aliased read below
  // finds B2 while another area is selected.
  DBSKIP(rt, 1);
  DBSELECTAREA(rt, Value("2"));
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "as", "aaa"));
  EXPECT_EQ(fieldGet(rt, "MAPKOD", "NEW_INDEKS").str(), "B2    ");
  EXPECT_EQ(SELECT(rt), 2);
  EXPECT_EQ(fieldGet(rt, "aaa", "indeks").str(), "A2    ");
  EXPECT_EQ(fieldGet(rt, "A", "MAG").str(), "01");  // letter A is area 1
  // A plain name reads the current table's field, else a memory variable.
  EXPECT_EQ(fieldGet(rt, "", "INDEKS").str(), "A2    ");
  rt.memvars.declarePrivate("PLIK", Value("zdublowa.prn"));
  EXPECT_EQ(fieldGet(rt, "", "PLIK").str(), "zdublowa.prn");
  // The prefix M reaches memory variables, so a table with that alias could not be addressed.
  EXPECT_EQ(fieldGet(rt, "M", "PLIK").str(), "zdublowa.prn");
  fieldPut(rt, "MAPKOD", "SWW", Value("*"));
  EXPECT_EQ(SELECT(rt), 2);
  EXPECT_EQ(fieldGet(rt, "MAPKOD", "SWW").str(), "*");
  EXPECT_TRUE(errs.reports.empty());

  // An alias that names no area: BASE/15/1002, retry allowed, area kept.
  errs.script = {ErrorAction::Retry};
  EXPECT_THROW(fieldGet(rt, "NOSUCH", "MAG"), ProgramEnd);
  EXPECT_EQ(codes(), (std::vector<std::string>{"BASE/15/1002", "BASE/15/1002"}));
  EXPECT_EQ(SELECT(rt), 2);
  // A missing field: BASE/14/1003 naming it; the area is restored.
  errs.reports.clear();
  EXPECT_THROW(fieldGet(rt, "MAPKOD", "NOPE"), ProgramEnd);
  EXPECT_EQ(codes(), (std::vector<std::string>{"BASE/14/1003"}));
  EXPECT_EQ(errs.reports[0].operation, "NOPE");
  EXPECT_EQ(SELECT(rt), 2);
}

TEST_F(AreasTest, FieldAssignmentOnThePhantomRecordChangesNothing) {
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  DBGOBOTTOM(rt);
  DBSKIP(rt, 1);
  ASSERT_TRUE(DBEOF(rt));
  // The file is compared after the close, because a wrongly accepted change could sit in the
  // record buffer until then.
  std::string before = dir.read("mapkod.dbf");
  fieldPut(rt, "FIELD", "SWW", Value("*"));
  DBCLOSEAREA(rt);
  EXPECT_EQ(dir.read("mapkod.dbf"), before);
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(AreasTest, DbEvalVisitsVisibleRecordsFromTheTop) {
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  DBGOTO(rt, Value(2));
  ASSERT_TRUE(cur()->deleteRecord());
  rt.settings.set(SET_DELETED, Value(true));
  // The pass gets no scope, so it must go back to the top: starting on record 3, it still visits 1
  // and then 3, with 2 hidden by the filter.
  DBGOBOTTOM(rt);
  std::vector<long> seen;
  DBEVAL(rt, [&] {
    seen.push_back(RECNO(rt));
    fieldPut(rt, "FIELD", "SWW", Value("x"));
  }, [] { return true; }, {}, {}, {}, Value(false));
  EXPECT_EQ(seen, (std::vector<long>{1, 3}));
  EXPECT_TRUE(DBEOF(rt));

  // The filter stays on, so "next 5" from record 1 visits only 1 and 3. Naming record 2 directly
  // still visits it, although it is deleted. The while row goes from 1 straight to 3, where 3 < 3
  // is false and ends the pass.
  struct Case {
    const char* what;
    std::function<bool()> whileCond;
    Value next, record, rest;
    long start;
    std::vector<long> want;
  } cases[] = {
      {"next 1 from the current record", {}, Value(1), {}, {}, 3, {3}},
      {"next 5 stops at the end", {}, Value(5), {}, {}, 1, {1, 3}},
      {"next 0 does nothing", {}, Value(0), {}, {}, 1, {}},
      {"one record", {}, {}, Value(2), {}, 1, {2}},
      {"rest from the current record", {}, {}, {}, Value(true), 3, {3}},
      {"while stops at the first false", [&] { return RECNO(rt) < 3; }, {}, {}, {}, 1, {1}},
  };
  for (auto& c : cases) {
    seen.clear();
    DBGOTO(rt, Value(c.start));
    DBEVAL(rt, [&] { seen.push_back(RECNO(rt)); }, {}, c.whileCond, c.next, c.record, c.rest);
    EXPECT_EQ(seen, c.want) << c.what;
  }
  EXPECT_TRUE(errs.reports.empty());
  errs.script = {ErrorAction::Default};
  // The count must be a number; the string "3" is refused as a bad argument rather than converted.
  DBEVAL(rt, [] {}, {}, {}, Value("3"));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBCMD/1/2019"}));
}

TEST_F(AreasTest, CommitAllFlushesEveryTableAndKeepsTheSelection) {
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  ASSERT_TRUE(cur()->append(false));
  fieldPut(rt, "FIELD", "MAG", Value("99"));
  DBSELECTAREA(rt, Value(2));
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "as"));
  fieldPut(rt, "FIELD", "INDEKS", Value("ZZ"));
  // Area 7 has no table, so the commit must reach the areas that are not selected and then come
  // back here.
  DBSELECTAREA(rt, Value(7));
  DBCOMMITALL(rt);
  EXPECT_EQ(SELECT(rt), 7);
  std::string m = dir.read("mapkod.dbf");
  EXPECT_EQ(uint8_t(m[4]), 4);  // header count written
  // A record takes 1 + 2 + 6 + 6 + 1 = 16 bytes, and one end byte follows the last record. The
  // slice therefore starts at the appended record: a blank deletion mark, then MAG.
  EXPECT_EQ(m.substr(m.size() - 1 - 16, 3), " 99");
  EXPECT_EQ(uint8_t(m.back()), 0x1A);
  EXPECT_NE(dir.read("as.dbf").find("ZZ"), std::string::npos);
}

TEST_F(AreasTest, SeekWithoutAnOrderReportsNotIndexed) {
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  EXPECT_FALSE(DBSEEK(rt, Value("01")));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/36/1201"}));
  EXPECT_TRUE(errs.reports[0].canDefault);
  errs.reports.clear();
  errs.script = {ErrorAction::Default};
  // The empty value is checked before the missing order, so the report is about the argument and
  // not about the index.
  EXPECT_FALSE(DBSEEK(rt, Value()));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBCMD/1/1001"}));
}

TEST_F(AreasTest, DriversAreRegisteredAsAChain) {
  DriverRegistry& d = static_cast<WorkAreas&>(*rt.areas).drivers();
  EXPECT_EQ(d.parentOf("DBF"), "");
  EXPECT_EQ(d.parentOf("DBFDBT"), "DBF");
  // Driver names are found whatever their case.
  EXPECT_EQ(d.parentOf("dbfntx"), "DBFDBT");
  EXPECT_FALSE(d.add("DBF", "", nullptr));  // registered once only
  for (const char* name : {"DBF", "DBFDBT", "DBFNTX"}) {
    auto t = d.make(rt, name);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->sysName(), name);
  }
  // An operation the driver does not have answers "Operation not supported".
  auto t = d.make(rt, "DBF");
  errs.script = {ErrorAction::Default};
  // The plain DBF driver has no orders, so the call reports, takes the scripted Default and
  // returns false.
  EXPECT_FALSE(t->orderListAdd("x"));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBF/30/1000"}));
  EXPECT_EQ(errs.reports[0].description, "Operation not supported");
}

}  // namespace
