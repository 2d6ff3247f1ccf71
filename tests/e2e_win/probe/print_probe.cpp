// Tries the printing calls of the Windows printer paths under Wine and says
// what each returned; tests/e2e_win/print_probe.sh runs it against a private
// CUPS server whose queue prints into a file.
//
//   print_probe list                 the printers, the default one, the profile
//   print_probe raw PRINTER TEXT     a spooler job of data type "RAW"
//   print_probe gdi PRINTER TEXT     a GDI document of one page with TEXT (code
//                                    page 852) on it
// TEXT "@FILE" stands for the bytes of FILE.
//   print_probe device NAME          opens NAME (such as LPT1) as a file and
//                                    writes a line to it
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

void report(const char* what, bool ok) {
  std::printf("%s: %s", what, ok ? "ok" : "FAILED");
  if (!ok) std::printf(" (error %lu)", GetLastError());
  std::printf("\n");
}

int list() {
  DWORD needed = 0, count = 0;
  const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
  EnumPrintersA(flags, nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed ? needed : 1);
  const bool ok = EnumPrintersA(flags, nullptr, 2, buf.data(), needed, &needed, &count);
  report("EnumPrintersA", ok);
  const auto* p = reinterpret_cast<const PRINTER_INFO_2A*>(buf.data());
  for (DWORD i = 0; ok && i < count; ++i)
    std::printf("printer '%s' port '%s' driver '%s' status 0x%lx attributes 0x%lx jobs %lu\n", p[i].pPrinterName,
                p[i].pPortName ? p[i].pPortName : "", p[i].pDriverName ? p[i].pDriverName : "", p[i].Status,
                p[i].Attributes, p[i].cJobs);
  char def[256] = "";
  DWORD size = sizeof def;
  report("GetDefaultPrinterA", GetDefaultPrinterA(def, &size));
  std::printf("default '%s'\n", def);
  char profile[256] = "";
  GetProfileStringA("windows", "device", "", profile, sizeof profile);
  std::printf("profile windows/device '%s'\n", profile);
  return 0;
}

int raw(const char* printer, const std::string& text) {
  HANDLE h = nullptr;
  bool ok = OpenPrinterA(const_cast<char*>(printer), &h, nullptr);
  report("OpenPrinterA", ok);
  if (!ok) return 1;
  DWORD needed = 0;
  GetPrinterA(h, 2, nullptr, 0, &needed);
  std::vector<BYTE> info(needed ? needed : 1);
  ok = GetPrinterA(h, 2, info.data(), needed, &needed);
  report("GetPrinterA", ok);
  if (ok) std::printf("status 0x%lx\n", reinterpret_cast<PRINTER_INFO_2A*>(info.data())->Status);
  DOC_INFO_1A doc{const_cast<char*>("mapkod raw"), nullptr, const_cast<char*>("RAW")};
  const DWORD job = StartDocPrinterA(h, 1, reinterpret_cast<BYTE*>(&doc));
  report("StartDocPrinterA RAW", job != 0);
  DWORD written = 0;
  report("WritePrinter", WritePrinter(h, const_cast<char*>(text.data()), DWORD(text.size()), &written));
  std::printf("written %lu of %zu\n", written, text.size());
  report("EndDocPrinter", EndDocPrinter(h));
  report("ClosePrinter", ClosePrinter(h));
  return 0;
}

int gdi(const char* printer, const std::string& text) {
  HDC dc = CreateDCA("WINSPOOL", printer, nullptr, nullptr);
  report("CreateDCA", dc != nullptr);
  if (!dc) return 1;
  std::printf("dpi %dx%d page %dx%d\n", GetDeviceCaps(dc, LOGPIXELSX), GetDeviceCaps(dc, LOGPIXELSY),
              GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES));
  DOCINFOA doc{};
  doc.cbSize = sizeof doc;
  doc.lpszDocName = "mapkod gdi";
  report("StartDocA", StartDocA(dc, &doc) > 0);
  report("StartPage", StartPage(dc) > 0);
  HFONT font = CreateFontA(-MulDiv(10, GetDeviceCaps(dc, LOGPIXELSY), 72), 0, 0, 0, FW_NORMAL, 0, 0, 0,
                           EASTEUROPE_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                           FIXED_PITCH | FF_MODERN, "Courier New");
  report("CreateFontA", font != nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  char face[64] = "";
  GetTextFaceA(dc, sizeof face, face);
  std::printf("font '%s'\n", face);
  // The report's bytes are code page 852; the font draws Unicode.
  const int n = MultiByteToWideChar(852, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) MultiByteToWideChar(852, 0, text.data(), int(text.size()), wide.data(), n);
  report("TextOutW", TextOutW(dc, 300, 300, wide.data(), int(wide.size())));
  report("EndPage", EndPage(dc) > 0);
  report("EndDoc", EndDoc(dc) > 0);
  SelectObject(dc, old);
  DeleteObject(font);
  DeleteDC(dc);
  return 0;
}

int device(const char* name) {
  HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  report("CreateFileA", h != INVALID_HANDLE_VALUE);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD n = 0;
  report("WriteFile", WriteFile(h, "device bytes\r\n", 14, &n, nullptr) && n == 14);
  CloseHandle(h);
  return 0;
}

std::string textArgument(const char* arg) {
  if (arg[0] != '@') return arg;
  std::string bytes;
  if (FILE* f = std::fopen(arg + 1, "rb")) {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
    std::fclose(f);
  }
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "list") return list();
  if (mode == "raw" && argc > 3) return raw(argv[2], textArgument(argv[3]));
  if (mode == "gdi" && argc > 3) return gdi(argv[2], textArgument(argv[3]));
  if (mode == "device" && argc > 2) return device(argv[2]);
  std::fprintf(stderr, "usage: print_probe list | raw PRINTER TEXT | gdi PRINTER TEXT | device NAME\n");
  return 2;
}
