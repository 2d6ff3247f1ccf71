// The Windows file system behind os::FileSystem: share modes and the
// sharing violation (32), byte-range locks at the lock schemes' positions,
// positions kept apart from positioned reads and writes, the DOS codes of
// the usual failures, and code page 852 names.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "os/file_system.h"
#include "tests/support/testing.h"

namespace {

using os::Access;
using os::Share;
using os::Whence;

// Each test works on its own TempDir. Files are written through dir and opened through fs by the
// same bare names, so the tests count on the working directory being the one dir writes to. Locals
// of a test body are destroyed before these members, so files still open when a test ends are
// closed before dir goes.
class Win32FileSystemTest : public ::testing::Test {
 protected:
  // Only records a wrong code and goes on; a failed open hands back a null pointer, so a caller
  // that dereferences the result asserts it first.
  std::unique_ptr<os::File> open(const std::string& name, Access access, Share share, int expect = os::OS_OK) {
    std::unique_ptr<os::File> f;
    EXPECT_EQ(fs.open(name, access, share, f), expect) << name;
    return f;
  }

  // Reads by size and readAt instead of seek and read, so the file's position stays put; the
  // position test calls this between its own seeks and relies on that.
  std::string contents(os::File& f) {
    int64_t size = 0;
    EXPECT_EQ(f.size(size), os::OS_OK);
    std::string bytes(size_t(size), '\0');
    EXPECT_EQ(f.readAt(0, bytes.data(), size).bytes, size);
    return bytes;
  }

  TempDir dir;
  os::FileSystem& fs = os::defaultFileSystem();
};

// Windows checks a second open both ways: its access must be allowed by the first open's share
// mode, and its own share mode must allow the access the first already has.
TEST_F(Win32FileSystemTest, ShareModesDecideWhetherASecondOpenIsAllowed) {
  struct Mode {
    Access access;
    Share share;
  };
  // For example, a ReadWrite open after Read with DenyWrite fails on the first's share mode, while
  // Read with DenyWrite after a shared ReadWrite fails on its own, since a writer is already
  // there.
  struct Case {
    const char* what;
    Mode first, second;
    int code;
  } cases[] = {
      {"exclusive excludes a shared reader", {Access::ReadWrite, Share::Exclusive}, {Access::Read, Share::Shared}, 32},
      {"exclusive excludes exclusive", {Access::Read, Share::Exclusive}, {Access::Read, Share::Exclusive}, 32},
      {"a shared open excludes an exclusive one", {Access::Read, Share::Shared}, {Access::ReadWrite, Share::Exclusive}, 32},
      {"readers denying writes coexist", {Access::Read, Share::DenyWrite}, {Access::Read, Share::DenyWrite}, 0},
      {"a writer is refused by readers denying writes", {Access::Read, Share::DenyWrite}, {Access::ReadWrite, Share::Shared}, 32},
      {"a shared reader joins readers denying writes", {Access::Read, Share::DenyWrite}, {Access::Read, Share::Shared}, 0},
      {"deny-write is refused while another writes", {Access::ReadWrite, Share::Shared}, {Access::Read, Share::DenyWrite}, 32},
      {"shared writers coexist", {Access::ReadWrite, Share::Shared}, {Access::ReadWrite, Share::Shared}, 0},
  };
  dir.write("t.dbf", "data");
  // Both opens are locals of the loop body, so they are closed after each case and the next one
  // starts with a free file.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto first = open("t.dbf", c.first.access, c.first.share);
    ASSERT_TRUE(first);
    std::unique_ptr<os::File> second;
    EXPECT_EQ(fs.open("t.dbf", c.second.access, c.second.share, second), c.code);
    EXPECT_EQ(second != nullptr, c.code == 0);
  }
}

// Holding a file only for reading is enough to block both calls, even with Share::Shared: the
// create asks for Exclusive, which the reader's access already contradicts.
TEST_F(Win32FileSystemTest, AHeldFileCannotBeDeletedOrEmptied) {
  dir.write("zdublowa.prn", "report");
  for (Share share : {Share::Exclusive, Share::DenyWrite, Share::Shared}) {
    auto held = open("zdublowa.prn", Access::Read, share);
    EXPECT_EQ(fs.remove("zdublowa.prn"), os::OS_SHARING_VIOLATION);
    std::unique_ptr<os::File> created;
    EXPECT_EQ(fs.create("zdublowa.prn", Share::Exclusive, created), os::OS_SHARING_VIOLATION);
    EXPECT_EQ(contents(*held), "report");  // the refused create left the bytes
  }
  // The last held open went out of scope with the loop, so the same delete now succeeds.
  EXPECT_EQ(fs.remove("zdublowa.prn"), os::OS_OK);
  EXPECT_FALSE(dir.exists("zdublowa.prn"));
}

