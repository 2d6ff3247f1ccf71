// The entry-field reader. Pending fields live in the memory variable GETLIST
// (each an array {row, col, variable, picture, colour}), so a procedure that
// empties GETLIST drops them, and a private GETLIST keeps a nested read apart.
//
// A field edits a buffer made from its variable through the picture; the
// buffer goes back into the variable when the field is left (Enter, arrows,
// typing past its end, a hot key), never on Esc.
#include "console/gets.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "console/color.h"
#include "console/console.h"
#include "console/console_runtime.h"
#include "core/text.h"

namespace {

// Answers a reference into the variable itself, so push_back and clear on the result act on
// GETLIST. A missing GETLIST is made as a public variable, and one holding something other than an
// array is replaced by an empty array.
Array& pendingList(ConsoleRuntime& rt) {
  Value* v = rt.memvars.find("GETLIST");
  if (!v) {
    rt.memvars.declarePublic("GETLIST", Value(Array{}));
    v = rt.memvars.find("GETLIST");
  }
  if (!v->isArray()) *v = Value(Array{});
  return v->arr();
}

// An entry that is not an array, or has fewer than five elements, gives a GetField with its
// defaults, so its variable name is empty.
GetField fieldFrom(const Value& v) {
  GetField f;
  if (!v.isArray()) return f;
  const Array& a = v.arr();
  if (a.size() >= 5) {
    f.row = int(a[0].num());
    f.col = int(a[1].num());
    f.var = a[2].str();
    f.picture = a[3].str();
    f.color = a[4].str();
  }
  return f;
}

// Template characters that stand for an input position; the others are literals shown as they are.
// The capital letters suffice because parsePicture() has already raised the template's mask
// letters.
bool isMask(char c) {
  switch (c) {
    case '9': case '#': case 'X': case '!': case 'A': case 'N': case 'L': case 'Y':
      return true;
    default:
      return false;
  }
}

// One field being edited.
class Field {
 public:
  // The picture is parsed before load(), which needs the template. The colours start from slots 4
  // and 1 of the current setting; a colour string replaces them, its part before the comma for the
  // idle field and the rest for the active one. Without a comma both states look alike.
  Field(ConsoleRuntime& rt, GetField f) : rt_(rt), f_(std::move(f)) {
    parsePicture();
    load();
    unselected_ = rt.screen.slot(4);
    selected_ = rt.screen.slot(1);
    if (!f_.color.empty()) {
      size_t comma = f_.color.find(',');
      parseColorEntry(std::string_view(f_.color).substr(0, comma), unselected_);
      if (comma != std::string::npos) parseColorEntry(std::string_view(f_.color).substr(comma + 1), selected_);
      else selected_ = unselected_;
    }
  }

  const std::string& var() const { return f_.var; }

  // The buffer from the variable.
  void load() {
    // Reads the variable anew each time, so the type may differ from the last load. A template
    // made here from the value stays for later loads, and with it the field's width.
    Value v = rt_.var(f_.var);
    type_ = v.typeLetter();
    if (type_ == 'N') {
      if (tmpl_.empty()) {
        // Without a picture a number gets a template from its own width and decimals: width 10
        // with 2 decimals gives 9999999.99, the point at index 10 - 2 - 1 = 7.
        int w = v.width() > 0 ? v.width() : 10;
        int d = v.decimals() > 0 ? v.decimals() : 0;
        tmpl_ = std::string(size_t(w), '9');
        if (d > 0) tmpl_[size_t(w - d - 1)] = '.';
      }
      buf_ = TRANSFORM(Value(v.num()), tmpl_);
      if (buf_.size() != tmpl_.size()) buf_ = PADL(buf_, tmpl_.size());
    } else if (type_ == 'C') {
      buf_ = v.str();
      if (tmpl_.empty()) tmpl_ = std::string(buf_.size(), 'X');
      // Text is padded or cut to the template's length, so that one index serves both strings.
      if (buf_.size() < tmpl_.size()) buf_ = PADR(buf_, tmpl_.size());
      else buf_.resize(tmpl_.size());
      // Literals of the template overwrite the text under them: "abcde" under XX-XX is shown as
      // "ab-de".
      for (size_t i = 0; i < buf_.size(); ++i)
        if (!isMask(tmpl_[i])) buf_[i] = tmpl_[i];
    } else {
      // Dates, logicals and the rest are shown, not edited.
      buf_ = outputText(v);
      tmpl_ = std::string(buf_.size(), ' ');
    }
    // Taken after the formatting, so that store() sees only what the user changed, not padding or
    // literals put in here.
    original_ = buf_;
    cleared_ = false;
    pos_ = firstEditable();
    offset_ = 0;
  }

