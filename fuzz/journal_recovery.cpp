// The journal reader and the recovery of an interrupted pass, on the states
// a real pass leaves, damaged the ways a disk, a user or another program
// damages them.
//
// Once per process a real pass runs over two generated tables, as.dbf and
// dow.dbf (small batches, so it writes many), on a memory file system that
// keeps a picture of the three files after every write, sync, rename and
// delete: the states a kill between two calls leaves. The input chooses:
//   byte 0   the pass (bit 0: one of two table pairs and batch sizes) and
//            whether the next call was cut short (bit 1): then each 4 KiB
//            page of each file holds the picture before or after that
//            call, as a bit of the next bytes says (a kill inside a write,
//            a power cut keeping some pages of it; a page past the file's
//            old end "before" is zeros: its length kept, not its bytes);
//   u16      which picture;
//   then mutations, four bytes each and their operands, until the input
//   ends: flip a bit of the journal, set a byte, cut it, append bytes, copy
//   a stretch of it over another (frames spliced), change a byte of a frame
//   and fix its checksum (damage the checksums cannot see), write bytes into
//   a record of a table, delete a table, put a directory in the journal's
//   place.
// Recovery then runs as the program runs it. What must hold:
//   - every table is either byte for byte what it was before recovery, or
//     exactly what it was before the pass; after a recovery that says it is
//     done, every table the journal holds changes of is the latter;
//   - no other file changes, no file appears, and the journal goes only
//     when it was a journal of ours (its header whole and checksummed), and
//     stays byte for byte otherwise.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/support/fixtures.h"
#include "fuzz/support/fuzz_runtime.h"
#include "runtime/set.h"
#include "storage/areas.h"
#include "storage/commands.h"
#include "storage/dbf_area.h"
#include "storage/journal_format.h"
#include "storage/journal_recovery.h"
#include "storage/rollback_journal.h"

namespace {

const char* const kJournal = "mapkod.jrn";
const char* const kFiles[] = {"as.dbf", "dow.dbf", "mapkod.jrn"};
constexpr size_t kPage = 4096;

[[noreturn]] void broken(const char* what) {
  std::fprintf(stderr, "journal_recovery: %s\n", what);
  std::abort();
}

// The three files at one moment; nullopt for a file that is not there.
using Picture = std::vector<std::optional<std::string>>;

// A memory file system that takes a picture of the pass's files after
// every call that can change them.
class PicturedFileSystem final : public os::FileSystem {
 public:
  os::MemoryFileSystem fs;
  std::vector<Picture> pictures;

  void take() {
    Picture p;
    for (const char* f : kFiles) p.push_back(fs.exists(f) ? std::optional<std::string>(fs.get(f)) : std::nullopt);
    if (pictures.empty() || pictures.back() != p) pictures.push_back(std::move(p));
  }

  int open(const std::string& path, os::Access access, os::Share share, std::unique_ptr<os::File>& file) override {
    return wrap(fs.open(path, access, share, file), file);
  }
  int create(const std::string& path, os::Share share, std::unique_ptr<os::File>& file) override {
    return wrap(fs.create(path, share, file), file);
  }
  int createNew(const std::string& path, os::Share share, std::unique_ptr<os::File>& file) override {
    return wrap(fs.createNew(path, share, file), file);
  }
  int syncDirectory(const std::string& dir) override { return fs.syncDirectory(dir); }
  int createTemp(std::string& path, std::unique_ptr<os::File>& file) override { return fs.createTemp(path, file); }
  int remove(const std::string& path) override { return after(fs.remove(path)); }
  int rename(const std::string& from, const std::string& to) override { return after(fs.rename(from, to)); }
  int status(const std::string& path, os::FileInfo& info) override { return fs.status(path, info); }
  int list(const std::string& dir, std::vector<os::DirEntry>& entries) override { return fs.list(dir, entries); }
  int listNames(const std::string& dir, std::vector<std::string>& names) override {
    return fs.listNames(dir, names);
  }
  int makeDirectory(const std::string& path) override { return fs.makeDirectory(path); }

