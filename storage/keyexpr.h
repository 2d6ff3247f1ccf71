// Index key expressions, compiled from the text kept in an index header.
//
//   expr  := term { "+" term }
//   term  := name [ "->" name ]          a field of the table (or a memory variable)
//          | STR "(" expr [ "," num [ "," num ] ] ")"
//          | RECNO "(" ")" | UPPER "(" expr ")" | DTOS "(" expr ")"
//          | "text" | 'text' | number
//
// Blanks may stand between the parts; names and functions compare without
// case. "+" joins texts (and adds numbers). A key is evaluated with the
// indexed table's work area current: a name that is no field of the table is
// read as a memory variable, and reported as "Variable does not exist" when
// there is none.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/value.h"

class CoreRuntime;
class WorkArea;

class KeyExpr {
 public:
  ~KeyExpr();
  KeyExpr(KeyExpr&&) noexcept;
  KeyExpr& operator=(KeyExpr&&) noexcept;

  // The stored form of a key text, or nullptr when the text does not follow
  // the language. Field names are bound to `table`'s fields when given.
  static std::unique_ptr<KeyExpr> compile(std::string_view text, const WorkArea* table = nullptr);

  // The value on the table's current record.
  Value eval(CoreRuntime& rt, WorkArea& table) const;

  // The field number when the whole key is one field of the table, else 0.
  int singleField() const;
  const std::string& text() const { return text_; }

  struct Node;

 private:
  KeyExpr();
  std::string text_;
  std::unique_ptr<Node> root_;
};
