// Alt+W and Alt+B driven through the viewer with typed keys: the prompt, the
// messages, the files written and the window left as it was.
#include "core/settings.h"
#include "runtime/set.h"
#include "storage/areas.h"
#include "storage/dbf_area.h"
#include "tests/viewer_export/export_fixture.h"

namespace {

const std::string kPromptTxt = "Kopiowac do pliku TXT:";
const std::string kPromptDbf = "Kopiowac do pliku DBF:";

std::string promptRow(const std::string& prompt, const std::string& value) {
  std::string row = prompt + " " + value;
  row.resize(80, ' ');
  return row;
}

class CopyCommandsTest : public ExportFixture {
 protected:
  CopyCommandsTest() { writeReport(); }
};

TEST_F(CopyCommandsTest, TextCopyNameInCapitalsFileCaseFromTheSetting) {
  struct Case {
    const char* fileCase;
    const char* onDisk;
  } cases[] = {{"MIXED", "KOPIA.TXT"}, {"LOWER", "kopia.txt"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fileCase);
    SET(rt, SET_FILECASE, Value(c.fileCase));
    term().messages.clear();
    shots.clear();
    type({K_ALT_W});
    typeText("kopia.txt");
    type({K_ENTER, kShot});
    READTEXT(rt, kReport);

    EXPECT_TRUE(promptShown(promptRow(kPromptTxt, "KOPIA.TXT" + std::string(16, ' '))));
    EXPECT_EQ(term().messages,
              (std::vector<std::string>{"Kopiuje zdublowa.prn -> KOPIA.TXT", "Skopiowano do KOPIA.TXT"}));
    EXPECT_EQ(dir.read(c.onDisk), "M INDEKS  NEW_INDEKS\n01 AB12  XY99\n\x0c\n");
    // Only the name the setting gives was written.
    EXPECT_EQ(filesOnDisk(), (std::vector<std::string>{c.onDisk, kReport}));
    // The viewer stayed open on its window and the prompt row is gone.
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0][0].substr(0, 20), "M INDEKS  NEW_INDEKS");
    EXPECT_EQ(shots[0][24].substr(0, 12), "zdublowa.prn");
    std::filesystem::remove(dir.path() + "/" + c.onDisk);
  }
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(CopyCommandsTest, SecondCopyOffersTheFirstNameAndReplacesTheFile) {
  dir.write("A1", std::string(1000, 'z'));
  type({K_ALT_W});
  typeText("a1");
  type({K_ENTER, K_ALT_W, K_ENTER});
  READTEXT(rt, kReport);
  EXPECT_TRUE(promptShown(promptRow(kPromptTxt, "A1" + std::string(23, ' '))));
  // The second prompt came up with the name already in it.
  int offered = 0;
  for (const auto& r : term().rows24)
    if (r == promptRow(kPromptTxt, "A1" + std::string(23, ' '))) ++offered;
  EXPECT_GE(offered, 2);
  EXPECT_EQ(term().messages, (std::vector<std::string>{"Kopiuje zdublowa.prn -> A1", "Skopiowano do A1",
                                                       "Kopiuje zdublowa.prn -> A1", "Skopiowano do A1"}));
  EXPECT_EQ(dir.read("A1"), "M INDEKS  NEW_INDEKS\n01 AB12  XY99\n\x0c\n");
}

