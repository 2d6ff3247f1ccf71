/*
 * Borrows the status row for a short form: __GET queues the fields, READMODAL edits them together,
 * and the saved rows return before the ending key is answered.
 */
#include "viewer/prompt_row.h"

#include "console/console.h"
#include "console/gets.h"
#include "runtime/runtime.h"
#include "viewer/readtext.h"

int PROMPT_ROW(Runtime& rt, const std::vector<PromptField>& fields) {
  const std::string saved = SAVESCREEN(rt, kStatusRow - 1, 0, kStatusRow, kViewCols - 1);
  SETCOLOR(rt, "");
  SCROLL(rt, kStatusRow, 0, kStatusRow, kViewCols - 1);
  SETCURSOR(rt, 1);
  for (const auto& f : fields) {
    SAY(rt, kStatusRow, f.col, f.prompt);
    // An 8-character prompt at column 10 puts its entry at column 19.
    __GET(rt, kStatusRow, f.col + int(f.prompt.size()) + 1, f.var, f.picture);
  }
  READMODAL(rt);
  SETCURSOR(rt, 0);
  SETCOLOR(rt, "N/W");
  RESTSCREEN(rt, kStatusRow - 1, 0, kStatusRow, kViewCols - 1, saved);
  return LASTKEY(rt);
}
