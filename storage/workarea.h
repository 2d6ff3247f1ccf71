// The work-area object: one open table in one numbered slot.
//
// WorkArea carries the generic part every driver shares (field list, the
// positioning flags, alias, area number) and the generic operations; every
// other operation answers "Operation not supported" (30) here. Drivers derive
// from it in the chain DBF -> DBFDBT -> DBFNTX, each overriding only what it
// does itself, so a derived driver inherits everything it leaves alone.
//
// Operations return true on success, false on failure; a failure has already
// been reported through the runtime's error service.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/source_location.h"
#include "core/value.h"

class CoreRuntime;

// Field of a table. `type` is normalised to one of C N D L M I B; `raw` keeps
// the letter found in the file (F, 2, 4, 8 ...).
struct FieldInfo {
  std::string name;  // upper case, at most 10 characters
  char type = 'C';
  char raw = 'C';
  uint32_t length = 0;
  uint32_t decimals = 0;
  uint32_t offset = 0;  // in the record, after the deletion byte
};

// What DBUSEAREA and the copy hand to `open` and `create`.
struct OpenInfo {
  int area = 0;
  std::string file;
  std::string alias;
  bool shared = false;
  bool readOnly = false;
  std::string codePage;
};

// What the index-creation command hands to `orderCreate`.
struct OrderCreateInfo {
  std::string bag;      // index file name, "" for the table's own name
  std::string tag;      // "" when none
  std::string keyText;
  std::function<Value()> keyExpr;  // empty: compiled from keyText
  bool unique = false;
};

// Error-report subcodes of the drivers (the generic code follows from them).
enum DbSubCode : int {
  EDB_OPEN = 1001,
  EDB_CREATE = 1004,
  EDB_READ = 1010,
  EDB_WRITE = 1011,
  EDB_CORRUPT = 1012,
  EDB_DATATYPE = 1020,
  EDB_DATAWIDTH = 1021,
  EDB_UNLOCKED = 1022,
  EDB_APPENDLOCK = 1024,
  EDB_READONLY = 1025,
  EDB_LOCK = 1038,
  EDB_UNSUPPORTED = 1000,
};

// One byte-range lock or unlock of a shared table (positions: the table's
// lock scheme).
enum class LockAction { LockFile = 1, UnlockFile, LockRecord, UnlockRecord, LockHeader, UnlockHeader };

// How a lock command locks: the record, releasing the table's other record
// locks (RLOCK); the record, keeping them (DBRLOCK); the whole file (FLOCK).
enum class LockMethod { Record = 1, RecordKeep, File };

class WorkArea {
 public:
  explicit WorkArea(CoreRuntime& rt) : rt_(rt) {}
  virtual ~WorkArea() = default;
  WorkArea(const WorkArea&) = delete;
  WorkArea& operator=(const WorkArea&) = delete;

  CoreRuntime& runtime() const { return rt_; }

  // --- generic state -------------------------------------------------------
  int areaNumber() const { return area_; }
  void setAreaNumber(int n) { area_ = n; }
  const std::string& alias() const { return alias_; }
  void setAlias(std::string a) { alias_ = std::move(a); }

  size_t fieldCount() const { return fields_.size(); }
  const FieldInfo& field(size_t i) const { return fields_[i - 1]; }  // 1-based
  const std::vector<FieldInfo>& fields() const { return fields_; }
  // 1-based position of a field, 0 when none; names compare without case.
  int fieldPos(std::string_view name) const;

  // Flags kept by the movement operations.
  bool bof() const { return bof_; }
  bool eof() const { return eof_; }
  bool found() const { return found_; }

