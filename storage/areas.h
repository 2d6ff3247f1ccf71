// The work-area registry: numbered slots 1..65535, each holding at most one
// open table, the current area, the aliases bound to open tables, the driver
// registry and the default driver. It is the runtime's WorkAreaService
// (rt.areas), installed by installStorage().
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/core_runtime.h"
#include "storage/dbf_blocks.h"
#include "storage/drivers.h"
#include "storage/workarea.h"

class WorkAreas final : public WorkAreaService, public AreaSelection {
 public:
  static constexpr int kMaxArea = 65535;

  explicit WorkAreas(CoreRuntime& rt);
  ~WorkAreas() override;

  // WorkAreaService
  bool readField(CoreRuntime& rt, std::string_view name, Value& out) override;
  void closeAll(CoreRuntime& rt) override;
  std::string describe() const override;

  DriverRegistry& drivers() { return drivers_; }
  std::string defaultDriver = "DBFNTX";

  // AreaSelection
  int current() const override { return current_; }
  // Makes `n` (1..65535) the current area, used or not.
  void select(int n) override { current_ = n; }
  // The table in area n, or nullptr when the area is free.
  WorkArea* at(int n) const override;
  WorkArea* cur() const { return at(current_); }
  int lowestFree() const;
  // Used area numbers in increasing order.
  std::vector<int> used() const;

  // From a string to an area number: leading digits (when `digits`), one
  // letter A-K (1-11) or M (0), else a bound alias; -1 when it names none.
  int areaOf(std::string_view s, bool digits = true) const;
  // Alias syntax: after leading blanks a letter or "_", then letters, digits
  // and "_" up to the end or a blank.
  static bool aliasValid(std::string_view alias);
  // In use: one of the letters A-K and M, or bound to an open table.
  bool aliasInUse(std::string_view alias) const;
  // Upper case, trailing blanks removed, at most 32 characters.
  static std::string normalizeAlias(std::string_view alias);

  // Puts an open table into area n (free) under its alias.
  void place(int n, std::unique_ptr<WorkArea> table);
  // Closes the table in area n (if any) and frees the area; false when the
  // close reported a failure.
  bool release(int n);
  // Frees area n without closing (the object is destroyed quietly).
  std::unique_ptr<WorkArea> take(int n);

  // The memory a table opened for sole use may hold in record blocks, and
  // the changed bytes it gathers before it writes them (storage/
  // dbf_blocks.h); for tables placed in an area from now on. Benchmarks
  // and tests of interrupted passes set them; the program keeps the
  // defaults.
  struct BlockLimits {
    size_t budget = RecordBlocks::kDefaultBudget;
    size_t batch = RecordBlocks::kDefaultBatch;
  };
  BlockLimits blockLimits;
  // Ways round the general table operations that the replacement pass takes
  // where they give the same result: answers of its seeks made while the
  // mapping's index is built (DbfNtxArea::requestSeekAnswers), and its rows
  // read and stored as field bytes instead of values. The program keeps
  // both; the tests that must reach every way switch them off.
  struct Shortcuts {
    bool seekAnswers = true;
    bool fieldBytes = true;
  };
  Shortcuts shortcuts;

 private:
  DriverRegistry drivers_;
  std::vector<std::unique_ptr<WorkArea>> slots_;  // index = area number
  int current_ = 1;
};

// The registry of a runtime; installs one when the runtime has none.
WorkAreas& workAreas(CoreRuntime& rt);