  // The buffer into the variable; answers whether it changed the variable.
  bool store() {
    // Passing through a field without changing it leaves the variable as it was, even where the
    // picture shows it padded or cut.
    if (buf_ == original_) return false;
    Value nv;
    // Only input positions and the point count, so grouping characters fall out: "1,234.50" under
    // 9,999.99 becomes "1234.50", stored with width 8 and 2 decimals.
    if (type_ == 'N') {
      std::string digits;
      for (size_t i = 0; i < buf_.size(); ++i)
        if (isMask(tmpl_[i]) || tmpl_[i] == '.') digits.push_back(buf_[i]);
      std::string t = ALLTRIM(digits);
      nv = Value::number(VAL(t).num(), int(tmpl_.size()), decimals());
    } else if (type_ == 'C') {
      nv = Value(buf_);
    } else {
      return false;
    }
    rt_.memvars.assign(f_.var, nv);
    load();  // shows the value as the picture formats it
    return true;
  }

  // Where editing stands, to go on from after a hot key.
  struct Mark {
    std::string buf;
    int pos;
    bool cleared;
  };
  Mark mark() const { return {buf_, pos_, cleared_}; }
  // Shows the variable again after a hot key. When the field still reads as
  // at `m`, editing goes on where it stood; a new value starts afresh, as a
  // field just entered does.
  void reload(const Mark& m) {
    // The mark is taken before store(), so a number that the picture lays out differently from
    // what was typed also counts as new and puts the cursor back at the start.
    load();
    if (buf_ == m.buf) {
      pos_ = m.pos;
      cleared_ = m.cleared;
    }
  }

  // Goes back to the text of the last load(). A value that store() wrote before a hot key ran
  // therefore stays in the variable.
  void undo() {
    buf_ = original_;
    pos_ = firstEditable();
  }

  void display(bool active) {
    int width = shownWidth();
    // Moves the window just far enough to hold the cursor: with 30 columns shown from offset 0,
    // position 30 gives offset 1. An idle field is shown from its beginning.
    if (active) {
      if (pos_ < offset_) offset_ = pos_;
      if (pos_ >= offset_ + width) offset_ = pos_ - width + 1;
    } else {
      offset_ = 0;
    }
    std::string shown = buf_.substr(size_t(offset_), size_t(width));
    rt_.screen.put(f_.row, f_.col, shown, active ? selected_ : unselected_);
    if (active) rt_.screen.setPos(f_.row, f_.col + std::min(pos_ - offset_, width - 1));
    rt_.screen.flush();
  }

  // Result of a key for the reader.
  enum class Step { Stay, Next, Prev, End, Abort, PastEnd };