  // --- operations, in the order of the driver slots ------------------------
  virtual bool goBottom() { return unsupported("goBottom"); }
  virtual bool goTo(uint32_t) { return unsupported("goTo"); }
  virtual bool goToId(const Value&) { return unsupported("goToId"); }
  virtual bool goTop() { return unsupported("goTop"); }
  virtual bool seek(bool /*soft*/, const Value& /*key*/, bool /*last*/) { return unsupported("seek"); }
  // Generic filtered skip: |n| single raw steps, each followed by the filter
  // step in the same direction.
  virtual bool skip(long n);
  // Generic filter step: passes over deleted records while the deleted filter
  // (setting 11) is on.
  virtual bool skipFilter(int direction);
  virtual bool skipRaw(long) { return unsupported("skipRaw"); }
  // Adds a field to the structure of a table about to be created.
  virtual bool addField(const FieldInfo& f);
  virtual bool append(bool /*releaseLocks*/) { return unsupported("append"); }
  virtual bool createFields(const std::vector<FieldInfo>& list);
  virtual bool deleteRecord() { return unsupported("deleteRecord"); }
  virtual bool deleted(bool&) { return unsupported("deleted"); }
  virtual bool flush() { return unsupported("flush"); }
  virtual bool getValue(int, Value&) { return unsupported("getValue"); }
  virtual bool getValueLength(int, uint32_t&) { return unsupported("getValueLength"); }
  virtual bool goCold() { return unsupported("goCold"); }
  virtual bool goHot() { return unsupported("goHot"); }
  virtual bool putValue(int, const Value&) { return unsupported("putValue"); }
  virtual bool recall() { return unsupported("recall"); }
  virtual bool recordCount(uint32_t&) { return unsupported("recordCount"); }
  virtual bool recordNumber(uint32_t&) { return unsupported("recordNumber"); }
  // Generic close: nothing of its own (the registry unbinds the alias).
  virtual bool close() { return true; }
  virtual bool create(const OpenInfo&) { return unsupported("create"); }
  virtual bool open(const OpenInfo&) { return unsupported("open"); }
  // The driver name; the generic set answers an empty one.
  virtual std::string_view sysName() const { return {}; }
  // Default extensions (the `info` codes the engine uses).
  virtual std::string_view tableExt() const { return ".dbf"; }
  virtual std::string_view orderExt() const { return {}; }
  virtual std::string_view memoExt() const { return {}; }

  virtual bool orderListAdd(std::string_view) { return unsupported("orderListAdd"); }
  virtual bool orderListClear() { return unsupported("orderListClear"); }
  // Answers the controlling order's name in `oldName` and focuses the named
  // (or numbered) order; nil focuses nothing new.
  virtual bool orderListFocus(const Value&, std::string& /*oldName*/) { return unsupported("orderListFocus"); }
  virtual bool orderCreate(const OrderCreateInfo&) { return unsupported("orderCreate"); }
  // Number of open orders (order information code 9).
  virtual int orderCount() const { return 0; }

  // One byte-range lock or unlock of a shared table.
  virtual bool rawLock(LockAction, uint32_t /*record*/) { return unsupported("rawLock"); }
  // A record lock (releasing the others or keeping them) or the file lock;
  // record 0 is the current one. `held` answers whether the lock is held
  // now (a refused lock is an answer, not a failure).
  virtual bool lock(LockMethod, uint32_t /*record*/, bool& held) { held = false; return unsupported("lock"); }
  // Releases one record lock, or with 0 every lock of the table.
  virtual bool unlock(uint32_t) { return unsupported("unlock"); }
  virtual bool drop(std::string_view) { return unsupported("drop"); }
  virtual bool exists(std::string_view, bool&) { return unsupported("exists"); }

  // --- error reports ---------------------------------------------------------
  // Hands a report with this driver's name as subsystem to the error service.
  // While the area is being torn down quietly (destruction), nothing is
  // raised and Default is answered.
  // From now on failures are not reported (the registry is being torn down
  // and nobody is left to answer).
  void setQuiet() { quiet_ = true; }
  // A corruption report records the caller's source place for error.log.
  ErrorAction report(int gencode, int subcode, std::string filename = {}, int oscode = 0,
                     bool canRetry = false, bool canDefault = false, std::string operation = {},
                     SourceLocation where = SourceLocation::current());

 protected:
  bool unsupported(const char* operation);

  CoreRuntime& rt_;
  int area_ = 0;
  std::string alias_;
  std::vector<FieldInfo> fields_;
  bool bof_ = false, eof_ = false, found_ = false, top_ = false, bottom_ = false;
  bool quiet_ = false;  // set while closing from a destructor
};

// The registry a table stands in, as far as the table itself needs it: an
// index computes its keys with its table's area current. WorkAreas
// (storage/areas.h) is the one; the drivers see only this, since the
// registry makes them.
class AreaSelection {
 public:
  virtual int current() const = 0;
  // Makes `n` the current area, used or not.
  virtual void select(int n) = 0;
  // The table in area n, or nullptr when the area is free.
  virtual WorkArea* at(int n) const = 0;

 protected:
  ~AreaSelection() = default;
};
