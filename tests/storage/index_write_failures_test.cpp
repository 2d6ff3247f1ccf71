// Index files on a failing disk. A write lock given up while the program is
// already ending (a report answered with Quit unwinds through it) must not
// end the program a second time from inside a destructor, which would abort
// it (exit 134) with its tables left unclosed: the pages are still written
// where the disk allows, and a failure then is logged, not raised. A hard
// commit that fails is reported like a failed write.
#include "core/settings.h"
#include "storage/dbfntx_area.h"
#include "storage/ntx_format.h"
#include "tests/storage/storage_testing.h"
#include "tests/support/faulty_file_system.h"

namespace {

bool isIndex(const std::string& path) { return path.size() > 4 && path.compare(path.size() - 4, 4, ".ntx") == 0; }

class IndexWriteFailureTest : public ::testing::Test {
 protected:
  IndexWriteFailureTest() : rt(nullptr, fs), errs(recordErrors(rt)) {
    installStorage(rt);
    fs.watch = isIndex;
  }

  // A table of `rows` codes under an index of them; the index stays open.
  void openIndexed(int rows) {
    {
      DbfArea t(rt);
      ASSERT_TRUE(t.addField(fld("KOD", 'C', 10)));
      OpenInfo info;
      info.file = "towary";
      ASSERT_TRUE(t.create(info));
      for (int i = 0; i < rows; ++i) {
        ASSERT_TRUE(t.append(false));
        ASSERT_TRUE(t.putValue(1, Value("K" + std::to_string(1000 + i))));
      }
      ASSERT_TRUE(t.close());
    }
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "towary"));
    DBCREATEINDEX(rt, "towary", "kod");
    ASSERT_TRUE(errs.reports.empty());
    ASSERT_NE(index(), nullptr);
  }

  ntx::Index* index() {
    auto* t = dynamic_cast<DbfNtxArea*>(static_cast<WorkAreas&>(*rt.areas).cur());
    return t ? t->controllingIndex() : nullptr;
  }

  // From now on every call on the index file fails as on a full disk.
  void diskFull() {
    fs.failAt = fs.calls + 1;
    fs.sticky = true;
  }

  std::vector<std::string> codes() {
    std::vector<std::string> out;
    for (const auto& r : errs.reports)
      out.push_back(r.subsystem + "/" + std::to_string(r.subcode) + "/" + std::to_string(r.oscode));
    return out;
  }

  TempDir dir;
  FaultyFileSystem fs;
  Runtime rt;
  RecordingErrors& errs;
};

TEST_F(IndexWriteFailureTest, ALockUnwoundByAnotherEndLogsTheFailedWriteInsteadOfRaisingIt) {
  openIndexed(3);
  try {
    auto lock = index()->writeLock();
    ASSERT_TRUE(lock);
    // The header is due to be written when the lock ends, and cannot be.
    index()->pager().setRoot(index()->pager().root());
    diskFull();
    throw ProgramEnd{1};  // another report answered with Quit
  } catch (const ProgramEnd& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_TRUE(errs.reports.empty()) << codes()[0];
  EXPECT_EQ(fs.failures, 1);
  // The lock is given up all the same: a new one can be taken and ended.
  EXPECT_EQ(index()->locks().writers(), 0);
  std::string log = dir.read("error.log");
  EXPECT_NE(log.find("Error DBFNTX/1011  Write error: towary.ntx"), std::string::npos) << log;
  EXPECT_NE(log.find("(DOS Error 39)"), std::string::npos) << log;
}

TEST_F(IndexWriteFailureTest, AGrowingIndexOnAFullDiskEndsWithOneReportAndTheTableClosed) {
  // A full root page: the next key splits it, which changes the header too.
  const int full = ntx::maxKeysFor(10);
  openIndexed(full);
  ASSERT_EQ(index()->maxKeys(), full);
  DBGOBOTTOM(rt);
  DBAPPEND(rt);
  fieldPut(rt, "", "KOD", Value("K9999"));
  diskFull();
  int code = 0;
  try {
    DBCOMMITALL(rt);
  } catch (const ProgramEnd& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
  // One report: the write that failed first. The lock's own retry of the
  // header on the way out is logged, not raised again.
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/1011/39"}));
  // What the program does after every end: close the tables.
  errs.script.clear();
  fs.failAt = 0;
  rt.areas->closeAll(rt);
  EXPECT_FALSE(dir.read("towary.dbf").empty());
  DbfArea check(rt);
  OpenInfo info;
  info.file = "towary";
  ASSERT_TRUE(check.open(info));
  EXPECT_EQ(check.count(), uint32_t(full + 1));
  ASSERT_TRUE(check.goTo(uint32_t(full + 1)));
  Value v;
  ASSERT_TRUE(check.getValue(1, v));
  EXPECT_EQ(v.str(), "K9999     ");
}

TEST_F(IndexWriteFailureTest, ClosingEveryTableGoesOnPastOneThatEndsTheProgram) {
  openIndexed(2);
  DBAPPEND(rt);
  fieldPut(rt, "", "KOD", Value("K9999"));
  DBSELECTAREA(rt, Value(2));
  {
    DbfArea t(rt);
    ASSERT_TRUE(t.addField(fld("NAZWA", 'C', 8)));
    OpenInfo info;
    info.file = "inne";
    ASSERT_TRUE(t.create(info));
    ASSERT_TRUE(t.append(false));
    ASSERT_TRUE(t.close());
  }
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "inne"));
  fieldPut(rt, "", "NAZWA", Value("nowa"));
  diskFull();
  int code = 0;
  try {
    rt.areas->closeAll(rt);
  } catch (const ProgramEnd& e) {
    code = e.code;
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/1011/39"}));
  EXPECT_TRUE(static_cast<WorkAreas&>(*rt.areas).used().empty());
  // The second table's pending change reached its file.
  EXPECT_NE(dir.read("inne.dbf").find("nowa    "), std::string::npos);
  // And the first table's record, ahead of its key.
  EXPECT_NE(dir.read("towary.dbf").find("K9999     "), std::string::npos);
}

TEST_F(IndexWriteFailureTest, AFailedHardCommitOfTheIndexIsReported) {
  openIndexed(3);
  rt.settings.set(SET_HARDCOMMIT, Value(true));
  DBAPPEND(rt);
  fieldPut(rt, "", "KOD", Value("K9999"));
  fs.only = "commit";
  fs.calls = 0;
  fs.failAt = 1;
  fs.fault.ioCode = os::OS_GENERAL;  // an I/O error at fdatasync
  EXPECT_THROW(DBCOMMITALL(rt), ProgramEnd);
  EXPECT_EQ(fs.failures, 1);
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/1011/31"}));
}

}  // namespace
