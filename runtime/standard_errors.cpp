/*
 * Decides what happens to an error report: quiet ones set the network-error flag and answer
 * Default, others go to alert(), which a subclass may replace. Choosing Quit runs through
 * quitFromError(), which prints the error and the callers to line output, writes error.log and
 * then throws ProgramEnd. The handler only refers to the runtime, output and trace, so they must
 * outlive it.
 */
#include "runtime/standard_errors.h"

#include <string>

#include "core/text.h"
#include "os/standard_streams.h"

ErrorAction StandardErrorHandler::handle(const ErrorReport& r) {
  if (isQuietReport(r)) {
    rt_.netErr = true;
    return ErrorAction::Default;
  }
  return alert(r);
}

void StandardErrorHandler::quit(const ErrorReport& r) { quitFromError(rt_, out_, trace_, r); }

ErrorAction StandardErrorHandler::alert(const ErrorReport& r) {
  std::string ask = r.text();
  if (!r.dosLine().empty()) ask += " " + r.dosLine();
  ask += std::string("\n[Q]uit") + (r.canRetry ? " [R]etry" : "") + (r.canDefault ? " [D]efault" : "") + "? ";
  os::writeStandardError(ask);
  std::string line;
  while (os::readStandardInputLine(line)) {
    // Only the first letter counts, in either case, so "retry" works as "R". An empty line becomes
    // a blank, which matches no choice; like a letter not on offer, it leads to reading another
    // line.
    char c = line.empty() ? ' ' : char(std::toupper(static_cast<unsigned char>(line[0])));
    if (c == 'Q') quit(r);
    if (c == 'R' && r.canRetry) return ErrorAction::Retry;
    if (c == 'D' && r.canDefault) return ErrorAction::Default;
  }
  // No one to ask: go on where the report allows it, else stop.
  if (r.canDefault) return ErrorAction::Default;
  // Reached when input has ended and Default is not allowed. quit() never returns, so the function
  // needs no value here.
  quit(r);
}

void writeErrorLog(ConsoleRuntime& rt, const ProcTrace& trace, const ErrorReport& r) {
  std::string log;
  log += "Date and time: " + logStamp(rt.clock.now()) + "\r\n\r\n";
  log += r.text() + "\r\n";
  if (!r.dosLine().empty()) log += r.dosLine() + "\r\n";
  log += "Subsystem: " + r.subsystem + "  Generic code: " + std::to_string(r.gencode) +
         "  Subcode: " + std::to_string(r.subcode) + "\r\n";
  log += "Operation: " + r.operation + "  File: " + r.filename + "  OS code: " + std::to_string(r.oscode) + "\r\n";
  if (!r.detectedAt.empty()) log += "Detected at: " + r.detectedAt + "\r\n";
  for (size_t i = 0; i < r.args.size(); ++i) log += "Argument " + std::to_string(i + 1) + ": " + outputText(r.args[i]) + "\r\n";
  log += "\r\nSettings:\r\n";
  const int ids[] = {1, 6, 7, 8, 9, 10, 11, 12, 17, 20, 23, 24, 25, 47, 105, 106, 107, 110, 112, 116};
  for (int id : ids) log += "  " + std::to_string(id) + ": " + outputText(rt.settings.get(id)) + "\r\n";
  log += "\r\nWork areas:\r\n";
  // The work-area service may not exist yet, for instance when an error comes before the first
  // table command.
  log += rt.areas ? rt.areas->describe() : std::string("  none\r\n");
  log += "\r\nProcedure trace:\r\n";
  for (const auto& e : trace.callers()) log += "  " + e.name + " (" + std::to_string(e.line) + ")\r\n";
  log += "\r\nScreen:\r\n";
  for (int row = 0; row < rt.screen.rows(); ++row) log += rt.screen.rowText(row) + "\r\n";
  // The whole text is gathered before the file is created, so it goes out in a single write. If
  // creating fails, the log is given up without raising another error.
  FileHandle h(rt.files, rt.files.create("error.log"));
  if (!h.ok()) return;
  rt.files.write(h.get(), log.data(), int64_t(log.size()));
}

void tellQuit(ConsoleRuntime& rt, LineOutput& out, const ProcTrace& trace, const ErrorReport& r) {
  out.qout(rt, {Value(r.text())});
  if (!r.dosLine().empty()) out.qout(rt, {Value(r.dosLine())});
  for (const auto& e : trace.callers())
    out.qout(rt, {Value("Called from " + e.name + "(" + std::to_string(e.line) + ")")});
  // Comes after the line output, so with the console on the screen picture in the log includes the
  // error text and the callers just printed.
  writeErrorLog(rt, trace, r);
}

void quitFromError(ConsoleRuntime& rt, LineOutput& out, const ProcTrace& trace, const ErrorReport& r) {
  {
    // The user chose to end: a failure while telling of it (the report file
    // on the same full disk) goes to error.log, not into another alert.
    WithheldReports withheld(rt);
    tellQuit(rt, out, trace, r);
  }
  // Thrown outside the block, so reports are no longer withheld while the stack unwinds.
  throw ProgramEnd{1};
}
