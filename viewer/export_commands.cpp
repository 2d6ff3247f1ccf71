#include "viewer/export_commands.h"

#include "console/console.h"
#include "core/files.h"
#include "core/text.h"
#include "runtime/proc.h"
#include "runtime/process.h"
#include "runtime/runtime.h"
#include "storage/commands.h"
#include "ui/helpers.h"
#include "ui/okno.h"
#include "viewer/kop_txt.h"
#include "viewer/prompt_row.h"

namespace {

constexpr size_t kTargetWidth = 25;  // PLIK_WYN while it is edited
constexpr size_t kAddressWidth = 40;
constexpr const char* kGreeting = "Pozdrawiam";
constexpr size_t kMessageWidth = 50;
constexpr const char* kMailer = "BLAT.EXE";
constexpr const char* kMessageFile = "text.txt";
constexpr const char* kSubject = "Dowod ...";

// Closes the viewer: its key loop ends on the Esc it finds next.
void closeViewer(Runtime& rt) { __KEYBOARD(rt, "\x1b"); }

// Asks for the copy target in PLIK_WYN. Answers the name without trailing
// blanks, or "" after telling the user why nothing is copied.
std::string askTarget(Runtime& rt, const char* prompt) {
  rt.memvars.assign("PLIK_WYN", Value(PADR(rt.var("PLIK_WYN").str(), kTargetWidth)));
  const int last = PROMPT_ROW(rt, {{0, prompt, "PLIK_WYN", "@!"}});
  const std::string name = TRIM(rt.var("PLIK_WYN").str());
  rt.memvars.assign("PLIK_WYN", Value(name));
  if (last != K_ENTER) {
    _OKNO_(rt, "Nie kopiuje (brak Enter)");
    return {};
  }
  if (emptyText(name)) {
    _OKNO_(rt, "Nie kopiuje (nie podano pliku)");
    return {};
  }
  return name;
}

// PLIK names the file shown for the time of one PDF conversion, and has its
// own value again afterwards, however the conversion ends.
class PlikAsShown {
 public:
  PlikAsShown(Runtime& rt, const std::string& shown) : rt_(rt) {
    if (Value* v = rt.memvars.find("PLIK")) {
      kept_ = *v;
      *v = Value(shown);
    } else {
      rt.memvars.declarePrivate("PLIK", Value(shown));
    }
  }
  ~PlikAsShown() {
    if (Value* v = rt_.memvars.find("PLIK")) *v = kept_;
  }
  PlikAsShown(const PlikAsShown&) = delete;
  PlikAsShown& operator=(const PlikAsShown&) = delete;

 private:
  Runtime& rt_;
  Value kept_;
};

// The PDF of the file shown, made by the PDF writer (reached by name, so the
// viewer does not link it). "" when none was written.
std::string makePdf(Runtime& rt, const std::string& shown) {
  PlikAsShown plik(rt, shown);
  ProcArgs args{Value(shown)};
  return rt.procs.call(rt, "PDF_ZENTA", args).str();
}

}  // namespace

std::string pdfRequestName(Runtime& rt) { return "PDF" + STR2(rt.var("STACJA").num()) + ".TXT"; }

// The copies read the file the viewer shows. It is the report file PLIK, or
// the fallback name the report went to when PLIK could not be freed; in that
// case PLIK still names the old report.
bool VIEW_ALT_W(Runtime& rt, const std::string& shown) {
  Proc p(rt, "VIEW_ALT_W");
  p.at(__LINE__);
  const std::string target = askTarget(rt, "Kopiowac do pliku TXT:");
  if (target.empty()) return false;
  p.at(__LINE__);
  if (rt.files.exists(target)) rt.files.erase(target);
  _OKNO_(rt, "Kopiuje " + shown + " -> " + target);
  // A target that could not be written is said so, not reported as copied.
  if (KOP_TXT(rt, shown, target))
    _OKNO_(rt, "Skopiowano do " + target);
  else
    _OKNO_(rt, "Nie skopiowano do " + target);
  p.at(__LINE__);
  DBCOMMITALL(rt);
  return false;
}

