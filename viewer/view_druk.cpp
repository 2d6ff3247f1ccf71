#include "viewer/view_druk.h"

#include "console/console.h"
#include "console/gets.h"
#include "core/files.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "runtime/set.h"
#include "ui/helpers.h"
#include "ui/okno.h"
#include "viewer/readtext.h"

namespace {

// Where the message windows are drawn: saved on entry, restored before the
// PDF step, which also removes the standing "PROSZE CZEKAC ..." window.
constexpr int kTop = 15, kLeft = 30, kBottom = 20, kRight = 72;

constexpr const char* kPdfEnablers[] = {"PDF.TXT", "ZEFIR.EXE", "TORBAN4.EXE", "TORBAN4_C.EXE",
                                        "WIRGO4.EXE"};

bool isEmptyText(std::string_view s) {
  for (char c : s)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') return false;
  return true;
}

bool hasExtension(std::string_view name) {
  const size_t sep = name.find_last_of("\\/");
  const std::string_view base = sep == std::string_view::npos ? name : name.substr(sep + 1);
  return base.find('.') != std::string_view::npos;
}

bool present(Runtime& rt, const std::string& name) { return rt.files.exists(name); }

// Deletes the file of that name if there is one; answers whether the name is
// free afterwards.
bool freeName(Runtime& rt, const std::string& name) {
  if (present(rt, name) || FILE_X(rt, name)) rt.files.erase(name);
  return !present(rt, name);
}

// The report file's name: the given one when it can be freed, else the first
// fallback that is free or can be freed, else the given one after all.
std::string chooseReportFile(Runtime& rt, const std::string& name) {
  if (freeName(rt, name)) return name;
  for (int k = 51; k <= 99; ++k) {
    const std::string candidate = fallbackReportName(name, k);
    if (freeName(rt, candidate)) return candidate;
  }
  return name;
}

// Line output goes into the report file only while the report runs; the
// channels are put back however the report procedure ends.
class Capture {
 public:
  explicit Capture(Runtime& rt) : rt_(rt) {}
  ~Capture() {
    try {
      end();
    } catch (...) {
    }
  }
  // Answers whether the report file could be opened.
  bool begin(const std::string& file) {
    active_ = true;
    SET(rt_, SET_PRINTFILE, Value(file), false);
    const bool opened = rt_.out.printerOpen();
    SET(rt_, SET_CONSOLE, Value(false));
    SET(rt_, SET_PRINTER, Value(true));
    return opened;
  }
  void end() {
    if (!active_) return;
    active_ = false;
    SET(rt_, SET_CONSOLE, Value(true));
    SET(rt_, SET_PRINTER, Value(false));
    SET(rt_, SET_PRINTFILE, Value(""));
  }

 private:
  Runtime& rt_;
  bool active_ = false;
};

// Gives PLIK back its value however the PDF writer ends.
class KeepPlik {
 public:
  explicit KeepPlik(Runtime& rt) : rt_(rt) {
    if (Value* v = rt.memvars.find("PLIK")) {
      kept_ = *v;
    } else {
      rt.memvars.declarePrivate("PLIK");
    }
  }
  ~KeepPlik() {
    if (Value* v = rt_.memvars.find("PLIK")) *v = kept_;
  }

 private:
  Runtime& rt_;
  Value kept_;
};

void pdfStep(Runtime& rt, const std::string& reportFile) {
  bool enabled = false;
  for (const char* marker : kPdfEnablers) {
    if (FILE_X(rt, marker)) {
      enabled = true;
      break;
    }
  }
  if (!enabled || !present(rt, reportFile)) return;
  const std::string request = "PDF" + STR2(rt.var("STACJA").num()) + ".TXT";
  if (!FILE_X(rt, request)) return;
  rt.memvars.assign("PLIK_WYN", Value(request));
  rt.files.erase(request);
  KeepPlik keep(rt);
  rt.memvars.assign("PLIK", Value(reportFile));
  if (rt.procs.has("PDF_ZENTA")) {
    ProcArgs args{Value(reportFile)};
    rt.procs.call(rt, "PDF_ZENTA", args);
  }
}

}  // namespace

std::string fallbackReportName(std::string_view name, int k) {
  const size_t len = name.size();
  const std::string_view head = len > 6 ? name.substr(0, len - 6) : std::string_view();
  const std::string_view tail = len > 4 ? name.substr(len - 4) : name;
  return std::string(head) + STR2(k) + std::string(tail);
}

bool VIEW_DRUK(Runtime& rt, std::string_view procName, std::string_view fileName, ProcArgs args) {
  Proc p(rt, "VIEW_DRUK");
  if (args.size() > 3) args.resize(3);
  const std::string name(procName);
  std::string reportFile(fileName);

  p.at(__LINE__);
  const std::string saved = SAVESCREEN(rt, kTop, kLeft, kBottom, kRight);
  READKILL(rt);
  if (FILE_X(rt, "KOPIA.TXT")) _OKNO_(rt, "PRACUJESZ NA KOPII");

  bool captured = true;
  if (!isEmptyText(name)) {
    p.at(__LINE__);
    _OKNO_(rt, "PROSZE CZEKAC ...", Value("cyuuyg"));
    // A name without an extension is written with ".prn" added; the name
    // freed, shown and turned into a PDF must be the file really written.
    if (!reportFile.empty() && !hasExtension(reportFile)) reportFile += ".prn";
    reportFile = chooseReportFile(rt, reportFile);
    Capture capture(rt);
    captured = capture.begin(reportFile);
    if (FILE_X(rt, "AAA.111")) {
      rt.out.qqout(rt, {Value(name)});
      rt.out.qout(rt, {});
    }
    p.at(__LINE__);
    rt.procs.call(rt, name, args);
    capture.end();
    SETCURSOR(rt, 1);
  }

  // A report file that could not be created under any name is not shown: what
  // is there is an older report held by another program, not this one.
  p.at(__LINE__);
  if (captured && present(rt, reportFile)) {
    READTEXT(rt, reportFile);
  } else {
    _OKNO_(rt, "Brak pliku " + reportFile);
  }
  SETCOLOR(rt, "");
  SETCURSOR(rt, 0);
  RESTSCREEN(rt, kTop, kLeft, kBottom, kRight, saved);

  p.at(__LINE__);
  if (captured) pdfStep(rt, reportFile);
  return true;
}

void registerViewer(Runtime& rt) {
  rt.procs.add("VIEW_DRUK", [](Runtime& r, ProcArgs& a) -> Value {
    const std::string procName = a.size() > 0 ? a[0].str() : std::string();
    const std::string file = a.size() > 1 ? a[1].str() : std::string();
    ProcArgs extra(a.size() > 2 ? a.begin() + 2 : a.end(), a.end());
    return Value(VIEW_DRUK(r, procName, file, std::move(extra)));
  });
  rt.procs.add("READTEXT", [](Runtime& r, ProcArgs& a) -> Value {
    return Value(READTEXT(r, a.empty() ? std::string() : a[0].str()));
  });
}
