// What the viewer tests share: a runtime on the headless terminal in a fresh
// directory, a key script, and screen pictures taken while the viewer runs.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "console/headless_terminal.h"
#include "console/keyboard.h"
#include "runtime/runtime.h"
#include "tests/support/testing.h"

// One picture of the screen: 25 text rows and their colour attributes, and
// whether the viewer redrew its window since the picture before.
struct Shot {
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attrs;
  bool redrawn = true;
};

class ViewerFixture : public ::testing::Test {
 protected:
  // The key that takes a picture: the calculator key, which never moves the
  // window. The picture procedure leaves a mark in the window's top-right
  // cell; a redraw wipes it, so the next picture tells whether one happened.
  static constexpr int kShot = K_ALT_K;
  static constexpr uint8_t kMark = 0x01;

  ViewerFixture() {
    errors = &recordErrors(rt);
    rt.procs.add("VIEW_ALT_K", [this](Runtime& r, ProcArgs&) -> Value {
      Shot s;
      s.redrawn = r.screen.at(0, 79).ch != kMark;
      for (int i = 0; i < 25; ++i) {
        s.rows.push_back(r.screen.rowText(i));
        std::vector<uint8_t> a;
        for (int c = 0; c < 80; ++c) a.push_back(r.screen.at(i, c).attr);
        s.attrs.push_back(a);
      }
      shots.push_back(s);
      r.screen.at(0, 79).ch = kMark;
      return Value();
    });
  }

  HeadlessTerminal& term() { return static_cast<HeadlessTerminal&>(rt.terminal()); }

  // Keys typed one after the other with pauses between them, so that none
  // arrives while the viewer redraws (keys typed then are dropped).
  void type(std::initializer_list<int> keys) {
    for (int k : keys) {
      when_ += 10000;
      term().pushKeyAfter(k, when_ - term().clock());
    }
  }

  // The 24 window rows for these lines (blank rows below them) and the
  // status line.
  static std::vector<std::string> window(const std::vector<std::string>& lines,
                                         const std::string& status) {
    std::vector<std::string> rows;
    for (int i = 0; i < 24; ++i) rows.push_back(pad(i < int(lines.size()) ? lines[size_t(i)] : ""));
    rows.push_back(status);
    return rows;
  }
  static std::string pad(std::string s) {
    s.resize(80, ' ');
    return s;
  }
  static std::string statusLine(const std::string& name) {
    std::string s = name;
    if (s.size() < 23) s.resize(23, ' ');
    return s + "Keys: \x18\x19\x1b\x1a PgUp PgDn     F5-Druk (Alt_F5)     Esc-Wyjscie";
  }
  // "Line 01" .. "Line nn".
  static std::vector<std::string> numbered(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back((i < 10 ? "Line 0" : "Line ") + std::to_string(i));
    return v;
  }
  static std::string crlfFile(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
  }

  TempDir dir;
  Runtime rt;
  RecordingErrors* errors = nullptr;
  std::vector<Shot> shots;

 private:
  int64_t when_ = 0;
};