 private:
  class File final : public os::File {
   public:
    File(PicturedFileSystem& owner, std::unique_ptr<os::File> f) : owner_(owner), f_(std::move(f)) {}
    os::IoResult read(void* buf, int64_t n) override { return f_->read(buf, n); }
    os::IoResult readAt(int64_t pos, void* buf, int64_t n) override { return f_->readAt(pos, buf, n); }
    os::IoResult write(const void* buf, int64_t n) override { return after(f_->write(buf, n)); }
    os::IoResult writeAt(int64_t pos, const void* buf, int64_t n) override { return after(f_->writeAt(pos, buf, n)); }
    int seek(int64_t offset, os::Whence from, int64_t& pos) override { return f_->seek(offset, from, pos); }
    int size(int64_t& size) override { return f_->size(size); }
    int truncate(int64_t length) override { return after(f_->truncate(length)); }
    int commit() override { return f_->commit(); }
    int lock(uint64_t offset, uint64_t length, bool exclusive, bool wait) override {
      return f_->lock(offset, length, exclusive, wait);
    }
    int unlock(uint64_t offset, uint64_t length) override { return f_->unlock(offset, length); }
    int close() override { return f_->close(); }

   private:
    template <class R>
    R after(R r) {
      owner_.take();
      return r;
    }
    PicturedFileSystem& owner_;
    std::unique_ptr<os::File> f_;
  };

