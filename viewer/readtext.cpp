/*
 * Pages through an open file by byte offsets. READTEXT opens it, draws the first window and enters
 * the loop in PROCESS_KEY, which passes keys to applyKey and then lets DISP_ARRAY paint. Vertical
 * moves set the read position and call FILL_ARRAY, which leaves it just behind the last row read;
 * the next downward move relies on that. Sideways moves change only wyrown.
 */
#include "viewer/readtext.h"

#include <algorithm>

#include "console/console.h"
#include "console/keyboard.h"
#include "core/files.h"
#include "runtime/proc.h"
#include "runtime/runtime.h"
#include "viewer/textfile.h"
#include "viewer/viewer_keys.h"

namespace {

constexpr const char* kTextColor = "N/W";

// The status line's text after the padded file name; "^V<>" is painted over
// with the arrow glyphs (bytes 24, 25, 27, 26).
constexpr std::string_view kStatusKeys =
    "Keys: ^V<> PgUp PgDn     F5-Druk (Alt_F5)     Esc-Wyjscie";
constexpr std::string_view kStatusArrows = "\x18\x19\x1b\x1a PgUp PgDn";

}  // namespace

TextViewer::TextViewer(Runtime& r, std::string_view fileName) : rt(r), plikTekstowy(fileName) {
  tex1.fill(0);
  tex2.fill(std::string(kViewCols, ' '));
}

TextViewer::~TextViewer() { close(); }

bool TextViewer::open() {
  handle = rt.files.open(plikTekstowy, FO_READ | FO_SHARED).handle;
  if (handle < 0) return false;
  textEof = rt.files.size(handle).bytes;
  return true;
}

// Resetting the handle makes a second call harmless: READTEXT closes explicitly, then the
// destructor calls this again.
void TextViewer::close() {
  if (handle >= 0) rt.files.close(handle);
  handle = -1;
}

int64_t TextViewer::readPos() const { return rt.files.seek(handle, 0, FS_RELATIVE); }

void TextViewer::setReadPos(int64_t pos) { rt.files.seek(handle, pos, FS_SET); }

void TextViewer::toTop() {
  setReadPos(0);
  FILL_ARRAY(*this);
  // No line starts at -1, so DISP_ARRAY repaints even when the window was already at the top.
  lTex11 = -1;
}

void TextViewer::applyKey(int key) {
  switch (key) {
    case K_UP:
    case K_PGUP:
      if (tex1[0] != 0) {
        REWIND(rt, handle, key == K_UP ? 1 : kViewRows, tex1[0]);
        FILL_ARRAY(*this);
      }
      return;
    case K_DOWN:
      if (readPos() < textEof) {
        // More text behind the window means all 24 rows were filled, so tex1[1] is a real line
        // start.
        setReadPos(tex1[1]);
        FILL_ARRAY(*this);
      }
      return;
    case K_PGDN:
      // FILL_ARRAY continues from the read position, so the new top row is the line after the old
      // bottom one.
      if (readPos() < textEof) FILL_ARRAY(*this);
      return;
    case K_CTRL_PGUP:
      setReadPos(0);
      FILL_ARRAY(*this);
      return;
    case K_CTRL_PGDN:
      REWIND(rt, handle, kViewRows, textEof);
      FILL_ARRAY(*this);
      return;
    case K_RIGHT:
      wyrown = wyrown < kMaxWyrown ? wyrown + 8 : kMaxWyrown;
      return;
    case K_LEFT:
      // The first column must stay at least 1, because DISP_ARRAY subtracts 1 and converts to an
      // unsigned offset; 12 gives 4, then 1.
      wyrown = wyrown > 8 ? wyrown - 8 : 1;
      return;
    case K_END:
      wyrown = wyrown < 400 ? wyrown + 40 : kMaxWyrown;
      return;
    case K_HOME:
      wyrown = wyrown > 40 ? wyrown - 40 : 1;
      return;
    case K_ENTER:
      wyrown = 1;
      return;
    default:
      break;
  }
  const char* proc = viewerCommandProc(key);
  if (proc == nullptr || !rt.procs.has(proc)) return;
  ProcArgs args{Value(plikTekstowy)};
  if (rt.procs.call(rt, proc, args).log()) toTop();
}

