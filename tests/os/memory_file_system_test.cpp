// The memory file system keeps the file-system contract the fuzz targets
// rely on: the same sharing, locking and error codes as the disk, and a
// capacity that turns a huge write into a full disk instead of an
// allocation.
#include <gtest/gtest.h>

#include "core/files.h"
#include "core/settings.h"
#include "os/portable/memory_file_system.h"

namespace {

using os::Access;
using os::Share;

class MemoryFsTest : public ::testing::Test {
 protected:
  std::unique_ptr<os::File> open(const std::string& path, Share share, int expect = os::OS_OK,
                                 Access access = Access::ReadWrite) {
    std::unique_ptr<os::File> f;
    EXPECT_EQ(fs.open(path, access, share, f), expect) << path;
    return f;
  }
  os::MemoryFileSystem fs{4096};
};

TEST_F(MemoryFsTest, SharingFollowsTheOpensThatHoldTheFile) {
  ASSERT_TRUE(fs.put("t.dbf", "abc"));
  {
    auto a = open("t.dbf", Share::Shared);
    auto b = open("./t.dbf", Share::Shared);
    open("t.dbf", Share::Exclusive, os::OS_SHARING_VIOLATION);
    open("t.dbf", Share::DenyWrite, os::OS_SHARING_VIOLATION);
    EXPECT_EQ(fs.remove("t.dbf"), os::OS_SHARING_VIOLATION);
    // A create refused by the sharing keeps the bytes.
    std::unique_ptr<os::File> c;
    EXPECT_EQ(fs.create("t.dbf", Share::Exclusive, c), os::OS_SHARING_VIOLATION);
    EXPECT_EQ(fs.get("t.dbf"), "abc");
    EXPECT_EQ(a->close(), os::OS_OK);
    EXPECT_EQ(a->close(), os::OS_INVALID_HANDLE);
  }
  {
    auto x = open("t.dbf", Share::Exclusive);
    open("t.dbf", Share::Shared, os::OS_SHARING_VIOLATION);
  }
  open("t.dbf", Share::Exclusive);
  EXPECT_EQ(fs.remove("t.dbf"), os::OS_OK);
  EXPECT_EQ(fs.remove("t.dbf"), os::OS_NOT_FOUND);
}

TEST_F(MemoryFsTest, MissingFilesDirectoriesAndAccess) {
  open("none.dbf", Share::Shared, os::OS_NOT_FOUND);
  open("nodir/a.dbf", Share::Shared, os::OS_PATH_NOT_FOUND);
  std::unique_ptr<os::File> f;
  EXPECT_EQ(fs.create("nodir/a.dbf", Share::Shared, f), os::OS_PATH_NOT_FOUND);
  EXPECT_EQ(fs.makeDirectory("PDF"), os::OS_OK);
  EXPECT_EQ(fs.makeDirectory("PDF"), os::OS_FILE_EXISTS);
  open("PDF", Share::Shared, os::OS_ACCESS_DENIED);
  ASSERT_EQ(fs.create("PDF/a.pdf", Share::Exclusive, f), os::OS_OK);
  std::vector<os::DirEntry> entries;
  ASSERT_EQ(fs.list(".", entries), os::OS_OK);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_TRUE(entries[0].isDirectory);
  EXPECT_EQ(entries[0].name, "PDF");
  f.reset();

  ASSERT_TRUE(fs.put("r.prn", "report"));
  auto ro = open("r.prn", Share::Shared, os::OS_OK, Access::Read);
  char buf[8];
  EXPECT_EQ(ro->write("x", 1).error, os::OS_ACCESS_DENIED);
  EXPECT_EQ(ro->read(buf, 8).bytes, 6);  // short read at the end, no error
  EXPECT_EQ(ro->read(buf, 8).bytes, 0);
  auto wo = open("r.prn", Share::Shared, os::OS_OK, Access::Write);
  EXPECT_EQ(wo->read(buf, 1).error, os::OS_ACCESS_DENIED);
}

TEST_F(MemoryFsTest, ByteRangeLocksBelongToOneOpen) {
  ASSERT_TRUE(fs.put("t.dbf", ""));
  auto a = open("t.dbf", Share::Shared);
  auto b = open("t.dbf", Share::Shared);
  const uint64_t far = 1000000000ull;  // lock positions lie far past the end
  EXPECT_EQ(a->lock(far, 10, true, false), os::OS_OK);
  EXPECT_EQ(a->lock(far + 5, 1, true, false), os::OS_OK);  // its own: no conflict
  EXPECT_EQ(b->lock(far + 9, 1, false, false), os::OS_LOCK_VIOLATION);
  EXPECT_EQ(b->lock(far + 9, 1, false, true), os::OS_LOCK_VIOLATION);  // nothing could release it
  EXPECT_EQ(b->lock(far + 10, 1, true, false), os::OS_OK);
  EXPECT_EQ(a->lock(0, 1, false, false), os::OS_OK);
  EXPECT_EQ(b->lock(0, 1, false, false), os::OS_OK);  // shared locks coexist
  EXPECT_EQ(b->lock(~0ull - 1, 100, true, false), os::OS_OK);  // a range to the very end
  EXPECT_EQ(a->unlock(far, 10), os::OS_OK);
  EXPECT_EQ(a->unlock(far, 10), os::OS_LOCK_VIOLATION);
  EXPECT_EQ(b->lock(far + 9, 1, false, false), os::OS_OK);
  EXPECT_EQ(b->lock(far + 5, 1, false, false), os::OS_LOCK_VIOLATION);  // still held
  a.reset();  // closing gives up every lock of the open
  EXPECT_EQ(b->lock(far, 10, true, false), os::OS_OK);
}

TEST_F(MemoryFsTest, WritesPastTheCapacityFailAsOnAFullDisk) {
  std::unique_ptr<os::File> f;
  ASSERT_EQ(fs.create("big", Share::Exclusive, f), os::OS_OK);
  const std::string block(1000, 'b');
  EXPECT_EQ(f->writeAt(3500, block.data(), 1000).bytes, 596);
  EXPECT_EQ(f->writeAt(3500, block.data(), 1000).error, os::OS_NO_SPACE);
  EXPECT_EQ(f->writeAt(int64_t(4) << 30, "x", 1).error, os::OS_NO_SPACE);
  EXPECT_EQ(f->truncate(int64_t(1) << 40), os::OS_NO_SPACE);
  int64_t size = 0;
  EXPECT_EQ(f->size(size), os::OS_OK);
  EXPECT_EQ(size, 4096);
  // Reading past the end is no error; a seek there is allowed.
  char c;
  EXPECT_EQ(f->readAt(int64_t(1) << 40, &c, 1).bytes, 0);
  int64_t pos = 0;
  EXPECT_EQ(f->seek(int64_t(1) << 40, os::Whence::Begin, pos), os::OS_OK);
  EXPECT_EQ(f->seek(-1, os::Whence::Begin, pos), os::OS_GENERAL);
}

TEST_F(MemoryFsTest, TheFileServiceFindsNamesWithoutRegardToCase) {
  Settings settings;
  Files files(settings, fs);
  ASSERT_TRUE(fs.put("MAPKOD.DBF", "m"));
  EXPECT_TRUE(files.exists("mapkod.dbf"));
  int h = files.open("Mapkod.dbf", FO_READ).handle;
  ASSERT_GE(h, 0);
  EXPECT_EQ(files.size(h).bytes, 1);
  EXPECT_EQ(files.erase("mapkod.dbf").code(), os::OS_SHARING_VIOLATION);
  EXPECT_TRUE(files.close(h));
  std::string temp;
  h = files.createTemp(temp).handle;
  ASSERT_GE(h, 0);
  EXPECT_EQ(files.write(h, "tmp", 3), 3);
  EXPECT_TRUE(files.close(h));
  EXPECT_EQ(fs.get(temp), "tmp");
  EXPECT_TRUE(files.removeTemp(temp));
}

}  // namespace
