// A small program on the real terminal backend for the end-to-end tests of
// the console: `console_probe okno` asks "Podmienic ?", `console_probe loop`
// writes lines until it is cancelled, `console_probe alert` raises
// "Workarea not in use". It ends like the real program: tables (none here)
// closed, terminal restored, the exit code of ProgramEnd. Every key the
// program reads is noted in keys.log, so the test knows which keys were
// taken without sleeping.
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <string>

#include "console/console.h"
#include "os/terminal.h"
#include "runtime/console_errors.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "ui/okno.h"

namespace {

// The real terminal, with each key read appended to keys.log (one code a line).
class KeyLoggingTerminal : public os::Terminal {
 public:
  explicit KeyLoggingTerminal(std::unique_ptr<os::Terminal> real) : real_(std::move(real)) {}
  int rows() const override { return real_->rows(); }
  int cols() const override { return real_->cols(); }
  void present(const os::ScreenImage& s, bool force) override { real_->present(s, force); }
  int readKey(int timeoutMs) override {
    const int key = real_->readKey(timeoutMs);
    if (key != 0) std::ofstream("keys.log", std::ios::app) << key << std::endl;
    return key;
  }
  int64_t nowMs() override { return real_->nowMs(); }
  void restore() override { real_->restore(); }
  void discardTypeahead() override { real_->discardTypeahead(); }
  bool takeBreak(bool altC) override { return real_->takeBreak(altC); }
  bool ending() const override { return real_->ending(); }

 private:
  std::unique_ptr<os::Terminal> real_;
};

void okno(Runtime& rt) {
  Proc p(rt, "MAIN");
  p.at(1);
  SCROLL(rt, 0, 0, 24, 79);
  SETPOS(rt, 0, 0);
  rt.out.qout(rt, {Value("Probe: \x9D\xA5\xBE")});  // Polish letters in code page 852
  p.at(2);
  bool yes = OKNO(rt, "Podmienic ?", " ");
  rt.out.qout(rt, {Value(std::string("ANSWER: ") + (yes ? "T" : "N"))});
}

void loop(Runtime& rt) {
  std::ofstream("probe.pid") << getpid() << '\n';  // for the signal test
  Proc p(rt, "MAIN");
  p.at(10);
  Proc inner(rt, "PETLA");
  for (long i = 0;; ++i) {
    inner.at(20);
    rt.out.qout(rt, {Value("line " + std::to_string(i))});
  }
}

void alert(Runtime& rt) {
  Proc p(rt, "MAIN");
  p.at(30);
  SCROLL(rt, 0, 0, 24, 79);
  ErrorReport r;
  r.subsystem = "DBCMD";
  r.gencode = EG_NOTABLE;
  r.subcode = 2001;
  r.operation = "DBGOTOP";
  r.canDefault = true;
  rt.raise(r);
  rt.out.qout(rt, {Value("DEFAULT TAKEN")});
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  std::string whyNot;
  auto term = os::openTerminal(whyNot);
  if (!term) {
    std::cerr << whyNot << '\n';
    return 1;
  }
  int code = 0;
  {
    Runtime rt(std::make_unique<KeyLoggingTerminal>(std::move(term)));
    rt.errorHandler = std::make_unique<ConsoleErrorHandler>(rt);
    try {
      if (mode == "okno") okno(rt);
      else if (mode == "loop") loop(rt);
      else if (mode == "alert") alert(rt);
      else code = 2;
    } catch (const ProgramEnd& e) {
      code = e.code;
    }
    rt.screen.sync();
    rt.terminal().restore();
  }
  return code;
}
