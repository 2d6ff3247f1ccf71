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

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

  // A key that joins character fields of the table, texts and
  // STR(RECNO(), n) with "+" can be made from a record's bytes without a
  // Value: for a character field the value is its bytes, for STR(RECNO(), n)
  // the record number right-aligned in n places ("*" when it does not fit).
  struct Piece {
    enum Kind { Bytes, Text, RecnoText } kind = Bytes;
    uint32_t offset = 0, length = 0;  // Bytes: where in the record; RecnoText: n
    std::string text;                 // Text
  };
  // The pieces of such a key (the fields bound to `table` at compile time),
  // or false for any other key.
  bool pieces(const WorkArea& table, std::vector<Piece>& out) const;
  // The key of record `recno` whose bytes are `record`, into `out`.
  static void makeKey(const std::vector<Piece>& pieces, const uint8_t* record, uint32_t recno, std::string& out);
  const std::string& text() const { return text_; }

  struct Node;

 private:
  KeyExpr();
  std::string text_;
  std::unique_ptr<Node> root_;
};
