#include "job/przywroc_kody.h"

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "core/errors.h"
#include "core/text.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "storage/journal_recovery.h"
#include "storage/rollback_journal.h"

namespace {

// The window of the program's messages: rows 15-19, columns 30-72, double
// frame, with up to three lines centred on rows 16-18; more lines, or
// longer ones, widen and heighten it about the same middle.
void window(Runtime& rt, const std::vector<std::string>& lines) {
  size_t width = 41;
  for (const std::string& line : lines) width = std::max(width, std::min<size_t>(line.size(), 76));
  const int n = int(lines.size());
  const int first = 17 - n / 2;
  const int top = n <= 3 ? 15 : first - 1, bottom = n <= 3 ? 19 : first + n;
  // A wider window keeps a blank column inside each side of its frame.
  const int pad = width == 41 ? 0 : 1;
  const int left = width == 41 ? 30 : (80 - int(width) - 2 - 2 * pad) / 2;
  const int right = left + int(width) + 1 + 2 * pad;
  SETCOLOR(rt, "");
  SCROLL(rt, top, left, bottom, right);
  SETCOLOR(rt, "0/7");
  DISPBOX(rt, top, left, bottom, right, B_DOUBLE);
  SETCOLOR(rt, "W+/N");
  int row = first;
  for (const std::string& line : lines) {
    int offset = (int(width) - int(line.size())) / 2;
    SAY(rt, row++, left + 1 + pad + (offset > 0 ? offset : 0), line.substr(0, width));
  }
  SETCOLOR(rt, "");
  rt.screen.flush();
}

// A file as the messages name it: without a directory, in lower case.
std::string shown(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return LOWER(slash == std::string::npos ? path : path.substr(slash + 1));
}

std::string listed(const std::vector<std::string>& paths) {
  std::string s;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (i) s += i + 1 == paths.size() ? " i " : ", ";
    s += shown(paths[i]);
  }
  return s;
}

// Failures that are neither "held" nor "changed" (an unreadable journal, a
// write that failed while undoing) go to the error report with Retry, which
// starts over, and Quit. There is no Default: going on would renumber the
// interrupted pass's rows twice.
void reportFailure(Runtime& rt, int gencode, int subcode, const JournalRecovery& rec) {
  if (rt.raise({.subsystem = "DBFNTX", .gencode = gencode, .subcode = subcode, .filename = rec.failedFile(),
                .oscode = rec.error(), .canRetry = true}) != ErrorAction::Retry)
    rt.quit(1);
}

std::vector<std::string> passTables() { return {std::begin(kPassTables), std::end(kPassTables)}; }

// What a user does when the program refuses to undo: the tables may hold a
// part of the interrupted pass, and only the user can tell whether they
// hold anything else.
void adviseAndWait(Runtime& rt, std::vector<std::string> lines) {
  lines.push_back("Niczego nie zmienilem.");
  lines.push_back("Plik " + std::string(kPassJournal) + " zostaje bez zmian.");
  lines.push_back("Odtworz " + listed(passTables()) + " z kopii sprzed podmieniania");
  lines.push_back("albo sprawdz je i usun " + std::string(kPassJournal) + ".");
  window(rt, lines);
  INKEY(rt, 0);
}

std::vector<std::string> changedLines(const JournalRecovery& rec) {
  std::vector<std::string> names, lines{"Nie moge przywrocic kodow:"};
  for (const JournalRecovery::Change& c : rec.changes()) names.push_back(c.name);
  lines.push_back(listed(names) + (names.size() > 1 ? " zmienily" : " zmienil") + " sie od przerwania.");
  for (const JournalRecovery::Change& c : rec.changes()) {
    switch (c.kind) {
      case JournalRecovery::Change::Kind::Missing: lines.push_back("Brak pliku " + shown(c.name) + "."); break;
      case JournalRecovery::Change::Kind::Layout:
        lines.push_back(shown(c.name) + " ma inna wielkosc lub budowe.");
        break;
      case JournalRecovery::Change::Kind::Records:
        lines.push_back("Zmienione rekordy w " + shown(c.name) + ": " + std::to_string(c.records) + ".");
        break;
    }
  }
  return lines;
}