TEST_F(Win32FileSystemTest, CreateEmptiesAFreeFileAndMakesAMissingOne) {
  dir.write("old.txt", "old bytes");
  for (const char* name : {"old.txt", "new.txt"}) {
    std::unique_ptr<os::File> f;
    ASSERT_EQ(fs.create(name, Share::Exclusive, f), os::OS_OK) << name;
    EXPECT_EQ(contents(*f), "");
    EXPECT_EQ(f->write("x", 1).bytes, 1);
    EXPECT_EQ(f->close(), os::OS_OK);
    // The file is closed before it is read back, because the exclusive open would refuse another
    // reader. A lone "x" shows that none of the nine old bytes remain.
    EXPECT_EQ(dir.read(name), "x");
  }
}

TEST_F(Win32FileSystemTest, FailuresAnswerTheirDosCodes) {
  ASSERT_TRUE(std::filesystem::create_directory("sub"));
  dir.write("file.txt", "x");
  std::unique_ptr<os::File> f;
  os::FileInfo info;
  EXPECT_EQ(fs.open("missing.dbf", Access::Read, Share::Shared, f), os::OS_NOT_FOUND);
  // A missing last component answers 2-style "not found", a missing directory on the way answers
  // "path not found"; the pairs below keep the two apart for each call.
  EXPECT_EQ(fs.open("nodir/missing.dbf", Access::Read, Share::Shared, f), os::OS_PATH_NOT_FOUND);
  EXPECT_EQ(fs.open("sub", Access::Read, Share::Shared, f), os::OS_ACCESS_DENIED);
  EXPECT_EQ(fs.create("nodir/x.txt", Share::Exclusive, f), os::OS_PATH_NOT_FOUND);
  EXPECT_EQ(fs.remove("missing.txt"), os::OS_NOT_FOUND);
  EXPECT_EQ(fs.remove("sub"), os::OS_ACCESS_DENIED);
  EXPECT_EQ(fs.status("missing.txt", info), os::OS_NOT_FOUND);
  EXPECT_EQ(fs.status("nodir/missing.txt", info), os::OS_PATH_NOT_FOUND);
  const int taken = fs.makeDirectory("sub");
  // Either code is accepted for a name already taken by a directory.
  EXPECT_TRUE(taken == os::OS_FILE_EXISTS || taken == os::OS_ACCESS_DENIED) << taken;
  EXPECT_EQ(fs.makeDirectory("nodir/sub"), os::OS_PATH_NOT_FOUND);
  std::vector<os::DirEntry> entries;
  EXPECT_EQ(fs.list("nodir", entries), os::OS_PATH_NOT_FOUND);
  // The same pointer went through all the failed opens and creates above; none of them may leave a
  // file in it.
  EXPECT_EQ(f, nullptr);
}

// ReadFile and WriteFile given an explicit offset still move the pointer of a synchronous Windows
// handle, so keeping the position is work the implementation has to do.
TEST_F(Win32FileSystemTest, PositionedReadsAndWritesLeaveThePositionAlone) {
  std::unique_ptr<os::File> f;
  ASSERT_EQ(fs.create("t.bin", Share::Exclusive, f), os::OS_OK);
  EXPECT_EQ(f->write("hello world", 11).bytes, 11);
  int64_t pos = -1;
  ASSERT_EQ(f->seek(0, Whence::Current, pos), os::OS_OK);
  EXPECT_EQ(pos, 11);

  char buf[16] = {};
  EXPECT_EQ(f->readAt(6, buf, 5).bytes, 5);
  EXPECT_EQ(std::string(buf, 5), "world");
  EXPECT_EQ(f->writeAt(0, "H", 1).bytes, 1);
  ASSERT_EQ(f->seek(0, Whence::Current, pos), os::OS_OK);
  EXPECT_EQ(pos, 11);

  // Reading at the end meets it without an error.
  os::IoResult r = f->read(buf, 4);
  EXPECT_EQ(r.bytes, 0);
  EXPECT_EQ(r.error, os::OS_OK);
  // Only bytes 9 and 10 of the 11 are left, so a request for 8 gives 2; a short count is not an
  // error.
  r = f->readAt(9, buf, 8);
  EXPECT_EQ(r.bytes, 2);
  EXPECT_EQ(r.error, os::OS_OK);

  // Seeking past the end and writing there fills the gap with zero bytes.
  ASSERT_EQ(f->seek(4, Whence::End, pos), os::OS_OK);
  // The end is 11, plus 4 gives 15. The one byte written there makes the file 16 long: 11 of text,
  // 4 zero bytes and the "!".
  EXPECT_EQ(pos, 15);
  EXPECT_EQ(f->write("!", 1).bytes, 1);
  // The length 16 is given explicitly, as the literal would otherwise end at its first zero byte.
  EXPECT_EQ(contents(*f), std::string("Hello world\0\0\0\0!", 16));

  // A seek before the start fails and keeps the position.
  EXPECT_NE(f->seek(-100, Whence::Current, pos), os::OS_OK);
  // The refused seek would have gone to 16 - 100 = -84. The position is asked for again instead of
  // trusting what the failed call left in pos.
  ASSERT_EQ(f->seek(0, Whence::Current, pos), os::OS_OK);
  EXPECT_EQ(pos, 16);

  // Truncation keeps the position too; reading from beyond the new end
  // gives nothing.
  EXPECT_EQ(f->truncate(5), os::OS_OK);
  ASSERT_EQ(f->seek(0, Whence::Current, pos), os::OS_OK);
  EXPECT_EQ(pos, 16);
  EXPECT_EQ(contents(*f), "Hello");
  EXPECT_EQ(f->commit(), os::OS_OK);

  EXPECT_EQ(f->close(), os::OS_OK);
  // A closed File object stays usable as an object: later calls answer an invalid handle code.
  EXPECT_EQ(f->close(), os::OS_INVALID_HANDLE);
  EXPECT_EQ(f->read(buf, 1).error, os::OS_INVALID_HANDLE);
}

