#include "job/przywroc_kody.h"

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

// The window of the program's messages (rows 15-19, columns 30-72, double
// frame), with up to three lines centred on rows 16-18.
void window(Runtime& rt, const std::vector<std::string>& lines) {
  SETCOLOR(rt, "");
  SCROLL(rt, 15, 30, 19, 72);
  SETCOLOR(rt, "0/7");
  DISPBOX(rt, 15, 30, 19, 72, B_DOUBLE);
  SETCOLOR(rt, "W+/N");
  int row = 17 - int(lines.size()) / 2;
  for (const std::string& line : lines) {
    int offset = (41 - int(line.size())) / 2;
    SAY(rt, row++, 31 + (offset > 0 ? offset : 0), line.substr(0, 41));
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
  ErrorReport r;
  r.subsystem = "DBFNTX";
  r.gencode = gencode;
  r.subcode = subcode;
  r.filename = rec.failedFile();
  r.oscode = rec.error();
  r.canRetry = true;
  if (rt.raise(std::move(r)) != ErrorAction::Retry) rt.quit(1);
}

}  // namespace

bool PRZYWROC_KODY(Runtime& rt) {
  Proc p(rt, "PRZYWROC_KODY");
  for (;;) {
    p.at(__LINE__);
    JournalRecovery rec(rt, kPassJournal);
    switch (rec.inspect()) {
      case JournalRecovery::State::Nothing:
        return true;
      case JournalRecovery::State::Held:
        p.at(__LINE__);
        window(rt, {"Nie moge przywrocic kodow:", shown(rec.failedFile()) + " jest otwarty w innym programie.",
                    "Zamknij go i uruchom program ponownie."});
        INKEY(rt, 0);
        return false;
      case JournalRecovery::State::Changed:
        p.at(__LINE__);
        window(rt, {"Nie moge przywrocic kodow:", shown(rec.failedFile()) + " zmienil sie od przerwania.",
                    "Plik " + std::string(kPassJournal) + " zostaje bez zmian."});
        INKEY(rt, 0);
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
    std::shared_ptr<RollbackJournal> j = RollbackJournal::create(rt, kPassJournal, oscode);
    if (j) return j;
    ErrorReport r;
    r.subsystem = "DBFNTX";
    r.gencode = EG_CREATE;
    r.subcode = 1004;
    r.filename = kPassJournal;
    r.oscode = oscode;
    r.canRetry = true;
    if (rt.raise(std::move(r)) != ErrorAction::Retry) rt.quit(1);
  }
}

void finishPassJournal(Runtime& rt, RollbackJournal& journal) {
  if (journal.finish()) return;
  ErrorReport r;
  r.subsystem = "DBFNTX";
  r.gencode = EG_WRITE;
  r.subcode = 1011;
  r.filename = journal.fileName();
  r.oscode = journal.error();
  rt.raise(std::move(r));
}