  int wrap(int code, std::unique_ptr<os::File>& file) {
    if (code == os::OS_OK) file = std::make_unique<File>(*this, std::move(file));
    return after(code);
  }
  int after(int code) {
    take();
    return code;
  }
};

struct Pass {
  Picture before;  // the tables before the pass, no journal
  std::vector<Picture> pictures;
};

// A target table: MAG C(1), INDEKS C(8), NAZWA C(n); `records` rows.
void makeTarget(CoreRuntime& rt, const char* name, int records, int nameWidth, int seed) {
  std::unique_ptr<WorkArea> t = workAreas(rt).drivers().make(rt, "DBFNTX");
  for (const FieldInfo& f : {fieldInfo("MAG", 'C', 1), fieldInfo("INDEKS", 'C', 8),
                             fieldInfo("NAZWA", 'C', uint32_t(nameWidth))})
    t->addField(f);
  OpenInfo info;
  info.file = name;
  if (!t->create(info) || !t->close()) broken("cannot make a table");
  if (!DBUSEAREA(rt, false, "DBFNTX", name)) broken("cannot open a table");
  for (int i = 1; i <= records; ++i) {
    DBAPPEND(rt);
    fieldPut(rt, "FIELD", "MAG", Value(std::string(1, char('1' + i % 3))));
    fieldPut(rt, "FIELD", "INDEKS", Value("A" + std::to_string(1000 + (i * seed) % 997)));
    fieldPut(rt, "FIELD", "NAZWA", Value("towar " + std::to_string(i)));
  }
  DBCLOSEAREA(rt);
}

// Renumbers one table under the journal: most rows once, some twice (in
// one batch and across batches), a few not at all.
void renumber(CoreRuntime& rt, RollbackJournal& journal, const char* name, size_t batch) {
  if (!DBUSEAREA(rt, false, "DBFNTX", name, "aaa")) broken("cannot open a table for the pass");
  auto* table = dynamic_cast<DbfArea*>(workAreas(rt).cur());
  if (!table || !journal.attach(*table)) broken("cannot attach a table");
  if (!table->setBlockLimits(4 * batch, batch)) broken("cannot set the blocks");
  const int count = int(RECCOUNT(rt));
  auto put = [&](int r, const std::string& code) {
    DBGOTO(rt, Value(r));
    fieldPut(rt, "FIELD", "INDEKS", Value(code));
  };
  for (int r = 1; r <= count; ++r) {
    if (r % 5 == 0) continue;
    put(r, "N" + std::to_string(2000 + r));
    if (r % 7 == 1 && r > 1) put(r - 1, "T" + std::to_string(3000 + r));
  }
  put(1, "AGAIN");
  DBCLOSEAREA(rt);
}

Pass runPass(int variant) {
  PicturedFileSystem pictured;
  auto terminal = std::make_unique<HeadlessTerminal>();
  Runtime rt(std::move(terminal), pictured);
  auto errors = std::make_unique<FuzzErrors>();
  FuzzErrors* seen = errors.get();
  rt.errorHandler = std::move(errors);
  installStorage(rt);
  SET(rt, SET_FILECASE, "LOWER");
  SET(rt, SET_DIRCASE, "LOWER");
  makeTarget(rt, "as", variant ? 70 : 40, variant ? 40 : 90, 31);
  makeTarget(rt, "dow", variant ? 240 : 130, variant ? 20 : 30, 17);
  pictured.pictures.clear();
  pictured.take();
  Pass pass;
  pass.before = pictured.pictures.back();
  {
    int code = 0;
    std::shared_ptr<RollbackJournal> journal = RollbackJournal::create(rt, kJournal, code);
    if (!journal) broken("cannot create the journal");
    renumber(rt, *journal, "as", variant ? 1500 : 600);
    renumber(rt, *journal, "dow", variant ? 1500 : 600);
    if (!journal->finish() || !journal->removed()) broken("the pass did not commit");
  }
  if (seen->reports) broken("the pass reported an error");
  pass.pictures = pictured.pictures;
  return pass;
}

const Pass& pass(int variant) {
  static const Pass passes[2] = {runPass(0), runPass(1)};
  return passes[variant & 1];
}

// The frames of a journal, as offsets of whole checksummed frames.
std::vector<size_t> frames(const std::string& j) {
  std::vector<size_t> at;
  if (j.size() < journal::kHeaderSize) return at;
  const auto* b = reinterpret_cast<const uint8_t*>(j.data());
  const uint64_t nonce = le::get64(b + 16);
  size_t pos = journal::kHeaderSize;
  while (pos + journal::kFrameHead + journal::kFrameTail <= j.size()) {
    const size_t length = le::get32(b + pos);
    if (le::get64(b + pos + 8) != nonce || length > j.size() - pos - journal::kFrameHead - journal::kFrameTail)
      break;
    at.push_back(pos);
    pos += journal::kFrameHead + length + journal::kFrameTail;
  }
  return at;
}

void refreshChecksum(std::string& j, size_t frame) {
  auto* b = reinterpret_cast<uint8_t*>(j.data()) + frame;
  const size_t length = le::get32(b);
  le::put64(b + journal::kFrameHead + length, journal::checksum(b, journal::kFrameHead + length));
}

// Applies one mutation; false when the input has ended.
bool mutate(InputBytes& in, std::optional<std::string>& journalFile, std::optional<std::string>* tables,
            bool& journalIsDirectory) {
  if (in.left() < 4) return false;
  const uint8_t op = in.byte();
  const uint8_t which = in.byte();
  const uint16_t at = in.u16();
  // Without a journal, bytes appended make one; other changes of the
  // journal have nothing to change.
  const int kind = op % 10;
  if (kind <= 6 && !journalFile) {
    if (kind != 3) return true;
    journalFile.emplace();
  }
  std::string none;
  std::string& j = journalFile ? *journalFile : none;
  switch (kind) {
    case 0:
      if (!j.empty()) j[at % j.size()] = char(j[at % j.size()] ^ (1 << (which % 8)));
      break;
    case 1:
      if (!j.empty()) j[at % j.size()] = char(which);
      break;
    case 2:
      j.resize(j.empty() ? 0 : at % (j.size() + 1));
      break;
    case 3:
      j += std::string(in.take(which % 32));
      break;
    case 4: {  // a stretch of the journal copied over another
      const uint16_t to = in.u16();
      if (j.empty()) break;
      const size_t from = at % j.size(), dest = to % j.size();
      const size_t n = std::min<size_t>({size_t(which) * 8 + 1, j.size() - from, j.size() - dest});
      j.replace(dest, n, j.substr(from, n));
      break;
    }
    case 5:
    case 6: {  // a byte of a frame's payload changed, its checksum made to hold
      const std::vector<size_t> f = frames(j);
      if (f.empty()) break;
      const size_t frame = f[which % f.size()];
      const size_t length = le::get32(reinterpret_cast<const uint8_t*>(j.data()) + frame);
      if (length == 0) break;
      j[frame + journal::kFrameHead + at % length] = char(in.byte());
      refreshChecksum(j, frame);
      break;
    }
    case 7: {  // another program writes into a record
      std::optional<std::string>& t = tables[which & 1];
      const std::string_view bytes = in.take(1 + which / 32);
      if (!t || t->size() < 32) break;
      const size_t pos = at % t->size();
      t->replace(pos, std::min(bytes.size(), t->size() - pos), bytes.substr(0, t->size() - pos));
      break;
    }
    case 8:
      tables[which & 1].reset();
      break;
    case 9:
      journalIsDirectory = (which & 7) == 0;
      break;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InputBytes in(data, size);
  const uint8_t how = in.byte();
  const Pass& p = pass(how & 1);
  const size_t k = in.u16() % p.pictures.size();
  Picture files = p.pictures[k];
  if ((how & 2) && k + 1 < p.pictures.size()) {
    // Cut short: each page of each file from before or after the next call.
    const Picture& next = p.pictures[k + 1];
    for (size_t f = 0; f < files.size(); ++f) {
      if (!files[f] || !next[f] || *files[f] == *next[f]) continue;
      std::string mixed = *next[f];
      const std::string& old = *files[f];
      for (size_t page = 0; page * kPage < mixed.size(); ++page) {
        if (!(in.byte() & 1)) continue;
        // The page as it was; past the old end, zeros (a power cut that
        // kept a file's new length but not its new bytes).
        const size_t at = page * kPage, n = std::min(kPage, mixed.size() - at);
        std::string was = at < old.size() ? old.substr(at, n) : std::string();
        was.resize(n, '\0');
        mixed.replace(at, n, was);
      }
      files[f] = mixed;
    }
  }
  std::optional<std::string> tables[2] = {files[0], files[1]};
  std::optional<std::string> journalFile = files[2];
  bool journalIsDirectory = false;
  while (mutate(in, journalFile, tables, journalIsDirectory)) {
  }

  FuzzRuntime f;
  Runtime& rt = f.rt;
  SET(rt, SET_FILECASE, "LOWER");
  SET(rt, SET_DIRCASE, "LOWER");
  SET(rt, SET_TRIMFILENAME, true);
  const std::string bystander = "mapping table, not the journal's";
  f.fs.put("mapkod.dbf", bystander);
  f.fs.makeDirectory("elsewhere");
  f.fs.put("elsewhere/victim.txt", bystander);
  for (int t = 0; t < 2; ++t)
    if (tables[t]) f.fs.put(kFiles[t], *tables[t]);
  if (journalIsDirectory)
    f.fs.makeDirectory(kJournal);
  else if (journalFile)
    f.fs.put(kJournal, *journalFile);

  JournalRecovery rec(rt, kJournal, {"as.dbf", "dow.dbf"});
  JournalRecovery::State state = rec.inspect();
  if (state == JournalRecovery::State::Ready) state = rec.apply();

  for (int t = 0; t < 2; ++t) {
    const bool there = f.fs.exists(kFiles[t]);
    if (there != bool(tables[t])) broken("a table appeared or went");
    if (!there) continue;
    const std::string now = f.fs.get(kFiles[t]);
    if (now != *tables[t] && now != *p.before[t]) broken("a table is neither as it was nor as before the pass");
  }
  if (state == JournalRecovery::State::Done) {
    for (const std::string& name : rec.tableNames()) {
      // Named as the file-name settings make it ("AS.DBF" is as.dbf).
      const std::string file = rt.files.convert(name);
      const int t = file == kFiles[0] ? 0 : file == kFiles[1] ? 1 : -1;
      if (t < 0) broken("recovery undid a table the job does not change");
      if (f.fs.get(kFiles[t]) != *p.before[t]) broken("recovery said done, a table is not as before the pass");
    }
  }
  if (f.fs.get("mapkod.dbf") != bystander || f.fs.get("elsewhere/victim.txt") != bystander)
    broken("recovery changed a file that is not a table of the job");
  std::vector<std::string> names;
  f.fs.listNames(".", names);
  const size_t expected = 2 + size_t(bool(tables[0])) + size_t(bool(tables[1]));
  const bool journalThere = f.fs.exists(kJournal);
  if (names.size() != expected + (journalThere || journalIsDirectory ? 1 : 0)) broken("a file appeared");
  if (journalIsDirectory) return 0;
  if (journalFile && !journalThere) {
    const bool ours = journalFile->size() >= journal::kHeaderSize &&
                      journal::headerIsOurs(reinterpret_cast<const uint8_t*>(journalFile->data()));
    if (!ours) broken("a file that is no journal of ours was deleted");
    if (state != JournalRecovery::State::Nothing && state != JournalRecovery::State::Done)
      broken("the journal went although recovery did not end");
  }
  if (journalThere && f.fs.get(kJournal) != *journalFile) broken("the journal was changed");
  return 0;
}
