// Field values: the bytes each type stores, cutting and padding, width and
// type errors, the phantom record, and values read back after reopening.
#include <cmath>

#include "storage/dbf_format.h"
#include "tests/storage/storage_testing.h"

namespace {

// Each test starts with table V open on its single blank record. Tests that edit the file by hand
// or compare it whole close the area first and open it again afterwards.
class ValuesTest : public StorageTest {
 protected:
  void SetUp() override {
    // The order and widths matter: LogicalAcceptsYesLettersAndNumbersTolerateOddText adds them up
    // to find its byte positions, so a field inserted before L shifts them.
    create("v", {fld("C10", 'C', 10), fld("N51", 'N', 5, 1), fld("N82", 'N', 8, 2), fld("N4", 'N', 4),
                 fld("D8", 'D', 8), fld("D3", 'D', 3), fld("L", 'L', 1), fld("I1", 'I', 1), fld("I2", 'I', 2),
                 fld("I3", 'I', 3), fld("I4", 'I', 4), fld("I8", 'I', 8), fld("B", 'B', 8, 3)});
    // One empty row appends a record without assigning anything, which is the blank state
    // BlankRecordHasSpacesAndZeroBytes looks at.
    fill("v", {{}});
    ASSERT_TRUE(DBUSEAREA(rt, false, "", "v"));
  }
  // The stored bytes of a field of record 1, from the file.
  std::string bytes(const char* field) {
    // Changes may still be buffered in the area, and the bytes are read from the file itself.
    cur()->flush();
    const FieldInfo& f = cur()->field(size_t(cur()->fieldPos(field)));
    uint16_t hdr = static_cast<DbfArea*>(cur())->headerLength();
    // Record 1 starts right after the header. The field's offset counts from the start of the
    // record and includes the deletion mark, so C10 has offset 1.
    return dir.read("v.dbf").substr(hdr + f.offset, f.length);
  }
  void put(const char* field, const Value& v) { fieldPut(rt, "FIELD", field, v); }
  Value get(const char* field) { return fieldGet(rt, "FIELD", field); }
};

TEST_F(ValuesTest, BlankRecordHasSpacesAndZeroBytes) {
  EXPECT_EQ(bytes("C10"), std::string(10, ' '));
  EXPECT_EQ(bytes("N51"), std::string(5, ' '));
  EXPECT_EQ(bytes("D8"), std::string(8, ' '));
  EXPECT_EQ(bytes("L"), " ");
  EXPECT_EQ(bytes("D3"), std::string(3, '\0'));
  EXPECT_EQ(bytes("I4"), std::string(4, '\0'));
  EXPECT_EQ(bytes("B"), std::string(8, '\0'));
  EXPECT_EQ(get("N51").num(), 0);
  EXPECT_TRUE(get("D8").date().empty());
  EXPECT_FALSE(get("L").log());
}

// An empty stored means the bytes must stay as they were. A number too wide for an N field is an
// error too, but it does change the field, so those cases give both asterisks and a code.
struct StoreCase {
  const char* field;
  Value value;
  std::string stored;  // "" when the assignment must fail
  const char* error;   // expected "gencode/subcode", or ""
};

// The case's name in test listings, the same in every run: the field and the
// value put into it.
void PrintTo(const StoreCase& c, std::ostream* os) {
  *os << c.field << " = ";
  switch (c.value.type()) {
    case Value::Type::Char: *os << "'" << c.value.str() << "'"; break;
    case Value::Type::Number: *os << c.value.num(); break;
    case Value::Type::Date: *os << "date " << (c.value.date().empty() ? "empty" : c.value.date().dtos()); break;
    case Value::Type::Logical: *os << (c.value.log() ? ".T." : ".F."); break;
    default: *os << "other";
  }
}

class StoreTest : public ValuesTest, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreTest, StoresTheTypeTableBytes) {
  const StoreCase& c = GetParam();
  // Taken before the assignment, so a refused value can be shown to have left the field alone.
  std::string before = bytes(c.field);
  put(c.field, c.value);
  std::string want = c.stored.empty() ? before : c.stored;
  EXPECT_EQ(bytes(c.field), want);
  if (*c.error) {
    ASSERT_EQ(errs.reports.size(), 1u);
    const ErrorReport& r = errs.reports[0];
    EXPECT_EQ(std::to_string(r.gencode) + "/" + std::to_string(r.subcode), c.error);
    EXPECT_EQ(r.subsystem, "DBFNTX");
    EXPECT_TRUE(r.canDefault);
    EXPECT_FALSE(r.canRetry);
  } else {
    EXPECT_TRUE(errs.reports.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Types, StoreTest,
    ::testing::Values(
        StoreCase{"C10", Value("ABCDEFGHIJKL"), "ABCDEFGHIJ", ""},
        StoreCase{"C10", Value("AB"), "AB        ", ""},
        StoreCase{"C10", Value(""), "          ", ""},
        StoreCase{"C10", Value(5), "", "33/1020"},
        StoreCase{"N51", Value(1234.5), "*****", "34/1021"},
        StoreCase{"N51", Value(123.45), "123.5", ""},
        StoreCase{"N51", Value(-1.25), " -1.3", ""},
        StoreCase{"N51", Value(-0.01), "  0.0", ""},
        StoreCase{"N82", Value(3.14159), "    3.14", ""},
        StoreCase{"N4", Value(9999), "9999", ""},
        StoreCase{"N4", Value(-999), "-999", ""},
        StoreCase{"N4", Value(-1000), "****", "34/1021"},
        StoreCase{"N4", Value(2.5), "   3", ""},
        StoreCase{"N4", Value("xy"), "", "33/1020"},
        StoreCase{"N4", Value(true), "", "33/1020"},
        StoreCase{"D8", Value(Date::fromYmd(2024, 2, 29)), "20240229", ""},
        StoreCase{"D8", Value(Date{}), "        ", ""},
        StoreCase{"D8", Value("20240101"), "", "33/1020"},
        StoreCase{"L", Value(true), "T", ""},
        StoreCase{"L", Value(false), "F", ""},
        StoreCase{"L", Value(1), "", "33/1020"},
        StoreCase{"I1", Value(-128), std::string("\x80", 1), ""},
        StoreCase{"I1", Value(128), "", "34/1021"},
        StoreCase{"I2", Value(-2), std::string("\xFE\xFF", 2), ""},
        StoreCase{"I2", Value(32768), "", "34/1021"},
        StoreCase{"I3", Value(8388607), std::string("\xFF\xFF\x7F", 3), ""},
        StoreCase{"I3", Value(8388608), "", "34/1021"},
        StoreCase{"I4", Value(70000), std::string("\x70\x11\x01\x00", 4), ""},
        StoreCase{"I8", Value(5e15), std::string("\x00\x80\xE0\x37\x79\xC3\x11\x00", 8), ""}));

TEST_F(ValuesTest, ValuesReadBackAfterReopening) {
  put("C10", Value("Zolw"));
  put("N51", Value(-12.3));
  put("N82", Value(12345.678));
  put("N4", Value(42));
  put("D8", Value(Date::fromYmd(1999, 12, 31)));
  put("D3", Value(Date::fromYmd(2001, 1, 2)));
  put("L", Value(true));
  put("I2", Value(-300));
  put("I3", Value(-70000));
  put("I8", Value(-5e15));
  put("B", Value(-2.5e-3));
  // Reopening makes the values come from the file, not from what the area still holds in memory.
  DBCLOSEAREA(rt);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "v"));
  EXPECT_EQ(get("C10").str(), "Zolw      ");
  Value n = get("N51");
  EXPECT_DOUBLE_EQ(n.num(), -12.3);
  // The width covers the whole digits alone: 5 less the point and one decimal leaves 3. N4 has no
  // decimals, so it keeps its full 4.
  EXPECT_EQ(n.width(), 3);
  EXPECT_EQ(n.decimals(), 1);
  EXPECT_DOUBLE_EQ(get("N82").num(), 12345.68);
  Value w = get("N4");
  EXPECT_EQ(w.num(), 42);
  EXPECT_EQ(w.width(), 4);
  EXPECT_EQ(w.decimals(), 0);
  EXPECT_EQ(get("D8").date(), Date::fromYmd(1999, 12, 31));
  EXPECT_EQ(get("D3").date(), Date::fromYmd(2001, 1, 2));
  EXPECT_TRUE(get("L").log());
  EXPECT_EQ(get("I2").num(), -300);
  // A negative number in three bytes has to get its sign back when it is widened.
  EXPECT_EQ(get("I3").num(), -70000);
  EXPECT_EQ(get("I8").num(), -5e15);
  // The field's 3 decimals do not round what is stored: -0.0025 comes back whole, unlike 12345.678
  // in N82, which was cut to 12345.68 as text.
  EXPECT_DOUBLE_EQ(get("B").num(), -2.5e-3);
  EXPECT_EQ(get("B").decimals(), 3);
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(ValuesTest, LogicalAcceptsYesLettersAndNumbersTolerateOddText) {
  DBCLOSEAREA(rt);
  std::string b = dir.read("v.dbf");
  // Bytes 8 and 9 of the header hold its length, low byte first, which is also where record 1
  // begins.
  size_t hdr = le::get16(reinterpret_cast<const uint8_t*>(b.data()) + 8);
  // The 1 skips the deletion mark and the 10 skips C10. Blanks on both sides and a plus sign must
  // not disturb the number.
  b.replace(hdr + 1 + 10, 5, "  +7 ");  // N51
  // Mark 1, C10 10, N51 5, N82 8, N4 4, D8 8 and D3 3 put L at byte 39 of the record.
  b.replace(hdr + 1 + 10 + 5 + 8 + 4 + 8 + 3, 1, "y");  // L
  b.replace(hdr + 1 + 10 + 5, 8, " 1x3    ");  // N82: a stray letter
  dir.write("v.dbf", b);
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "v"));
  EXPECT_EQ(get("N51").num(), 7);
  EXPECT_TRUE(get("L").log());
  // Reading stops at the stray letter, so " 1x3" gives 1, not 13 or 0.
  EXPECT_EQ(get("N82").num(), 1);
}