// A name typed with Polish letters arrives as code page 852 bytes; on disk
// it is UTF-8, so that other programs show it, while the messages show it in
// the code page as typed.
TEST_F(CopyCommandsTest, TypedPolishNameIsAFileOtherProgramsCanRead) {
  SET(rt, SET_FILECASE, Value("LOWER"));
  type({K_ALT_W});
  typeText("\x88\xA5ka.txt");  // "łąka.txt"
  type({K_ENTER});
  READTEXT(rt, kReport);
  EXPECT_EQ(term().messages, (std::vector<std::string>{"Kopiuje zdublowa.prn -> \x88\xA5KA.TXT",
                                                       "Skopiowano do \x88\xA5KA.TXT"}));
  EXPECT_EQ(filesOnDisk(), (std::vector<std::string>{kReport, "\xC5\x82\xC4\x85ka.txt"}));
  EXPECT_EQ(dir.read("\xC5\x82\xC4\x85ka.txt"), "M INDEKS  NEW_INDEKS\n01 AB12  XY99\n\x0c\n");
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(CopyCommandsTest, NothingIsCopiedWithoutEnterOrWithoutAName) {
  struct Case {
    const char* what;
    int command;
    std::string typed;
    int last;
    const char* message;
  } cases[] = {
      {"Esc, text", K_ALT_W, "plik", K_ESC, "Nie kopiuje (brak Enter)"},
      {"Esc, table", K_ALT_B, "plik", K_ESC, "Nie kopiuje (brak Enter)"},
      // Typing past the field's end ends the reading with that character.
      {"field filled to its end", K_ALT_W, std::string(25, 'q'), 0, "Nie kopiuje (brak Enter)"},
      {"no name, text", K_ALT_W, "", K_ENTER, "Nie kopiuje (nie podano pliku)"},
      {"no name, table", K_ALT_B, "", K_ENTER, "Nie kopiuje (nie podano pliku)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    term().messages.clear();
    type({c.command});
    typeText(c.typed);
    if (c.last) type({c.last});
    READTEXT(rt, kReport);
    EXPECT_EQ(term().messages, std::vector<std::string>{c.message});
    EXPECT_EQ(filesOnDisk(), std::vector<std::string>{kReport});
  }
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(CopyCommandsTest, TableCopyWithoutATableLeavesBrakBazyStanding) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 30; ++i) lines.push_back("Line " + std::to_string(i));
  dir.write("long.prn", crlf(lines));
  type({K_ALT_B});
  typeText("kopia");
  type({K_ENTER, kShot, K_DOWN, kShot});
  READTEXT(rt, "long.prn");
  EXPECT_EQ(term().messages, std::vector<std::string>{"Brak bazy"});
  ASSERT_EQ(shots.size(), 2u);
  // The window stays on the screen after the command, over the report ...
  EXPECT_NE(shots[0][17].find("Brak bazy"), std::string::npos);
  EXPECT_EQ(static_cast<unsigned char>(shots[0][15][30]), 0xC9);
  EXPECT_EQ(shots[0][0].substr(0, 7), "Line 1 ");
  // ... until the viewer next redraws its window.
  EXPECT_EQ(shots[1][17].find("Brak bazy"), std::string::npos);
  EXPECT_EQ(shots[1][17].substr(0, 8), "Line 19 ");
  EXPECT_EQ(filesOnDisk(), (std::vector<std::string>{"long.prn", kReport}));
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(CopyCommandsTest, CopyTakesTheFileShownWhenTheReportWentToAFallbackName) {
  // PLIK still names the old report that could not be freed; the viewer
  // shows the fresh one.
  dir.write(kReport, "stale\r\n");
  dir.write("zdublo51.prn", "fresh\r\n");
  type({K_ALT_W});
  typeText("k");
  type({K_ENTER});
  READTEXT(rt, "zdublo51.prn");
  EXPECT_EQ(term().messages, (std::vector<std::string>{"Kopiuje zdublo51.prn -> K", "Skopiowano do K"}));
  EXPECT_EQ(dir.read("K"), "fresh\n");
}

TEST_F(CopyCommandsTest, TargetThatCannotBeWrittenIsNotReportedAsCopied) {
  // The report itself, held open by the viewer, can be neither deleted nor
  // overwritten; the message says so and the report keeps its bytes.
  const std::string before = dir.read(kReport);
  type({K_ALT_W});
  typeText(kReport);
  type({K_ENTER});
  READTEXT(rt, kReport);
  EXPECT_EQ(term().messages, (std::vector<std::string>{"Kopiuje zdublowa.prn -> ZDUBLOWA.PRN",
                                                       "Nie skopiowano do ZDUBLOWA.PRN"}));
  EXPECT_EQ(dir.read(kReport), before);
  EXPECT_EQ(filesOnDisk(), std::vector<std::string>{kReport});
}

class TableCopyTest : public CopyCommandsTest {
 protected:
  // Creates "mapkod.dbf" with the given codes in physical order.
  void makeTable(const std::vector<std::string>& codes) {
    DbfArea t(rt);
    FieldInfo f;
    f.name = "INDEKS";
    f.type = f.raw = 'C';
    f.length = 6;
    ASSERT_TRUE(t.addField(f));
    f.name = "ILOSC";
    f.type = f.raw = 'N';
    f.length = 5;
    ASSERT_TRUE(t.addField(f));
    OpenInfo info;
    info.file = "mapkod";
    ASSERT_TRUE(t.create(info));
    for (size_t i = 0; i < codes.size(); ++i) {
      ASSERT_TRUE(t.append(false));
      ASSERT_TRUE(t.putValue(1, Value(codes[i])));
      ASSERT_TRUE(t.putValue(2, Value(int(i + 1))));
    }
    ASSERT_TRUE(t.close());
  }
};

TEST_F(TableCopyTest, CopiesVisibleRecordsInIndexOrderAndReturnsToTheRecord) {
  SET(rt, SET_FILECASE, Value("LOWER"));
  makeTable({"CCC", "AAA", "DDD", "BBB"});
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "mapkod"));
  DBCREATEINDEX(rt, "mapkod", "indeks", [&] { return fieldGet(rt, "", "INDEKS"); });
  DBGOTO(rt, Value(3));
  DBDELETE(rt);  // DDD: hidden from the copy even with deleted records shown
  DBGOTO(rt, Value(1));
  ASSERT_FALSE(rt.settings.on(SET_DELETED));

  type({K_ALT_B});
  typeText("kopia");
  type({K_ENTER, kShot});
  READTEXT(rt, kReport);

  EXPECT_TRUE(promptShown(promptRow(kPromptDbf, "KOPIA" + std::string(20, ' '))));
  EXPECT_EQ(term().messages, std::vector<std::string>{"Skopiowano do KOPIA"});
  EXPECT_EQ(RECNO(rt), 1) << "back on the record that was current";
  EXPECT_EQ(SELECT(rt), 1);
  EXPECT_TRUE(dir.exists("kopia.dbf"));
  ASSERT_EQ(shots.size(), 1u) << "the viewer stayed open";

  // The copy, read back with the table engine: the visible records in index
  // order, with both fields, none deleted.
  ASSERT_TRUE(DBUSEAREA(rt, true, "", "kopia", "kopia"));
  std::string got;
  for (DBGOTOP(rt); !DBEOF(rt); DBSKIP(rt, 1))
    got += TRIM(fieldGet(rt, "FIELD", "INDEKS").str()) + "=" + STR(fieldGet(rt, "FIELD", "ILOSC"), 1) +
           (DELETED(rt) ? "D" : "") + " ";
  EXPECT_EQ(got, "AAA=2 BBB=4 CCC=1 ");
  EXPECT_EQ(RECCOUNT(rt), 3);
  DBCLOSEALL(rt);
  EXPECT_TRUE(errors->reports.empty());
}

}  // namespace
