/*
 * Prints the file shown in the viewer: whole, between two matching lines, or after a number of
 * blank lines. Each command asks DRUKOWAC before it hands a file to FILETOPRINTER, both called by
 * name. For a part of the file, a laser printer gets the original with a line range from
 * CZYT_TXT_, while other printers get a copy written by COPY_TXT. Copies pass through the
 * runtime's shared line output, which CopyTarget redirects for the time of the copy and then puts
 * back.
 */
#include "viewer/print_commands.h"

#include "core/files.h"
#include "core/settings.h"
#include "core/text.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "viewer/prompt_row.h"
#include "viewer/textfile.h"

namespace {

constexpr std::string_view kCrLf = "\r\n";

// A file opened for reading, closed on every way out.
class Source {
 public:
  Source(Runtime& rt, std::string_view name) : rt_(rt), h_(rt.files, rt.files.open(name, FO_READ | FO_SHARED)) {
    if (h_.ok()) size_ = sizeOrNone(rt.files.size(h_.get()));
  }
  bool ok() const { return h_.ok(); }
  // A relative seek by 0 answers the current position, so reading stops at the size taken on
  // opening.
  bool more() const { return h_.ok() && rt_.files.seek(h_.get(), 0, FS_RELATIVE) < size_; }
  std::string line() { return FREADLINE(rt_, h_.get()); }

 private:
  Runtime& rt_;
  FileHandle h_;
  int64_t size_ = 0;
};

// Line output goes to the target alone while a copy is written, and back to
// the screen afterwards; closing the printer file closes the target.
class CopyTarget {
 public:
  CopyTarget(Runtime& rt, std::string_view target) : rt_(rt) {
    SET(rt, SET_CONSOLE, Value(false));
    SET(rt, SET_PRINTER, Value(true));
    SET(rt, SET_PRINTFILE, Value(std::string(target)), false);
  }
  // A failure to write the copy is reported by the printer channel.
  void end() {
    // The destructor calls end() too; after an explicit end() that second call does nothing.
    if (ended_) return;
    ended_ = true;
    SET(rt_, SET_PRINTFILE, Value(""));
    SET(rt_, SET_PRINTER, Value(false));
    SET(rt_, SET_CONSOLE, Value(true));
  }
  // The way out when the copy did not finish: nobody is asked about a
  // failed close, it goes to error.log.
  ~CopyTarget() {
    WithheldReports withheld(rt_);
    try {
      end();
    } catch (...) {
    }
  }
  CopyTarget(const CopyTarget&) = delete;
  CopyTarget& operator=(const CopyTarget&) = delete;
  void write(std::string_view bytes) { rt_.out.write(rt_, bytes); }
  void writeLine(std::string_view line) {
    write(line);
    write(kCrLf);
  }

 private:
  Runtime& rt_;
  bool ended_ = false;
};

// Without leading blanks, in capitals, begins with the text.
bool lineMatches(std::string_view line, std::string_view text) {
  return textEquals(UPPER(LTRIM(line)), text);
}

// As above, trailing blanks removed too.
bool lineMatchesTrimmed(std::string_view line, std::string_view text) {
  return textEquals(UPPER(ALLTRIM(line)), text);
}

bool laserPrinter(Runtime& rt) { return textEquals(rt.var("M_DRUKARKA").str(), "PACKARD"); }

bool drukowac(Runtime& rt) {
  ProcArgs args;
  return rt.procs.call(rt, "DRUKOWAC", args).log();
}

// Taken by value, so callers can pass a braced list and the registry still gets a named argument
// array.
void filetoprinter(Runtime& rt, ProcArgs args) { rt.procs.call(rt, "FILETOPRINTER", args); }

}  // namespace

// The copy's name drops the last character: "RAPORT.TXT" gives "RAPORT.TX". An empty name stays
// empty.
std::string printCopyName(std::string_view fileName) {
  return std::string(fileName.substr(0, fileName.empty() ? 0 : fileName.size() - 1));
}

// Copies from the first line that begins with `from` through the next later line that begins with
// `to`, both included. An empty `to` copies to the end of the file. When no line matches `from`,
// only the closing CR LF is written.
void COPY_TXT(Runtime& rt, std::string_view source, std::string_view target, std::string_view from,
              std::string_view to) {
  Proc proc(rt, "COPY_TXT");
  proc.at(__LINE__);
  CopyTarget out(rt, target);
  Source in(rt, source);
  // Leaving here skips end(), so the destructor of `out` puts the channels back.
  if (!in.ok()) return;
  bool started = false;
  while (in.more()) {
    const std::string line = in.line();
    if (!started) {
      if (!lineMatches(line, from)) continue;
      started = true;
      out.write(kEscPSetup);
      out.writeLine(line);
      // The starting line is not tested against `to`, so equal texts still copy up to the next
      // match.
      continue;
    }
    out.writeLine(line);
    if (!to.empty() && lineMatches(line, to)) break;
  }
  out.write(kCrLf);
  out.end();
}

