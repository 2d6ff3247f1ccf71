/*
 * Turns the text of an index key into a tree of nodes and gets key values from it in two ways.
 * Parser reads the text by recursive descent, and compile() keeps the resulting tree; eval() walks
 * it on the table's current record, asking the work area for fields and the runtime for other
 * names. When a key consists only of character fields, literal texts and a fixed-width record
 * number, pieces() flattens the tree into a list, from which makeKey() builds the key out of raw
 * record bytes, with neither work area nor runtime. So pieces() has to succeed before makeKey() is
 * used.
 */
#include "storage/keyexpr.h"

#include <charconv>
#include <vector>

#include "core/core_runtime.h"
#include "core/plus.h"
#include "core/text.h"
#include "storage/ntx_format.h"
#include "storage/workarea.h"

// The parser fixes the number of args: two for Plus, one to three for Str, one for Upper and Dtos,
// none for the rest. evalNode() and collectPieces() index args relying on that.
struct KeyExpr::Node {
  enum Kind { Field, Name, Text, Number, Str, Recno, Upper, Dtos, Plus } kind;
  int field = 0;       // Field: 1-based position in the table
  std::string name;    // Field / Name: the name as written (upper case)
  Value literal;       // Text, Number
  std::vector<std::unique_ptr<Node>> args;
};

namespace {

using Node = KeyExpr::Node;

// STR's width or decimals as a count. The expression may come from a damaged
// index header, so any number arrives, NaN too; no key is longer than
// ntx::kMaxKeyLength, and one more keeps a key that is too long too long
// without a text of billions of bytes.
int countArgument(double v) {
  constexpr int kLongest = ntx::kMaxKeyLength + 1;
  // Written as a negation so that NaN, which fails every comparison, also ends up as 0.
  if (!(v > 0)) return 0;
  return v >= kLongest ? kLongest : int(v);
}

// Reads forward once through the shared position pos_, without backtracking. A nullptr from any
// rule is passed straight up, so one bad part rejects the whole text.
class Parser {
 public:
  Parser(std::string_view s, const WorkArea* t) : s_(s), table_(t) {}

  std::unique_ptr<Node> parseAll() {
    auto n = expr();
    blanks();
    // Text left over after a complete expression is an error: "A B" parses A, stops at B and is
    // refused.
    if (!n || pos_ != s_.size()) return nullptr;
    return n;
  }

