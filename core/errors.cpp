#include "core/errors.h"

#include <ctime>
#include <iostream>
#include <string>

#include "runtime/runtime.h"
#include "core/text.h"

std::string genericDescription(int gencode) {
  switch (gencode) {
    case 1: return "Argument error";
    case 14: return "Variable does not exist";
    case 15: return "Alias does not exist";
    case 17: return "Illegal characters in alias";
    case 18: return "Alias already in use";
    case 20: return "Create error";
    case 21: return "Open error";
    case 23: return "Read error";
    case 24: return "Write error";
    case 30: return "Operation not supported";
    case 32: return "Corruption detected";
    case 33: return "Data type error";
    case 34: return "Data width error";
    case 35: return "Workarea not in use";
    case 36: return "Workarea not indexed";
    case 38: return "Lock required";
    case 39: return "Write not allowed";
    case 40: return "Append lock failed";
    case 41: return "Lock Failure";
    default: return "";
  }
}

std::string ErrorReport::text() const {
  std::string t = "Error " + subsystem + "/" + std::to_string(subcode) + "  " + description;
  const std::string& what = filename.empty() ? operation : filename;
  if (!what.empty()) t += ": " + what;
  return t;
}

std::string ErrorReport::dosLine() const {
  return oscode ? "(DOS Error " + std::to_string(oscode) + ")" : std::string();
}

bool isQuietReport(const ErrorReport& r) {
  if (!r.canDefault) return false;
  return (r.gencode == EG_OPEN && r.oscode == OS_SHARING_VIOLATION) || r.gencode == EG_APPENDLOCK;
}

ErrorAction StandardErrorHandler::handle(Runtime& rt, const ErrorReport& r) {
  if (isQuietReport(r)) {
    rt.netErr = true;
    return ErrorAction::Default;
  }
  return alert(rt, r);
}

ErrorAction StandardErrorHandler::alert(Runtime& rt, const ErrorReport& r) {
  std::cerr << r.text();
  if (!r.dosLine().empty()) std::cerr << " " << r.dosLine();
  std::cerr << "\n[Q]uit" << (r.canRetry ? " [R]etry" : "") << (r.canDefault ? " [D]efault" : "") << "? "
            << std::flush;
  std::string line;
  while (std::getline(std::cin, line)) {
    char c = line.empty() ? ' ' : char(std::toupper(static_cast<unsigned char>(line[0])));
    if (c == 'Q') quitFromError(rt, r);
    if (c == 'R' && r.canRetry) return ErrorAction::Retry;
    if (c == 'D' && r.canDefault) return ErrorAction::Default;
  }
  // No one to ask: go on where the report allows it, else stop.
  if (r.canDefault) return ErrorAction::Default;
  quitFromError(rt, r);
}

void writeErrorLog(Runtime& rt, const ErrorReport& r) {
  std::string log;
  std::time_t now = std::time(nullptr);
  char stamp[64];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  log += std::string("Date and time: ") + stamp + "\r\n\r\n";
  log += r.text() + "\r\n";
  if (!r.dosLine().empty()) log += r.dosLine() + "\r\n";
  log += "Subsystem: " + r.subsystem + "  Generic code: " + std::to_string(r.gencode) +
         "  Subcode: " + std::to_string(r.subcode) + "\r\n";
  log += "Operation: " + r.operation + "  File: " + r.filename + "  OS code: " + std::to_string(r.oscode) + "\r\n";
  for (size_t i = 0; i < r.args.size(); ++i) log += "Argument " + std::to_string(i + 1) + ": " + outputText(r.args[i]) + "\r\n";
  log += "\r\nSettings:\r\n";
  const int ids[] = {1, 6, 7, 8, 9, 10, 11, 12, 17, 20, 23, 24, 25, 47, 105, 106, 107, 110, 112, 116};
  for (int id : ids) log += "  " + std::to_string(id) + ": " + outputText(rt.settings.get(id)) + "\r\n";
  log += "\r\nWork areas:\r\n";
  log += rt.areas ? rt.areas->describe() : std::string("  none\r\n");
  log += "\r\nProcedure trace:\r\n";
  for (const auto& e : rt.trace.callers()) log += "  " + e.name + " (" + std::to_string(e.line) + ")\r\n";
  log += "\r\nScreen:\r\n";
  for (int row = 0; row < rt.screen.rows(); ++row) log += rt.screen.rowText(row) + "\r\n";
  int h = rt.files.create("error.log");
  if (h < 0) return;
  rt.files.write(h, log.data(), int64_t(log.size()));
  rt.files.close(h);
}

void quitFromError(Runtime& rt, const ErrorReport& r) {
  rt.out.qout(rt, {Value(r.text())});
  if (!r.dosLine().empty()) rt.out.qout(rt, {Value(r.dosLine())});
  for (const auto& e : rt.trace.callers())
    rt.out.qout(rt, {Value("Called from " + e.name + "(" + std::to_string(e.line) + ")")});
  writeErrorLog(rt, r);
  throw ProgramEnd{1};
}
