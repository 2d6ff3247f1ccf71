#include "os/win32/command_line.h"

namespace os::win32 {
namespace {

void appendQuoted(std::wstring& out, const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    out += arg;
    return;
  }
  out += L'"';
  size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count as escapes only before a quote.
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out += c;
  }
  // Before the closing quote they would escape it: double them.
  out.append(backslashes * 2, L'\\');
  out += L'"';
}

}  // namespace

std::wstring commandLine(const std::vector<std::wstring>& argv) {
  std::wstring out;
  for (size_t i = 0; i < argv.size(); ++i) {
    if (i == 0) {
      out += L'"';
      out += argv[0];
      out += L'"';
    } else {
      out += L' ';
      appendQuoted(out, argv[i]);
    }
  }
  return out;
}

}  // namespace os::win32