  // Edits the buffer only; the variable is left to READMODAL, which acts on the answered step.
  // Wherever the field has input positions, pos_ rests on one of them.
  Step key(int k) {
    int n = int(buf_.size());
    switch (k) {
      case K_ENTER: return Step::Next;
      case K_ESC: return Step::Abort;
      case K_DOWN: case K_TAB: return Step::Next;
      case K_UP: case 271: return Step::Prev;
      case K_PGUP: case K_PGDN: case 23: return Step::End;
      case K_LEFT: pos_ = prevEditable(pos_); return Step::Stay;
      case K_RIGHT: pos_ = nextEditable(pos_, true); return Step::Stay;
      case K_HOME: pos_ = firstEditable(); return Step::Stay;
      // Puts the cursor behind the last character that is not blank: "ab  " gives position 2. In a
      // full field it stays on the last input position.
      case K_END: {
        int last = -1;
        for (int i = 0; i < n; ++i)
          if (editable(i) && buf_[size_t(i)] != ' ') last = i;
        pos_ = last < 0 ? firstEditable() : nextEditable(last, true);
        return Step::Stay;
      }
      case 22: insert_ = !insert_; return Step::Stay;
      case K_BS:
        if (!editableAny()) return Step::Stay;
        // At the first input position there is nothing to the left to remove.
        if (pos_ > firstEditable()) {
          pos_ = prevEditable(pos_);
          removeAt(pos_);
        }
        return Step::Stay;
      case 7:
        if (editableAny()) removeAt(pos_);
        return Step::Stay;
      case 25:  // Ctrl+Y: blank to the end
        for (int i = pos_; i < n; ++i)
          if (editable(i)) buf_[size_t(i)] = ' ';
        return Step::Stay;
      default: break;
    }
    // Function keys have negative codes and Alt keys codes above 255; neither may reach the cast
    // to a byte below.
    if (k < 32 || k > 255 || !editableAny()) return Step::Stay;
    char c = char(k);
    if (!accepts(pos_, c)) return Step::Stay;
    // Only while the cursor is on the first position and nothing has been typed or deleted since
    // the load. After that, going back to the start and typing replaces a single digit. Literals,
    // the point among them, stay.
    if (type_ == 'N' && !cleared_ && pos_ == firstEditable()) {
      // The first digit typed into a number starts it afresh.
      for (int i = 0; i < n; ++i)
        if (editable(i)) buf_[size_t(i)] = ' ';
    }
    cleared_ = true;
    // Shifts from the right end so that no character is overwritten before it is copied, stepping
    // over literals. Typing z at the start of "ab-cd" under XX-XX gives "za-bc"; the last
    // character drops out.
    if (insert_) {
      int last = n - 1;
      while (last > pos_ && !editable(last)) --last;
      for (int i = last; i > pos_; --i) {
        int from = prevEditable(i);
        if (editable(i)) buf_[size_t(i)] = buf_[size_t(from)];
      }
    }
    buf_[size_t(pos_)] = convert(pos_, c);
    int next = nextEditable(pos_, false);
    // pos_ stays on the last input position, so it is still valid if the reader comes back to this
    // field.
    if (next >= n) {
      return Step::PastEnd;
    }
    pos_ = next;
    return Step::Stay;
  }

 private:
  // Splits a picture such as "@S30 XXXX" at the first blank: the functions "S30" set the shown
  // width to 30 and "XXXX" becomes the template. With functions alone, as in "@!", the template
  // stays empty and load() makes one from the value.
  void parsePicture() {
    std::string_view p = f_.picture;
    if (!p.empty() && p[0] == '@') {
      size_t sp = p.find(' ');
      std::string_view funcs = p.substr(1, sp == std::string_view::npos ? p.npos : sp - 1);
      for (size_t i = 0; i < funcs.size(); ++i) {
        char c = char(std::toupper(static_cast<unsigned char>(funcs[i])));
        if (c == '!') upperAll_ = true;
        if (c == 'S') {
          int w = 0;
          while (i + 1 < funcs.size() && std::isdigit(static_cast<unsigned char>(funcs[i + 1])))
            w = w * 10 + (funcs[++i] - '0');
          if (w > 0) scroll_ = w;
        }
      }
      tmpl_ = sp == std::string_view::npos ? std::string() : std::string(p.substr(sp + 1));
    } else {
      tmpl_ = std::string(p);
    }
    // Mask letters may be written small, so such a letter in a template is an input position and
    // cannot serve as literal text.
    for (char& c : tmpl_) {
      char u = char(std::toupper(static_cast<unsigned char>(c)));
      if (isMask(u)) c = u;
    }
  }