// Locks belong to the open, not the process, so two opens in one test can conflict. The third
// argument of lock asks for an exclusive lock (false is shared), the fourth for waiting until it
// is granted.
TEST_F(Win32FileSystemTest, LocksOfTwoOpensConflictAtTheSchemesPositions) {
  dir.write("t.dbf", std::string(100, 'x'));
  auto a = open("t.dbf", Access::ReadWrite, Share::Shared);
  auto b = open("t.dbf", Access::ReadWrite, Share::Shared);
  ASSERT_TRUE(a && b);
  // Record and file locks of the schemes: near 1 GB, past 4 GiB, and the
  // top of the 64-bit range.
  struct Range {
    // 4000000001 + 294967295 and 4294901759 + 65537 both come to 4294967296, so the probe just
    // past those ranges is the first offset that needs the high 32 bits.
    uint64_t offset, length;
  } ranges[] = {
      {1000000005ull, 1},
      {1000000001ull, 1000000000ull},
      {4000000001ull, 294967295ull},
      {4294901759ull, 65537},
      {0x7FFFFFFF00000006ull, 1},
      {0x7FFFFFFF00000002ull, 2147483646ull},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(std::to_string(r.offset) + "+" + std::to_string(r.length));
    ASSERT_EQ(a->lock(r.offset, r.length, true, false), os::OS_OK);
    // The first and last byte must conflict and the neighbours on both sides must not, which
    // catches a range off by one or cut to 32 bits. For 1000000005+1 the free neighbours are
    // 1000000004 and 1000000006.
    EXPECT_EQ(b->lock(r.offset, 1, true, false), os::OS_LOCK_VIOLATION);
    EXPECT_EQ(b->lock(r.offset + r.length - 1, 1, false, false), os::OS_LOCK_VIOLATION);
    EXPECT_EQ(b->lock(r.offset - 1, 1, true, false), os::OS_OK);
    EXPECT_EQ(b->lock(r.offset + r.length, 1, true, false), os::OS_OK);
    // The probes must be released: the second range's lower neighbour is 1000000000, the very byte
    // the shared locks below use.
    EXPECT_EQ(b->unlock(r.offset - 1, 1), os::OS_OK);
    EXPECT_EQ(b->unlock(r.offset + r.length, 1), os::OS_OK);
    ASSERT_EQ(a->unlock(r.offset, r.length), os::OS_OK);
    EXPECT_EQ(b->lock(r.offset, 1, true, false), os::OS_OK);
    EXPECT_EQ(b->unlock(r.offset, 1), os::OS_OK);
  }
  // Shared locks coexist and keep an exclusive one out.
  ASSERT_EQ(a->lock(1000000000ull, 1, false, false), os::OS_OK);
  EXPECT_EQ(b->lock(1000000000ull, 1, false, false), os::OS_OK);
  // b drops its own shared lock first, so the refusal on the next line can come only from the one
  // a holds.
  EXPECT_EQ(b->unlock(1000000000ull, 1), os::OS_OK);
  EXPECT_EQ(b->lock(1000000000ull, 1, true, false), os::OS_LOCK_VIOLATION);
  // A range this open does not hold is not released.
  EXPECT_EQ(b->unlock(1000000000ull, 1), os::OS_LOCK_VIOLATION);
  // The locks of an open end with it.
  EXPECT_EQ(a->close(), os::OS_OK);
  EXPECT_EQ(b->lock(1000000000ull, 1, true, false), os::OS_OK);
}

