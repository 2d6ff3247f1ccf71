#include "storage/areas.h"

#include <exception>
#include <memory>
#include <typeinfo>

#include "core/text.h"
#include "storage/dbf_area.h"

namespace {
// The registry grows in steps of this many area numbers.
constexpr size_t kGrowth = 256;

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

WorkAreas::WorkAreas(CoreRuntime&) { drivers_.registerStandard(); }

WorkAreas::~WorkAreas() {
  // Tables still open are closed quietly, each while still in its area (an
  // index key may need its area current): pending changes are written, and
  // nobody is left to answer an error report.
  for (auto& slot : slots_) {
    if (!slot) continue;
    slot->setQuiet();
    WithheldReports withheld(slot->runtime());
    try {
      slot->close();
    } catch (...) {
    }
    slot.reset();
  }
}

WorkArea* WorkAreas::at(int n) const {
  if (n < 1 || size_t(n) >= slots_.size()) return nullptr;
  return slots_[size_t(n)].get();
}

int WorkAreas::lowestFree() const {
  for (size_t n = 1; n < slots_.size(); ++n)
    if (!slots_[n]) return int(n);
  int n = slots_.empty() ? 1 : int(slots_.size());
  return n <= kMaxArea ? n : 0;
}

std::vector<int> WorkAreas::used() const {
  std::vector<int> out;
  for (size_t n = 1; n < slots_.size(); ++n)
    if (slots_[n]) out.push_back(int(n));
  return out;
}

std::string WorkAreas::normalizeAlias(std::string_view alias) {
  std::string s = UPPER(TRIM(alias));
  if (s.size() > 32) s.resize(32);
  return TRIM(s);
}

bool WorkAreas::aliasValid(std::string_view a) {
  size_t i = 0;
  while (i < a.size() && a[i] == ' ') ++i;
  if (i >= a.size() || !(isLetter(a[i]) || a[i] == '_')) return false;
  for (++i; i < a.size() && a[i] != ' '; ++i)
    if (!(isLetter(a[i]) || isDigit(a[i]) || a[i] == '_')) return false;
  return true;
}

int WorkAreas::areaOf(std::string_view s, bool digits) const {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  s.remove_prefix(i);
  if (s.empty()) return -1;
  if (digits && isDigit(s[0])) {
    long n = 0;
    for (size_t k = 0; k < s.size() && isDigit(s[k]); ++k) {
      n = n * 10 + (s[k] - '0');
      if (n > kMaxArea) return kMaxArea + 1;  // out of range, whatever its size
    }
    return int(n);
  }
  if (isLetter(s[0]) && (s.size() == 1 || s[1] == ' ')) {
    char c = char(s[0] & ~0x20);
    if (c >= 'A' && c <= 'K') return c - 'A' + 1;
    if (c == 'M') return 0;
  }
  std::string want = normalizeAlias(s);
  for (size_t n = 1; n < slots_.size(); ++n)
    if (slots_[n] && slots_[n]->alias() == want) return int(n);
  return -1;
}

bool WorkAreas::aliasInUse(std::string_view alias) const {
  std::string a = normalizeAlias(alias);
  size_t i = 0;
  while (i < a.size() && a[i] == ' ') ++i;
  std::string_view s = std::string_view(a).substr(i);
  if (s.size() == 1 && ((s[0] >= 'A' && s[0] <= 'K') || s[0] == 'M')) return true;
  for (size_t n = 1; n < slots_.size(); ++n)
    if (slots_[n] && slots_[n]->alias() == a) return true;
  return false;
}

void WorkAreas::place(int n, std::unique_ptr<WorkArea> table) {
  if (n < 1 || n > kMaxArea) return;
  if (size_t(n) >= slots_.size()) slots_.resize((size_t(n) / kGrowth + 1) * kGrowth);
  table->setAreaNumber(n);
  if (blockLimits.budget != RecordBlocks::kDefaultBudget || blockLimits.batch != RecordBlocks::kDefaultBatch) {
    if (auto* d = dynamic_cast<DbfArea*>(table.get())) d->setBlockLimits(blockLimits.budget, blockLimits.batch);
  }
  slots_[size_t(n)] = std::move(table);
}

std::unique_ptr<WorkArea> WorkAreas::take(int n) {
  if (!at(n)) return nullptr;
  return std::move(slots_[size_t(n)]);
}

bool WorkAreas::release(int n) {
  WorkArea* t = at(n);
  if (!t) return true;
  bool ok = t->close();
  slots_[size_t(n)].reset();
  return ok;
}

bool WorkAreas::readField(CoreRuntime&, std::string_view name, Value& out) {
  WorkArea* t = cur();
  if (!t) return false;
  int i = t->fieldPos(name);
  if (i == 0) return false;
  t->getValue(i, out);
  return true;
}

void WorkAreas::closeAll(CoreRuntime& rt) {
  // A report answered with Quit while one table closes ends the program, but
  // the other tables are closed all the same, their reports withheld (logged
  // in error.log); the end goes on once every table is closed.
  std::exception_ptr end;
  std::unique_ptr<WithheldReports> withheld;
  for (size_t n = 1; n < slots_.size(); ++n) {
    if (!slots_[n]) continue;
    try {
      release(int(n));
    } catch (...) {
      if (!end) end = std::current_exception();
      if (!withheld) withheld = std::make_unique<WithheldReports>(rt);
      slots_[n].reset();  // its destructor finishes the close, withheld too
    }
  }
  current_ = 1;
  withheld.reset();
  if (end) std::rethrow_exception(end);
}

std::string WorkAreas::describe() const {
  std::string s;
  for (size_t n = 1; n < slots_.size(); ++n) {
    WorkArea* t = slots_[n].get();
    if (!t) continue;
    s += std::to_string(n) + (size_t(current_) == n ? " * " : "   ") + t->alias() + " (" + std::string(t->sysName()) +
         ")";
    if (auto* d = dynamic_cast<DbfArea*>(t)) {
      s += " " + d->fileName() + " record " + std::to_string(d->recNo()) + " of " + std::to_string(d->count());
    }
    s += "\n";
  }
  return s.empty() ? "No work areas in use\n" : s;
}

WorkAreas& workAreas(CoreRuntime& rt) {
  if (!rt.areas) rt.areas = std::make_unique<WorkAreas>(rt);
  // Asked at every table command: the class is final, so the type's
  // identity settles it without the search a dynamic_cast makes.
  WorkAreaService& service = *rt.areas;
  if (typeid(service) == typeid(WorkAreas)) return static_cast<WorkAreas&>(service);
  auto* w = dynamic_cast<WorkAreas*>(rt.areas.get());
  if (!w) {
    // Something else answers for the work areas (a test double): the table
    // engine takes over, closing nothing of the other's.
    rt.areas = std::make_unique<WorkAreas>(rt);
    w = static_cast<WorkAreas*>(rt.areas.get());
  }
  return *w;
}