  int decimals() const {
    // Counts the places behind the first point: 999.99 has 6 - 3 - 1 = 2.
    size_t dot = tmpl_.find('.');
    return dot == std::string::npos ? 0 : int(tmpl_.size() - dot - 1);
  }
  // At least 1 even for an empty buffer, which keeps the cursor column in display() from falling
  // left of the field.
  int shownWidth() const {
    int n = int(buf_.size());
    return scroll_ > 0 ? std::min(scroll_, std::max(n, 1)) : std::max(n, 1);
  }
  // Only character and numeric fields have input positions. For other types this is false
  // everywhere, so keys can move on from the field but not alter it.
  bool editable(int i) const {
    return i >= 0 && i < int(tmpl_.size()) && isMask(tmpl_[size_t(i)]) && (type_ == 'C' || type_ == 'N');
  }
  bool editableAny() const {
    for (int i = 0; i < int(tmpl_.size()); ++i)
      if (editable(i)) return true;
    return false;
  }
  // Also answers 0 when there is no input position; code about to write to the buffer asks
  // editableAny() first.
  int firstEditable() const {
    for (int i = 0; i < int(tmpl_.size()); ++i)
      if (editable(i)) return i;
    return 0;
  }
  // The next editable position; at the end either stays (`clamp`) or answers
  // the buffer's size.
  int nextEditable(int i, bool clamp) const {
    for (int j = i + 1; j < int(tmpl_.size()); ++j)
      if (editable(j)) return j;
    return clamp ? i : int(tmpl_.size());
  }
  // Answers `i` itself when no input position lies before it, so the cursor stays put.
  int prevEditable(int i) const {
    for (int j = i - 1; j >= 0; --j)
      if (editable(j)) return j;
    return i;
  }
  // Closes the gap over input positions only, leaving literals in place: removing index 1 of
  // "ab-cd" under XX-XX gives "ac-d ".
  void removeAt(int at) {
    int n = int(buf_.size());
    int i = at;
    while (i < n) {
      int next = nextEditable(i, false);
      buf_[size_t(i)] = next < n ? buf_[size_t(next)] : ' ';
      i = next;
    }
    cleared_ = true;
  }
  bool accepts(int i, char c) const {
    unsigned char u = static_cast<unsigned char>(c);
    // A 9 takes signs and blanks in a number but only digits in text. Bytes from 128 up pass as
    // letters under A and N, whatever isalpha says of them.
    switch (tmpl_[size_t(i)]) {
      case '9':
        if (type_ == 'N') return std::isdigit(u) || c == '-' || c == '+' || c == ' ';
        return std::isdigit(u);
      case '#': return std::isdigit(u) || c == '-' || c == '+' || c == ' ';
      case 'A': return std::isalpha(u) || u >= 128;
      case 'N': return std::isalnum(u) || u >= 128;
      // strchr would also find the closing zero byte; key() lets no code below 32 come this far.
      case 'L': case 'Y': return std::strchr("TtFfYyNn", c) != nullptr;
      default: return true;
    }
  }
  char convert(int i, char c) const {
    bool up = upperAll_ || tmpl_[size_t(i)] == '!' || tmpl_[size_t(i)] == 'L' || tmpl_[size_t(i)] == 'Y';
    return up ? char(std::toupper(static_cast<unsigned char>(c))) : c;
  }

  ConsoleRuntime& rt_;
  GetField f_;
  char type_ = 'C';
  std::string tmpl_;
  // load() gives buf_ the length of tmpl_, and editing replaces characters without changing that
  // length.
  std::string buf_, original_;
  bool upperAll_ = false;
  int scroll_ = 0;
  // pos_ is the cursor's index in buf_, offset_ the index of the first character shown.
  int pos_ = 0, offset_ = 0;
  // Belongs to the one field: switching to insert here does not carry over to the next field.
  bool insert_ = false;
  bool cleared_ = false;
  uint8_t unselected_ = 0x70, selected_ = 0x70;
};

}  // namespace

void __GET(ConsoleRuntime& rt, int row, int col, std::string_view var, std::string_view picture,
           std::string_view color) {
  pendingList(rt).push_back(Value(Array{Value(row), Value(col), Value(std::string(var)),
                                        Value(std::string(picture)), Value(std::string(color))}));
  // This Field serves only to draw the value. READMODAL builds its own from the list and so loads
  // what the variable holds by then.
  GetField f{row, col, std::string(var), std::string(picture), std::string(color)};
  Field(rt, f).display(false);
}

