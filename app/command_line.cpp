#include "app/command_line.h"

#include <string>
#include <string_view>

#include "app/version_text.h"

namespace {

// The user's texts are Polish without diacritics, as everywhere in the program.
constexpr std::string_view kUsage =
    "Uzycie: mapkod [-h | --help | /? | /h | /help | --version]\n"
    "\n"
    "mapkod zmienia indeksy towarow w tabelach programu magazynowego wedlug\n"
    "tabeli MAPKOD.DBF (magazyn MAG, stary indeks INDEKS, nowy NEW_INDEKS).\n"
    "\n"
    "Uruchomiony bez argumentow pracuje w biezacym katalogu danych, w terminalu\n"
    "o co najmniej 80 kolumnach i 25 wierszach:\n"
    "  - czyta MAPKOD.DBF i racho.ini, znaczy w MAPKOD.DBF zdublowane nowe indeksy,\n"
    "  - zapisuje raport zdublowa.prn i pokazuje go (wydruk, kopia, PDF, poczta),\n"
    "  - po odpowiedzi T na \"Podmienic ?\" zmienia pole INDEKS w AS.DBF i DOW.DBF,\n"
    "  - zostawia obok pliki indeksow mapkod_.ntx i mapkod.ntx,\n"
    "    a po wyjsciu z raportu bledu (Quit) plik error.log.\n"
    "\n"
    "Argumenty:\n"
    "  -h, --help, /?, /h, /help   ten opis\n"
    "  --version                   nazwa i wersja programu\n"
    "\n"
    "Kody wyjscia:\n"
    "  0  praca zakonczona\n"
    "  1  przerwana z raportu bledu (Quit), klawiszem Alt+C lub Ctrl+C,\n"
    "     albo brak terminala o wymaganej wielkosci\n"
    "  2  nieznany argument albo blad wewnetrzny\n";

// An argument is shown back as the user typed it, except that bytes which a
// terminal would act on are written as \xNN, so echoing it cannot move the
// cursor or change the terminal's modes.
std::string shown(std::string_view arg) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string s;
  for (unsigned char c : arg) {
    if (c < 0x20 || c == 0x7f || c == '\\') {
      s += "\\x";
      s += kHex[c >> 4];
      s += kHex[c & 15];
    } else {
      s += char(c);
    }
  }
  return s;
}

// The help's spellings: those of Linux, and those of Windows programs, whose
// switches take any case (/?, /h, /H, /help, /HELP).
bool asksForHelp(std::string_view arg) {
  if (arg == "-h" || arg == "--help" || arg == "/?") return true;
  if (arg.size() < 2 || arg[0] != '/') return false;
  std::string word;
  for (char c : arg.substr(1)) word += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return word == "h" || word == "help";
}

bool print(std::FILE* to, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), to) == text.size() && std::fflush(to) == 0;
}

}  // namespace

std::optional<int> answerArguments(int argc, const char* const* argv, std::FILE* out, std::FILE* err) {
  if (argc < 2) return std::nullopt;
  bool help = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (asksForHelp(arg)) {
      help = true;
    } else if (arg != "--version") {
      print(err, "mapkod: nieznany argument \"" + shown(arg) + "\"; opis: mapkod --help\n");
      return kExitFailed;
    }
  }
  // Output that did not arrive (a full disk, a closed pipe) is a failure.
  const bool written = help ? print(out, kUsage) : print(out, std::string("mapkod ") + kVersionText + "\n");
  return written ? kExitOk : kExitFailed;
}