void COPY_TXT(Runtime& rt, std::string_view source, std::string_view target, int blank) {
  Proc proc(rt, "COPY_TXT");
  proc.at(__LINE__);
  CopyTarget out(rt, target);
  Source in(rt, source);
  if (!in.ok()) return;
  // This form serves both kinds of printer, so the setup depends on M_DRUKARKA; the blank lines
  // must follow it.
  out.write(laserPrinter(rt) ? kPclSetup : kEscPSetup);
  for (int i = 0; i < blank; ++i) out.write(kCrLf);
  while (in.more()) out.writeLine(in.line());
  out.write(kCrLf);
  out.end();
}

std::string CZYT_TXT_(Runtime& rt, std::string_view fileName, std::string_view from, std::string_view to) {
  Proc proc(rt, "CZYT_TXT_");
  proc.at(__LINE__);
  // The largest number that fits in six columns; the reading loop stops there too.
  constexpr long kOpenEnd = 999999;
  long first = 0, last = 0;
  {
    Source in(rt, fileName);
    long n = 0;
    while (in.more() && n < kOpenEnd) {
      const std::string line = in.line();
      ++n;
      if (first == 0 && lineMatchesTrimmed(line, from)) {
        first = n;
        if (to.empty()) {
          last = kOpenEnd;
          break;
        }
      }
      // Not an else: the line that matched `from` may also match `to`, giving a range of one line.
      if (first != 0 && lineMatchesTrimmed(line, to)) {
        last = n;
        break;
      }
    }
  }
  if (first == 0) first = 1;
  if (last == 0) last = kOpenEnd;
  return STR(double(first), 6) + STR(double(last), 6);
}

bool VIEW_F5(Runtime& rt, const std::string& fileName) {
  Proc proc(rt, "VIEW_F5");
  proc.at(__LINE__);
  if (drukowac(rt)) filetoprinter(rt, {Value(fileName)});
  return true;
}

bool VIEW_ALT_F5(Runtime& rt, const std::string& fileName) {
  Proc proc(rt, "VIEW_ALT_F5");
  proc.at(__LINE__);
  rt.memvars.declarePrivate("M_OD", Value(std::string(20, ' ')));
  rt.memvars.declarePrivate("M_DO", Value(std::string(20, ' ')));
  const int key = PROMPT_ROW(rt, {{0, "Druk od wiersza :", "M_OD", "@!"},
                                  {42, "     do wiersza :", "M_DO", "@!"}});
  const std::string from = ALLTRIM(rt.var("M_OD").str());
  const std::string to = ALLTRIM(rt.var("M_DO").str());
  // False means there was nothing to print; once the texts are accepted the answer is true, even
  // if DRUKOWAC declines.
  if (key == K_ESC || (from.empty() && to.empty())) return false;
  if (drukowac(rt)) {
    if (laserPrinter(rt)) {
      const std::string lines = CZYT_TXT_(rt, fileName, from, to);
      filetoprinter(rt, {Value(fileName), Value(lines.substr(0, 6)), Value(lines.substr(6, 6))});
    } else {
      const std::string copy = printCopyName(fileName);
      COPY_TXT(rt, fileName, copy, from, to);
      filetoprinter(rt, {Value(copy)});
    }
  }
  return true;
}

bool VIEW_CTRL_F5(Runtime& rt, const std::string& fileName) {
  Proc proc(rt, "VIEW_CTRL_F5");
  proc.at(__LINE__);
  rt.memvars.assign("M_N1", Value(0));
  const int key = PROMPT_ROW(rt, {{0, "ILE zrobic pustych wierszy:", "M_N1", "99"}});
  if (key == K_ESC) return false;
  if (drukowac(rt)) {
    const std::string copy = printCopyName(fileName);
    const long blank = long(rt.var("M_N1").num());
    // Clamped while still a long, so the cast to int cannot overflow; -5 would give 0.
    COPY_TXT(rt, fileName, copy, int(std::clamp(blank, 0L, 99L)));
    filetoprinter(rt, {Value(copy)});
  }
  return true;
}

void registerPrintCommands(Runtime& rt) {
  // A missing argument reads as an empty text.
  auto file = [](const ProcArgs& a, size_t i) { return i < a.size() ? a[i].str() : std::string(); };
  rt.procs.add("COPY_TXT", [file](Runtime& r, ProcArgs& a) -> Value {
    // The type of the third argument picks the form: the number 3 asks for three blank lines, a
    // text is the starting line.
    if (a.size() >= 3 && a[2].isNumber()) COPY_TXT(r, file(a, 0), file(a, 1), int(a[2].num()));
    else COPY_TXT(r, file(a, 0), file(a, 1), file(a, 2), file(a, 3));
    return Value();
  });
  rt.procs.add("CZYT_TXT_", [file](Runtime& r, ProcArgs& a) -> Value {
    return Value(CZYT_TXT_(r, file(a, 0), file(a, 1), file(a, 2)));
  });
  rt.procs.add("VIEW_F5", [file](Runtime& r, ProcArgs& a) -> Value { return Value(VIEW_F5(r, file(a, 0))); });
  rt.procs.add("VIEW_ALT_F5",
               [file](Runtime& r, ProcArgs& a) -> Value { return Value(VIEW_ALT_F5(r, file(a, 0))); });
  rt.procs.add("VIEW_CTRL_F5",
               [file](Runtime& r, ProcArgs& a) -> Value { return Value(VIEW_CTRL_F5(r, file(a, 0))); });
}