bool VIEW_ALT_B(Runtime& rt, const std::string&) {
  Proc p(rt, "VIEW_ALT_B");
  p.at(__LINE__);
  const std::string target = askTarget(rt, "Kopiowac do pliku DBF:");
  if (target.empty()) return false;
  p.at(__LINE__);
  if (USED(rt)) {
    const long rec = RECNO(rt);
    __DBCOPY(rt, Value(target), {}, [&rt] { return !DELETED(rt); });
    DBGOTO(rt, Value(rec));
    _OKNO_(rt, "Skopiowano do " + target);
  } else {
    // Stays on the screen until the viewer next redraws its window.
    _OKNO_(rt, "Brak bazy", Value(""));
  }
  p.at(__LINE__);
  DBCOMMITALL(rt);
  return false;
}

bool VIEW_ALT_P(Runtime& rt, const std::string& shown) {
  Proc p(rt, "VIEW_ALT_P");
  p.at(__LINE__);
  const std::string request = pdfRequestName(rt);
  rt.memvars.assign("PLIK_WYN", Value(request));
  p.at(__LINE__);
  KOP_TXT(rt, shown, request);
  closeViewer(rt);
  return false;
}

bool VIEW_ALT_E(Runtime& rt, const std::string& shown) {
  Proc p(rt, "VIEW_ALT_E");
  p.at(__LINE__);
  if (!FILE_X(rt, kMailer) || EMPTY(rt.var("M_SMTP"))) return false;

  p.at(__LINE__);
  rt.memvars.declarePrivate("E_MAIL", Value(SPACE(long(kAddressWidth))));
  rt.memvars.declarePrivate("TEKST", Value(PADR(kGreeting, kMessageWidth)));
  PROMPT_ROW(rt, {{0, "e_mail:", "E_MAIL", "@S30"}, {40, "tekst:", "TEKST", "@S43"}});
  const std::string address = rt.var("E_MAIL").str();

  p.at(__LINE__);
  if (!emptyText(address) && AT("@", address) > 0 && FILE_X(rt, "E_POCZTA.TXT")) {
    rt.memvars.assign("WYDRUK2", Value(makePdf(rt, shown)));
    const std::string pdf = rt.var("WYDRUK2").str();
    // No PDF, no mail: the writer has already said "Brak ..." and the mailer
    // would be handed an empty attachment.
    if (!pdf.empty()) {
      p.at(__LINE__);
      TWORZ_TXT(rt, rt.var("TEKST").str(), kMessageFile);
      p.at(__LINE__);
      const std::string mailer = rt.files.resolve(rt.files.convert(kMailer));
      runProgram(rt, mailer,
                 {kMessageFile, "-to", ALLTRIM(address), "-server", ALLTRIM(rt.var("M_SMTP").str()),
                  "-subject", kSubject, "-attach", pdf});
    }
  }
  closeViewer(rt);
  return false;
}

void registerExport(Runtime& rt) {
  // The viewer passes the file shown; without it, the viewer's PLIK_TEKSTOWY.
  auto command = [](bool (*fn)(Runtime&, const std::string&)) {
    return [fn](Runtime& r, ProcArgs& a) -> Value {
      return Value(fn(r, a.empty() ? r.var("PLIK_TEKSTOWY").str() : a[0].str()));
    };
  };
  rt.procs.add("VIEW_ALT_W", command(VIEW_ALT_W));
  rt.procs.add("VIEW_ALT_B", command(VIEW_ALT_B));
  rt.procs.add("VIEW_ALT_P", command(VIEW_ALT_P));
  rt.procs.add("VIEW_ALT_E", command(VIEW_ALT_E));
  rt.procs.add("KOP_TXT", [](Runtime& r, ProcArgs& a) -> Value {
    if (a.size() >= 2) KOP_TXT(r, a[0].str(), a[1].str());
    return Value();
  });
  rt.procs.add("TWORZ_TXT", [](Runtime& r, ProcArgs& a) -> Value {
    if (a.size() >= 2) TWORZ_TXT(r, a[0].str(), a[1].str());
    return Value();
  });
}