 private:
  void blanks() {
    while (pos_ < s_.size() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
  }
  bool eat(char c) {
    blanks();
    if (pos_ < s_.size() && s_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  static bool nameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
  static bool nameChar(char c) { return nameStart(c) || (c >= '0' && c <= '9'); }

  std::string name() {
    blanks();
    size_t b = pos_;
    if (pos_ < s_.size() && nameStart(s_[pos_]))
      while (pos_ < s_.size() && nameChar(s_[pos_])) ++pos_;
    return UPPER(s_.substr(b, pos_ - b));
  }

  // Groups from the left: A+B+C becomes Plus(Plus(A,B),C), so evaluation and the order of pieces
  // follow the text.
  std::unique_ptr<Node> expr() {
    auto left = term();
    if (!left) return nullptr;
    while (eat('+')) {
      auto right = term();
      if (!right) return nullptr;
      auto n = std::make_unique<Node>();
      n->kind = Node::Plus;
      n->args.push_back(std::move(left));
      n->args.push_back(std::move(right));
      left = std::move(n);
    }
    return left;
  }

  std::unique_ptr<Node> term() {
    blanks();
    if (pos_ >= s_.size()) return nullptr;
    char c = s_[pos_];
    if (c == '"' || c == '\'') {
      // A text ends at the next quote of the kind that opened it. There is no escape, but the
      // other kind may stand inside, as in "it's".
      size_t end = s_.find(c, pos_ + 1);
      if (end == std::string_view::npos) return nullptr;
      auto n = std::make_unique<Node>();
      n->kind = Node::Text;
      n->literal = Value(std::string(s_.substr(pos_ + 1, end - pos_ - 1)));
      pos_ = end + 1;
      return n;
    }
    if ((c >= '0' && c <= '9') || c == '.') {
      size_t b = pos_;
      while (pos_ < s_.size() && ((s_[pos_] >= '0' && s_[pos_] <= '9') || s_[pos_] == '.')) ++pos_;
      double d = 0;
      if (std::from_chars(s_.data() + b, s_.data() + pos_, d).ec != std::errc()) return nullptr;
      auto n = std::make_unique<Node>();
      n->kind = Node::Number;
      n->literal = Value(d);
      return n;
    }
    std::string id = name();
    if (id.empty()) return nullptr;
    if (eat('(')) return call(id);
    // An alias in front of a field name: FIELD->X or the table's own alias.
    blanks();
    // The alias is dropped without being compared, and only the name after the arrow is kept. At
    // the end of the text pos_ equals the size, for which substr gives an empty view.
    if (s_.substr(pos_, 2) == "->") {
      pos_ += 2;
      std::string field = name();
      if (field.empty()) return nullptr;
      id = field;
    }
    auto n = std::make_unique<Node>();
    n->name = id;
    // Without a table, or when it has no such field, the node stays a Name and is looked up at
    // each evaluation.
    n->field = table_ ? table_->fieldPos(id) : 0;
    n->kind = n->field ? Node::Field : Node::Name;
    return n;
  }

  // Entered with the opening bracket already consumed. A surplus argument fails at the closing
  // bracket: after STR's third, the comma is no longer accepted.
  std::unique_ptr<Node> call(const std::string& fn) {
    auto n = std::make_unique<Node>();
    if (fn == "RECNO") {
      n->kind = Node::Recno;
      return eat(')') ? std::move(n) : nullptr;
    }
    if (fn == "STR") n->kind = Node::Str;
    else if (fn == "UPPER") n->kind = Node::Upper;
    else if (fn == "DTOS") n->kind = Node::Dtos;
    else return nullptr;
    size_t maxArgs = n->kind == Node::Str ? 3 : 1;
    do {
      auto a = expr();
      if (!a) return nullptr;
      n->args.push_back(std::move(a));
    } while (n->args.size() < maxArgs && eat(','));
    return eat(')') ? std::move(n) : nullptr;
  }

  std::string_view s_;
  const WorkArea* table_;
  size_t pos_ = 0;
};

Value evalNode(CoreRuntime& rt, WorkArea& t, const Node& n) {
  switch (n.kind) {
    case Node::Field: {
      Value v;
      t.getValue(n.field, v);
      return v;
    }
    case Node::Name: {
      // Bound late: the table may have gained the field's meaning since, or
      // the name is a memory variable.
      if (int i = t.fieldPos(n.name)) {
        Value v;
        t.getValue(i, v);
        return v;
      }
      return rt.var(n.name);
    }
    case Node::Text:
    case Node::Number:
      return n.literal;
    case Node::Recno: {
      uint32_t r = 0;
      t.recordNumber(r);
      return Value(long(r));
    }
    case Node::Str: {
      Value v = evalNode(rt, t, *n.args[0]);
      if (n.args.size() == 1) return Value(STR(v));
      // Both counts go through countArgument() since they can be computed values, not just
      // literals.
      int width = countArgument(evalNode(rt, t, *n.args[1]).num());
      int dec = n.args.size() > 2 ? countArgument(evalNode(rt, t, *n.args[2]).num()) : 0;
      return Value(STR(v.num(), width, dec));
    }
    case Node::Upper:
      return Value(UPPER(evalNode(rt, t, *n.args[0]).str()));
    case Node::Dtos:
      return Value(evalNode(rt, t, *n.args[0]).date().dtos());
    case Node::Plus: {
      Value a = evalNode(rt, t, *n.args[0]);
      Value b = evalNode(rt, t, *n.args[1]);
      // Two texts are joined here directly; every other pairing is left to the runtime's plus().
      if (a.isChar() && b.isChar()) {
        std::string s = a.str();
        s += b.str();
        return Value(std::move(s));
      }
      return plus(rt, a, b);
    }
  }
  return Value();
}

}  // namespace

// These members are defined here, where Node is complete, because destroying a unique_ptr<Node>
// needs the full type.
KeyExpr::KeyExpr() = default;
KeyExpr::~KeyExpr() = default;
KeyExpr::KeyExpr(KeyExpr&&) noexcept = default;
KeyExpr& KeyExpr::operator=(KeyExpr&&) noexcept = default;

// The tree and text_ hold their own copies, so `text` need not outlive the call.
std::unique_ptr<KeyExpr> KeyExpr::compile(std::string_view text, const WorkArea* table) {
  auto root = Parser(text, table).parseAll();
  if (!root) return nullptr;
  std::unique_ptr<KeyExpr> k(new KeyExpr());
  k->text_ = std::string(text);
  k->root_ = std::move(root);
  return k;
}

Value KeyExpr::eval(CoreRuntime& rt, WorkArea& table) const { return evalNode(rt, table, *root_); }

// Looks at the binding made by compile(): a key compiled without a table gives 0 even if it is a
// plain field name.
int KeyExpr::singleField() const { return root_ && root_->kind == Node::Field ? root_->field : 0; }

namespace {

// Visits left before right, so the pieces come out in the order of the key's bytes. On failure
// `out` may hold a partial list, which pieces() clears.
bool collectPieces(const Node& n, const WorkArea& t, std::vector<KeyExpr::Piece>& out) {
  switch (n.kind) {
    case Node::Plus:
      return collectPieces(*n.args[0], t, out) && collectPieces(*n.args[1], t, out);
    case Node::Field: {
      const FieldInfo& f = t.field(size_t(n.field));
      // Only a character field's stored bytes are taken as its key text; other types need eval().
      if (f.type != 'C') return false;
      KeyExpr::Piece p;
      p.kind = KeyExpr::Piece::Bytes;
      p.offset = f.offset;
      p.length = f.length;
      out.push_back(std::move(p));
      return true;
    }
    case Node::Text: {
      KeyExpr::Piece p;
      p.kind = KeyExpr::Piece::Text;
      p.text = n.literal.str();
      out.push_back(std::move(p));
      return true;
    }
    case Node::Str: {
      // STR(RECNO(), n) or STR(RECNO(), n, 0) with a literal n.
      if (n.args.size() < 2 || n.args[0]->kind != Node::Recno || n.args[1]->kind != Node::Number) return false;
      if (n.args.size() == 3 && (n.args[2]->kind != Node::Number || n.args[2]->literal.num() != 0)) return false;
      double width = n.args[1]->literal.num();
      // The range is tested before the conversion to int; the last test refuses fractions, as 3.5
      // becomes 3 and differs.
      if (width < 1 || width > 20 || width != double(int(width))) return false;
      KeyExpr::Piece p;
      p.kind = KeyExpr::Piece::RecnoText;
      p.length = uint32_t(width);
      out.push_back(std::move(p));
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

bool KeyExpr::pieces(const WorkArea& table, std::vector<Piece>& out) const {
  out.clear();
  if (!root_ || !collectPieces(*root_, table, out)) {
    out.clear();
    return false;
  }
  return true;
}

// `record` must have the layout of the table given to pieces(), as offsets are applied unchecked.
void KeyExpr::makeKey(const std::vector<Piece>& pieces, const uint8_t* record, uint32_t recno, std::string& out) {
  out.clear();
  for (const Piece& p : pieces) {
    switch (p.kind) {
      case Piece::Bytes:
        out.append(reinterpret_cast<const char*>(record) + p.offset, p.length);
        break;
      case Piece::Text:
        out.append(p.text);
        break;
      case Piece::RecnoText: {
        // A 32-bit number has at most 10 digits. They are produced last digit first and copied out
        // backwards; the do loop gives record 0 its one digit.
        char digits[12];
        int n = 0;
        uint32_t v = recno;
        do {
          digits[n++] = char('0' + v % 10);
          v /= 10;
        } while (v != 0);
        // Right-aligned in the width: 123 in width 6 gives three blanks and 123, while 1234 in
        // width 3 gives ***. The piece keeps its length either way.
        if (uint32_t(n) > p.length) {
          out.append(p.length, '*');
        } else {
          out.append(p.length - uint32_t(n), ' ');
          while (n > 0) out.push_back(digits[--n]);
        }
        break;
      }
    }
  }
}