// Reads one line before testing for the end, so an empty file still gets a row. With three lines,
// rows 3 to 23 become blank and start at textEof.
void FILL_ARRAY(TextViewer& v) {
  int i = 0;
  while (i < kViewRows) {
    v.tex1[i] = v.readPos();
    v.tex2[i] = FREADLINE(v.rt, v.handle);
    ++i;
    if (v.readPos() >= v.textEof) break;
  }
  for (; i < kViewRows; ++i) {
    v.tex1[i] = v.textEof;
    v.tex2[i].clear();
  }
}

int DISP_ARRAY(TextViewer& v) {
  Runtime& rt = v.rt;
  if (v.bylesTu && v.wyrown == v.lWyrown && v.tex1[0] == v.lTex11) return INKEY(rt);
  v.bylesTu = true;
  // Keys queued before a repaint are dropped, so a command that queues Esc to close the viewer
  // must not also answer true.
  CLEAR_TYPEAHEAD(rt);
  rt.screen.clear(0, 0, kViewRows - 1, kViewCols - 1, colorAttr(kTextColor));
  for (int i = 0; i < kViewRows; ++i) {
    const std::string& line = v.tex2[i];
    const size_t from = size_t(v.wyrown - 1);
    std::string shown = from < line.size() ? line.substr(from, kViewCols) : std::string();
    shown.resize(kViewCols, ' ');
    SAY(rt, i, 0, shown, kTextColor);
    v.keypress = INKEY(rt);
  }
  v.lWyrown = v.wyrown;
  v.lTex11 = v.tex1[0];
  return v.keypress;
}

int PROCESS_KEY(TextViewer& v) {
  Runtime& rt = v.rt;
  Proc p(rt, "PROCESS_KEY");
  rt.memvars.declarePrivate("PLIK_WYN", Value(std::string(25, ' ')));
  while (v.keypress != K_ESC) {
    const int k = v.keypress;
    const bool known = k == K_UP || k == K_DOWN || k == K_PGUP || k == K_PGDN || k == K_CTRL_PGUP ||
                       k == K_CTRL_PGDN || k == K_LEFT || k == K_RIGHT || k == K_HOME ||
                       k == K_END || k == K_ENTER || viewerCommandProc(k) != nullptr;
    if (known) {
      p.at();
      v.applyKey(k);
      v.keypress = DISP_ARRAY(v);
    } else {
      p.at();
      // DISP_ARRAY answers 0 when no key is pending; 0 is not a known key, so the loop comes here
      // and waits instead of spinning.
      v.keypress = INKEY(rt, 0);
    }
  }
  return 0;
}

void drawStatusLine(Runtime& rt, std::string_view fileName) {
  std::string line(fileName);
  if (line.size() < 23) line.resize(23, ' ');
  line += kStatusKeys;
  SAY(rt, kStatusRow, 0, line, "W");
  SAY(rt, kStatusRow, 0, fileName, "RG/N");
  // The fixed columns fit names of up to 23 characters: the key text then starts at 23, and its
  // arrows 6 further on, at 29.
  SAY(rt, kStatusRow, 29, kStatusArrows, "W+");
  SAY(rt, kStatusRow, 48, "F5", "W+");
  SAY(rt, kStatusRow, 69, "Esc", "W+");
}

int READTEXT(Runtime& rt, std::string_view fileName) {
  Proc p(rt, "READTEXT");
  TextViewer v(rt, fileName);
  if (v.open()) {
    rt.memvars.declarePrivate("PLIK_TEKSTOWY", Value(v.plikTekstowy));
    const std::string saved = SAVESCREEN(rt, 0, 0, kStatusRow, kViewCols - 1);
    SETCURSOR(rt, 0);
    drawStatusLine(rt, v.plikTekstowy);
    SETCOLOR(rt, kTextColor);
    v.setReadPos(0);
    FILL_ARRAY(v);
    // The key answered by this first paint is the one PROCESS_KEY examines first.
    v.keypress = DISP_ARRAY(v);
    p.at();
    PROCESS_KEY(v);
    RESTSCREEN(rt, 0, 0, kStatusRow, kViewCols - 1, saved);
    v.close();
  }
  SETCOLOR(rt, "");
  return 0;
}
