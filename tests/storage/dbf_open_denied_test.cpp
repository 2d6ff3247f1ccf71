// A table that cannot be opened because access is denied fails like one held
// by another program: quietly under the standard error report, leaving the
// area empty so the next command reports "Workarea not in use".
#include <filesystem>

#include "tests/storage/storage_testing.h"

TEST_F(StorageTest, AccessDeniedOpenFailsQuietlyLikeASharingViolation) {
  // A directory of the table's name is what root cannot open as a file.
  ASSERT_TRUE(std::filesystem::create_directory(dir.path() + "/as.dbf"));
  EXPECT_FALSE(DBUSEAREA(rt, false, "", "as", "aaa"));
  ASSERT_EQ(errs.reports.size(), 1u);
  EXPECT_EQ(errs.reports[0].gencode, EG_OPEN);
  EXPECT_EQ(errs.reports[0].subcode, 1001);
  EXPECT_EQ(errs.reports[0].oscode, os::OS_SHARING_VIOLATION);
  EXPECT_TRUE(NETERR(rt));
  EXPECT_FALSE(USED(rt));
  DBGOTOP(rt);
  ASSERT_EQ(errs.reports.size(), 2u);
  EXPECT_EQ(errs.reports[1].text(), "Error DBCMD/2001  Workarea not in use: DBGOTOP");
}