TEST_F(ValuesTest, AssignmentOnThePhantomRecordChangesNothing) {
  DBCLOSEAREA(rt);
  std::string before = dir.read("v.dbf");
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "v"));
  // The table has one record, so one step forward lands on the phantom record.
  DBSKIP(rt, 1);
  ASSERT_TRUE(DBEOF(rt));
  put("C10", Value("GHOST"));
  put("N4", Value(12345));  // would not even fit
  EXPECT_EQ(get("C10").str(), std::string(10, ' '));
  DBCLOSEAREA(rt);
  // Comparing the whole file also shows that no record was added and the header kept its bytes.
  EXPECT_EQ(dir.read("v.dbf"), before);
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(ValuesTest, AssignmentKeepsTheDeletionMark) {
  ASSERT_TRUE(cur()->deleteRecord());
  put("C10", Value("X"));
  DBCLOSEAREA(rt);
  std::string b = dir.read("v.dbf");
  // The first byte of the record is the mark; writing the field must not reset it to a space.
  EXPECT_EQ(b[le::get16(reinterpret_cast<const uint8_t*>(b.data()) + 8)], '*');
}

TEST_F(ValuesTest, MemoFieldsNeedTheMemoDriverAndTheirMemoFile) {
  DBCLOSEAREA(rt);
  // A table with a memo field, written by hand: version 0x83, C(4) and M(10).
  std::string h(32, '\0');
  // The record count in bytes 4 to 7 stays 0, yet the record is read below, because the count
  // follows from the file's size.
  h[0] = char(0x83);
  // Header, two descriptors and two closing bytes make 98, which fits the low byte, so byte 9 can
  // stay 0.
  h[8] = char(32 + 64 + 2);
  h[10] = 1 + 4 + 10;
  std::string d1(32, '\0'), d2(32, '\0');
  d1.replace(0, 4, "NAME");
  d1[11] = 'C';
  d1[16] = 4;
  d2.replace(0, 4, "NOTE");
  d2[11] = 'M';
  d2[16] = 10;
  // The memo field holds a block number as right-aligned text, here 1, in its ten characters.
  dir.write("memo.dbf", h + d1 + d2 + "\r" + std::string(1, '\0') + " abcd         1\x1A");
  // Without its memo file the table cannot be opened at all.
  EXPECT_FALSE(DBUSEAREA(rt, false, "", "memo"));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/21/1001"}));
  EXPECT_FALSE(USED(rt));
  // The plain DBF driver, with no memo driver at all, refuses the table.
  errs.reports.clear();
  // The first 512 bytes are the memo file's own header block, so the text after them is block 1,
  // the number in the record. The 0x1A ends the text and is not part of the value.
  std::string block(512, '\0');
  block[0] = 2;
  dir.write("memo.dbt", block + "note\x1A");
  // The memo file is present by now, so its absence cannot be the cause. This refusal comes
  // without a report.
  EXPECT_FALSE(DBUSEAREA(rt, false, "DBF", "memo"));
  EXPECT_TRUE(errs.reports.empty());
  // With both, the memo text is there.
  ASSERT_TRUE(DBUSEAREA(rt, false, "", "memo"));
  EXPECT_EQ(fieldGet(rt, "FIELD", "NAME").str(), "abcd");
  EXPECT_EQ(fieldGet(rt, "FIELD", "NOTE").str(), "note");
  EXPECT_TRUE(errs.reports.empty());
}

TEST_F(ValuesTest, GoToIdTakesOnlyNumbers) {
  // Neither report allows a default; the script answers in the user's place.
  errs.script = {ErrorAction::Default, ErrorAction::Default};
  // The text "1" is not converted to a record number; the driver reports a type error.
  DBGOTO(rt, Value("1"));
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBFNTX/33/1020"}));
  errs.reports.clear();
  // An empty value is caught earlier, by the command itself, so the report names DBCMD instead of
  // DBFNTX.
  DBGOTO(rt, Value());
  EXPECT_EQ(codes(), (std::vector<std::string>{"DBCMD/1/1003"}));
}

}  // namespace
