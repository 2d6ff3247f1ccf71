#include "app/program.h"

#include <exception>

#include "app/command_line.h"
#include "job/mapkod_main.h"
#include "runtime/runtime.h"

int runJob(Runtime& rt, std::string& failure) {
  int code = 0;
  try {
    MAIN(rt);
  } catch (const ProgramEnd& end) {
    code = end.code;
  } catch (const std::exception& e) {
    failure = e.what();
    code = kExitFailed;
  }
  // Whatever ended the run, what was written reaches the files and the
  // terminal is given back.
  // MAIN closes its tables itself; what is open here was left by an end
  // the user already chose (Quit, Alt+C), so a failure now goes to
  // error.log instead of asking again.
  try {
    WithheldReports withheld(rt);
    if (rt.areas) rt.areas->closeAll(rt);
  } catch (const ProgramEnd&) {
  } catch (const std::exception& e) {
    if (failure.empty()) failure = e.what();
  }
  rt.out.closePrinterWithheld(rt);
  rt.screen.sync();
  rt.terminal().restore();
  return code;
}