TEST_F(Win32FileSystemTest, AWaitingLockIsGrantedWhenTheOtherLetsGo) {
  dir.write("t.ntx", "x");
  auto a = open("t.ntx", Access::ReadWrite, Share::Shared);
  auto b = open("t.ntx", Access::ReadWrite, Share::Shared);
  ASSERT_EQ(a->lock(1000000000ull, 1, true, false), os::OS_OK);
  int granted = -1;
  // The waiting lock blocks its caller, so it needs a thread of its own; the main thread has to
  // stay free to release a's lock.
  std::thread waiter([&] { granted = b->lock(1000000000ull, 1, true, true); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(granted, -1);  // still waiting
  ASSERT_EQ(a->unlock(1000000000ull, 1), os::OS_OK);
  // Joining first makes sure the thread has stored its result before it is checked.
  waiter.join();
  EXPECT_EQ(granted, os::OS_OK);
}

TEST_F(Win32FileSystemTest, CodePage852NamesReachTheDiskAsTheirLetters) {
  // "zażółć.txt" as the program writes it: code page 852 bytes.
  const std::string name = "za\xBE\xA2\x88\x86.txt";
  std::unique_ptr<os::File> f;
  ASSERT_EQ(fs.create(name, Share::Exclusive, f), os::OS_OK);
  EXPECT_EQ(f->write("abc", 3).bytes, 3);
  ASSERT_EQ(f->close(), os::OS_OK);
  // Looks the name up in wide characters, past the os layer, so a wrong conversion that merely
  // undoes itself on the way back would still show.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(L"za\u017C\u00F3\u0142\u0107.txt")));

  ASSERT_TRUE(std::filesystem::create_directory("sub"));
  std::vector<os::DirEntry> entries;
  ASSERT_EQ(fs.list(".", entries), os::OS_OK);
  ASSERT_EQ(entries.size(), 2u);
  // The listing's order is not relied on; sorted by name, "sub" comes before "za...".
  std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.name < y.name; });
  EXPECT_EQ(entries[0].name, "sub");
  EXPECT_TRUE(entries[0].isDirectory);
  EXPECT_EQ(entries[1].name, name);
  EXPECT_EQ(entries[1].size, 3);
  EXPECT_FALSE(entries[1].isDirectory);

  std::vector<std::string> names;
  ASSERT_EQ(fs.listNames("", names), os::OS_OK);
  EXPECT_EQ(names.size(), 2u);
  os::FileInfo info;
  ASSERT_EQ(fs.status(name, info), os::OS_OK);
  EXPECT_EQ(info.size, 3);
  EXPECT_EQ(fs.rename(name, "plain.txt"), os::OS_OK);
  EXPECT_EQ(dir.read("plain.txt"), "abc");
}

// A plain MoveFile refuses an existing target; here the target is replaced, which rewriting a file
// by renaming a new one over it depends on.
TEST_F(Win32FileSystemTest, RenameReplacesTheTarget) {
  dir.write("a.txt", "new");
  dir.write("b.txt", "old");
  EXPECT_EQ(fs.rename("a.txt", "b.txt"), os::OS_OK);
  EXPECT_EQ(dir.read("b.txt"), "new");
  EXPECT_FALSE(dir.exists("a.txt"));
}

TEST_F(Win32FileSystemTest, TemporaryFilesAreNewExclusiveAndNamedWithSlashes) {
  std::string path;
  std::unique_ptr<os::File> f;
  ASSERT_EQ(fs.createTemp(path, f), os::OS_OK);
  EXPECT_EQ(path.find('\\'), std::string::npos) << path;
  EXPECT_EQ(contents(*f), "");
  std::unique_ptr<os::File> other;
  // The temporary file comes back already open, and even a shared reader is kept out until it is
  // closed.
  EXPECT_EQ(fs.open(path, Access::Read, Share::Shared, other), os::OS_SHARING_VIOLATION);
  EXPECT_EQ(f->write("spool", 5).bytes, 5);
  ASSERT_EQ(f->close(), os::OS_OK);
  // Closing does not delete the file; removing it is left to the caller.
  EXPECT_EQ(readFile(path), "spool");
  EXPECT_EQ(fs.remove(path), os::OS_OK);

  std::string second;
  ASSERT_EQ(fs.createTemp(second, f), os::OS_OK);
  // The first file is already gone, so its name is free again, yet the second must still be
  // different.
  EXPECT_NE(second, path);
  // Closed before the delete, which an open file would refuse.
  f->close();
  fs.remove(second);
}

}  // namespace
