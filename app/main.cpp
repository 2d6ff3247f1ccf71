// The program's entry: builds the runtime on the terminal, runs MAIN, and on
// every way out closes the tables (so nothing written is lost) and gives the
// terminal back as it was.
#include <cstdio>
#include <exception>
#include <iostream>

#include "job/mapkod_main.h"
#include "platform/runtime.h"

namespace {

int run() {
  Runtime rt;
  registerJob(rt);
  int code = 0;
  try {
    MAIN(rt);
  } catch (const ProgramEnd& end) {
    code = end.code;
  }
  if (rt.areas) rt.areas->closeAll(rt);
  rt.out.closePrinter();
  rt.screen.flush();
  // Until the terminal backend shows the screen itself, print what MAIN left
  // on it, up to the cursor row.
  for (int row = 0; row <= rt.screen.row() && row < rt.screen.rows(); ++row) {
    std::string text = rt.screen.rowText(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    std::cout << text << '\n';
  }
  return code;
}

}  // namespace

int main() {
  try {
    return run();
  } catch (const std::exception& e) {
    std::cerr << "mapkod: " << e.what() << '\n';
    return 2;
  }
}
