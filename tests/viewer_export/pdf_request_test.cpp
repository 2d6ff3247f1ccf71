// Alt+P: the request file is a text copy of the report, the viewer closes,
// and the report capture turns the request into a PDF afterwards.
#include "console/console.h"
#include "tests/viewer_export/export_fixture.h"
#include "viewer/view_druk.h"

namespace {

using PdfRequestTest = ExportFixture;

// Station numbers of one and two digits are both tried, because the request name carries two
// digits: 1 gives PDF01.TXT and 12 gives PDF12.TXT.
TEST_F(PdfRequestTest, RequestFileIsATextCopyAndTheViewerCloses) {
  writeReport();
  struct Case {
    double station;
    const char* request;
  } cases[] = {{1, "PDF01.TXT"}, {12, "PDF12.TXT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    rt.memvars.declarePublic("STACJA", Value(c.station));
    shots.clear();
    // The picture key is queued behind Alt+P, so a viewer that stayed open would take it and fill
    // `shots`.
    type({K_ALT_P, kShot});
    READTEXT(rt, kReport);
    EXPECT_EQ(dir.read(c.request), "M INDEKS  NEW_INDEKS\n01 AB12  XY99\n\x0c\n");
    EXPECT_TRUE(shots.empty()) << "the viewer closed at once";
    EXPECT_EQ(term().pending(), 1u) << "the key after Alt+P was left for whoever reads next";
    // Takes the leftover picture key off the queue; otherwise the next station's viewer would read
    // it before its own Alt+P.
    INKEY(rt, 0);
  }
  EXPECT_TRUE(errors->reports.empty());
}

TEST_F(PdfRequestTest, ReportCaptureConsumesTheRequestAndWritesThePdf) {
  rt.procs.add("RAPORT", [](Runtime& r, ProcArgs&) -> Value {
    r.out.qqout(r, {Value("M INDEKS")});
    r.out.qout(r, {Value("01 AB12")});
    r.out.qout(r, {});
    return Value();
  });
  dir.write("PDF.TXT", "");
  // Queued beforehand, since VIEW_DRUK runs the viewer itself and returns only after it closes.
  type({K_ALT_P});
  EXPECT_TRUE(VIEW_DRUK(rt, "Raport", kReport));
  EXPECT_FALSE(dir.exists("PDF01.TXT")) << "the request was consumed";
  EXPECT_EQ(dir.read("PDF/lowa.PDF").substr(0, 5), "%PDF-");
  EXPECT_EQ(rt.var("PLIK").str(), kReport);
  EXPECT_TRUE(errors->reports.empty());
}

}  // namespace
