// Started by process_test.cpp as a stand-in mailer. Writes to "args.bin" in
// its current directory what it received: the types of its standard handles,
// then every argument as CommandLineToArgvW splits the command line (each a
// 32-bit count of UTF-16 units and the units, so any character survives).
// Prints to its standard output and error, which must go nowhere, and ends
// with the code in MAPKOD_CHILD_EXIT (0 when unset). With MAPKOD_CHILD_SIGNAL
// set to a handle's number, it sets that event, which it can only when the
// handle was inherited.
#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const char* kind(DWORD std) {
  switch (GetFileType(GetStdHandle(std))) {
    case FILE_TYPE_CHAR: return "char";
    case FILE_TYPE_DISK: return "disk";
    case FILE_TYPE_PIPE: return "pipe";
    default: return "none";
  }
}

}  // namespace

int main() {
  std::string out = std::string(kind(STD_INPUT_HANDLE)) + " " + kind(STD_OUTPUT_HANDLE) + " " +
                    kind(STD_ERROR_HANDLE) + "\n";
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 0; argv && i < argc; ++i) {
    const std::wstring arg = argv[i];
    const uint32_t n = uint32_t(arg.size());
    out.append(reinterpret_cast<const char*>(&n), sizeof n);
    out.append(reinterpret_cast<const char*>(arg.data()), arg.size() * sizeof(wchar_t));
  }
  LocalFree(argv);
  if (FILE* f = std::fopen("args.bin", "wb")) {
    std::fwrite(out.data(), 1, out.size(), f);
    std::fclose(f);
  }
  std::printf("sent\n");
  std::fprintf(stderr, "noise\n");
  if (const char* signal = std::getenv("MAPKOD_CHILD_SIGNAL"))
    SetEvent(reinterpret_cast<HANDLE>(uintptr_t(std::strtoull(signal, nullptr, 10))));
  const char* code = std::getenv("MAPKOD_CHILD_EXIT");
  return code ? std::atoi(code) : 0;
}