bool READMODAL(ConsoleRuntime& rt) {
  std::vector<GetField> defs;
  for (const Value& v : pendingList(rt)) defs.push_back(fieldFrom(v));
  // Emptied before the first key is read, so fields that a hot key's action adds to this list wait
  // for a read of their own.
  pendingList(rt).clear();
  if (defs.empty()) return false;
  std::vector<Field> fields;
  fields.reserve(defs.size());
  for (auto& d : defs) fields.emplace_back(rt, d);

  // READVAR names the field only while this read runs, however it ends.
  struct ReadVarScope {
    Keyboard& keys;
    std::string outer;
    // Also runs when an exception leaves the read, and gives an enclosing read its field name
    // back.
    ~ReadVarScope() { keys.readVar = outer; }
  } scope{rt.keys, rt.keys.readVar};
  bool updated = false;
  size_t cur = 0;
  for (;;) {
    Field& f = fields[cur];
    rt.keys.readVar = UPPER(f.var());
    f.display(true);
    int k = INKEY(rt, 0);
    // Looked up before the field sees the key, so a hot key set on Enter or Esc takes the place of
    // its usual effect.
    auto hot = rt.keys.hotKeys.find(k);
    if (hot != rt.keys.hotKeys.end()) {
      // The action sees what was typed so far and may change the variable.
      const Field::Mark before = f.mark();
      updated |= f.store();
      HotKeyAction action = hot->second;  // the action may replace itself
      rt.keys.readRefresh = false;
      action();
      rt.keys.readVar = UPPER(f.var());
      f.reload(before);
      rt.keys.readRefresh = false;
      continue;
    }
    Field::Step step = f.key(k);
    if (step == Field::Step::Stay) continue;
    if (step == Field::Step::Abort) {
      f.undo();
      f.display(false);
      break;
    }
    // Stored before the idle display, so that the screen shows the value as the picture formats
    // it.
    updated |= f.store();
    f.display(false);
    if (step == Field::Step::End) break;
    if (step == Field::Step::Prev) {
      // Going up from the first field stays in it.
      if (cur > 0) --cur;
      continue;
    }
    if (cur + 1 < fields.size()) {
      ++cur;
      continue;
    }
    // Past the last field: Enter and typing past its end finish; Down and
    // Tab stay in it.
    if (step == Field::Step::PastEnd || k == K_ENTER) break;
  }
  return updated;
}

void READKILL(ConsoleRuntime& rt) { pendingList(rt).clear(); }

std::string READVAR(ConsoleRuntime& rt) { return rt.keys.readVar; }

void GET_REFRESH(ConsoleRuntime& rt) { rt.keys.readRefresh = true; }

void __ATPROMPT(ConsoleRuntime& rt, int row, int col, std::string_view text) {
  rt.keys.prompts.push_back({row, col, std::string(text)});
  rt.screen.put(row, col, text, rt.screen.attr());
  rt.screen.flush();
}

// Answers the 1-based number of the chosen item, or 0 for Esc and for a menu without items.
int __MENUTO(ConsoleRuntime& rt, int start) {
  // The items are taken over and the shared list emptied at once, so prompts placed later start a
  // new menu.
  std::vector<MenuPrompt> items = std::move(rt.keys.prompts);
  rt.keys.prompts.clear();
  int n = int(items.size());
  if (n == 0) return 0;
  // A start outside 1 to n lights the first item.
  int cur = start >= 1 && start <= n ? start : 1;
  auto show = [&](int i, bool lit) {
    const MenuPrompt& p = items[size_t(i - 1)];
    rt.screen.put(p.row, p.col, p.text, lit ? rt.screen.slot(1) : rt.screen.attr());
    if (lit) rt.screen.setPos(p.row, p.col);
    rt.screen.flush();
  };
  for (;;) {
    show(cur, true);
    int k = INKEY(rt, 0);
    int next = cur;
    switch (k) {
      // The bar stops at either end and does not wrap round.
      case K_UP: case K_LEFT: next = std::max(1, cur - 1); break;
      case K_DOWN: case K_RIGHT: next = std::min(n, cur + 1); break;
      case K_HOME: next = 1; break;
      case K_END: next = n; break;
      case K_ENTER: case K_PGUP: case K_PGDN:
        show(cur, false);
        return cur;
      case K_ESC:
        show(cur, false);
        return 0;
      default:
        if (k > 32 && k < 256) {
          // A letter or digit chooses the first item that begins with it.
          char want = char(std::toupper(k));
          // Chooses at once, without Enter, and ignores case and leading blanks: with Add, Delete
          // and Done, "d" answers 2. The item is lit briefly so that the cursor ends on it.
          for (int i = 1; i <= n; ++i) {
            std::string t = ALLTRIM(items[size_t(i - 1)].text);
            if (!t.empty() && std::toupper(static_cast<unsigned char>(t[0])) == static_cast<unsigned char>(want)) {
              show(cur, false);
              show(i, true);
              show(i, false);
              return i;
            }
          }
        }
        break;
    }
    if (next != cur) {
      show(cur, false);
      cur = next;
    }
  }
}