std::string damageLine(const JournalRecovery& rec) {
  const std::string j = kPassJournal;
  switch (rec.damage()) {
    case JournalRecovery::Damage::NotAFile: return j + " nie jest zwyklym plikiem.";
    case JournalRecovery::Damage::NotOurs: return j + " nie jest dziennikiem tego programu.";
    case JournalRecovery::Damage::OtherVersion: return j + " jest z innej wersji programu.";
    default: return "plik " + j + " jest uszkodzony.";
  }
}

}  // namespace

bool PRZYWROC_KODY(Runtime& rt) {
  Proc p(rt, "PRZYWROC_KODY");
  for (;;) {
    p.at(__LINE__);
    JournalRecovery rec(rt, kPassJournal, passTables());
    switch (rec.inspect()) {
      case JournalRecovery::State::Nothing:
        return true;
      case JournalRecovery::State::Held:
        p.at(__LINE__);
        window(rt, {"Nie moge przywrocic kodow:", shown(rec.failedFile()) + " jest otwarty w innym programie.",
                    "Zamknij go i uruchom program ponownie."});
        INKEY(rt, 0);
        return false;
      case JournalRecovery::State::Denied:
        p.at(__LINE__);
        window(rt, {"Nie moge przywrocic kodow:",
                    (shown(rec.failedFile()) == kPassJournal ? "brak prawa odczytu " : "brak prawa zapisu do ") +
                        shown(rec.failedFile()) + ".",
                    "Popraw prawa do pliku i uruchom program ponownie."});
        INKEY(rt, 0);
        return false;
      case JournalRecovery::State::Changed:
        p.at(__LINE__);
        adviseAndWait(rt, changedLines(rec));
        return false;
      case JournalRecovery::State::Damaged:
        p.at(__LINE__);
        adviseAndWait(rt, {"Nie moge przywrocic kodow:", damageLine(rec)});
        return false;
      case JournalRecovery::State::Ready: {
        p.at(__LINE__);
        int row = ROW(rt), col = COL(rt);
        std::string under = SAVESCREEN(rt, 15, 30, 20, 72);
        std::string tables = listed(rec.tableNames());
        window(rt, {"Poprzednie podmienianie kodow przerwane.", "Przywracam kody w " + tables + " ..."});
        if (rec.apply() != JournalRecovery::State::Done) {
          p.at(__LINE__);
          reportFailure(rt, EG_WRITE, 1011, rec);
          RESTSCREEN(rt, 15, 30, 20, 72, under);
          continue;
        }
        p.at(__LINE__);
        window(rt, {"Poprzednie podmienianie kodow przerwane.", "Przywrocono kody w " + tables + ".",
                    "Mozna podmienic od nowa."});
        INKEY(rt, 0);
        RESTSCREEN(rt, 15, 30, 20, 72, under);
        SETPOS(rt, row, col);
        return true;
      }
      default:
        p.at(__LINE__);
        reportFailure(rt, EG_OPEN, 1001, rec);
        continue;
    }
  }
}

std::shared_ptr<RollbackJournal> startPassJournal(Runtime& rt) {
  for (;;) {
    int oscode = 0;
    std::string file;
    std::shared_ptr<RollbackJournal> j = RollbackJournal::create(rt, kPassJournal, oscode, &file);
    if (j) return j;
    if (rt.raise({.subsystem = "DBFNTX", .gencode = EG_CREATE, .subcode = 1004, .filename = file, .oscode = oscode,
                  .canRetry = true}) != ErrorAction::Retry)
      rt.quit(1);
  }
}

void finishPassJournal(Runtime& rt, RollbackJournal& journal) {
  for (;;) {
    const bool complete = journal.complete();
    if (journal.finish()) return;
    // Tables that did not reach the disk whole were reported already; the
    // journal stays for the next run to undo the pass. A commit that failed
    // on its own may be tried again.
    if (rt.raise({.subsystem = "DBFNTX", .gencode = EG_WRITE, .subcode = 1011, .filename = journal.fileName(),
                  .oscode = journal.error(), .canRetry = complete}) != ErrorAction::Retry)
      return;
  }
}
