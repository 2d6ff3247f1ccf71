// What the copy and export tests share: a runtime on a headless terminal that
// remembers the message windows and prompt rows it was shown, a report file
// in a fresh directory, keys typed into the viewer, and pictures of the
// screen taken while the viewer runs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/headless_terminal.h"
#include "console/keyboard.h"
#include "console/screen.h"
#include "core/text.h"
#include "pdf/pdf_zenta.h"
#include "runtime/runtime.h"
#include "storage/commands.h"
#include "tests/support/script_terminal.h"
#include "tests/support/testing.h"
#include "viewer/export_commands.h"
#include "viewer/readtext.h"

// Remembers, from every picture handed to the terminal, the text of each
// message window (rows 15-19, columns 30-72, double frame) once per showing,
// and every new content of the prompt row 24.
class RecordingTerminal : public HeadlessTerminal {
 public:
  void present(const os::ScreenImage& s, bool force) override {
    HeadlessTerminal::present(s, force);
    const bool window = s.rowCells(15)[30].ch == 0xC9 && s.rowCells(19)[72].ch == 0xBC;
    const std::string text = window ? ALLTRIM(rowText(s, 17).substr(31, 41)) : "";
    if (text != shown_ && !text.empty()) messages.push_back(text);
    shown_ = text;
    const std::string row = rowText(s, 24);
    if (rows24.empty() || rows24.back() != row) rows24.push_back(row);
  }
  std::vector<std::string> messages;
  std::vector<std::string> rows24;

 private:
  std::string shown_;
};

class ExportFixture : public ::testing::Test {
 protected:
  // The key that takes a picture of the screen; the calculator key, which
  // never moves the viewer's window.
  static constexpr int kShot = K_ALT_K;
  static constexpr const char* kReport = "zdublowa.prn";

  ExportFixture() : rt(std::make_unique<RecordingTerminal>()) {
    errors = &recordErrors(rt);
    installStorage(rt);
    registerExport(rt);
    registerPdfProcs(rt);
    rt.memvars.declarePublic("PLIK", Value(kReport));
    rt.memvars.declarePublic("STACJA", Value(1));
    rt.procs.add("VIEW_ALT_K", [this](Runtime& r, ProcArgs&) -> Value {
      std::vector<std::string> rows;
      for (int i = 0; i < 25; ++i) rows.push_back(r.screen.rowText(i));
      shots.push_back(rows);
      return Value();
    });
  }

  RecordingTerminal& term() { return static_cast<RecordingTerminal&>(rt.terminal()); }

  // Keys typed one after the other with pauses between them, so none arrives
  // while the viewer redraws or a message waits its second.
  void type(std::initializer_list<int> keys) {
    for (int k : keys) typeKey(k);
  }
  void typeText(std::string_view text) {
    for (unsigned char c : text) typeKey(c);
  }
  void typeKey(int k) {
    when_ += 10000;
    term().pushKeyAfter(k, when_ - term().clock());
  }

  // A report file of CR LF lines.
  static std::string crlf(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\r\n";
    return s;
  }
  void writeReport(const std::string& name = kReport) {
    dir.write(name, crlf({"M INDEKS  NEW_INDEKS", "01 AB12  XY99", "\x0c"}));
  }

  // Whether the prompt row was ever shown beginning with `text`.
  bool promptShown(std::string_view text) {
    const auto& rows = term().rows24;
    return std::any_of(rows.begin(), rows.end(), [&](const std::string& r) { return r.starts_with(text); });
  }

  // Names in the directory, as stored on disk.
  std::vector<std::string> filesOnDisk() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.push_back(utf8Name(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir;
  Runtime rt;
  RecordingErrors* errors = nullptr;
  std::vector<std::vector<std::string>> shots;

 private:
  int64_t when_ = 0;
};
