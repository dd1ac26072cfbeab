// Field lists: the notation, the shapes of listing lines (groups, repeat
// counts, reversion, slashes, trailing blank columns), the rules for reading
// one field, and whole card reads with their stops.
#include "estmod/cards/fieldlist.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "estmod/model/program.h"
#include "tests/support/deck_fixture.h"

namespace estmod {
namespace {

using testing::call_with_deck;
using testing::cards;
using testing::crlf;

// A value to write or a destination to read, of one of the three kinds.
struct Value {
  char type = 'I';  // I, R or A
  int32_t i = 0;
  float r = 0.0f;
  Word a;
};
Value I(int32_t v) {
  Value x;
  x.i = v;
  return x;
}
Value R(float v) {
  Value x;
  x.type = 'R';
  x.r = v;
  return x;
}
Value A(const char (&text)[5]) {
  Value x;
  x.type = 'A';
  std::memcpy(x.a.c.data(), text, 4);
  return x;
}
std::vector<Value> integers(int from, int to) {
  std::vector<Value> v;
  for (int k = from; k <= to; ++k) v.push_back(I(k));
  return v;
}

std::string listing_of(const char* list, const std::vector<Value>& values) {
  const RuntimeFieldList f(list);
  return call_with_deck("",
                        [&](Program& p) {
                          Out o(p.listing(), f);
                          for (const Value& x : values) {
                            if (x.type == 'I') o << x.i;
                            if (x.type == 'R') o << x.r;
                            if (x.type == 'A') o << x.a;
                          }
                          o.done();
                        })
      .listing;
}

TEST(FieldListNotation, MalformedListsAreProgrammingErrors) {
  for (const char* text : {"I3", "(I3", "(I3))", "(I3)X", "(Z3)", "(I)", "(F10)", "(0I3)", "(0(I3))", "(2/)", "('abc)",
                           "('')", "(((((((((I3)))))))))"})
    EXPECT_THROW(RuntimeFieldList{text}, std::logic_error) << text;
  for (const char* text : {"(I3)", " ( I3 , 2X ) ", "(i3,f6.2,e13.5,a4)", "((((((((I3))))))))", "('IT''S')"})
    EXPECT_NO_THROW(RuntimeFieldList{text}) << text;
}

// What the compiler keeps of a list is what the parser gives at run time:
// every item, every literal character and the first line's layout.
void expect_same(const FieldList& compiled, const char* text) {
  const RuntimeFieldList parsed(text);
  EXPECT_STREQ(compiled.text(), text);
  EXPECT_EQ(compiled.revert_at(), parsed.revert_at()) << text;
  ASSERT_EQ(compiled.nodes().size(), parsed.nodes().size()) << text;
  for (size_t i = 0; i < parsed.nodes().size(); ++i) {
    const FieldList::Node &a = compiled.nodes()[i], &b = parsed.nodes()[i];
    EXPECT_TRUE(a.kind == b.kind && a.w == b.w && a.d == b.d && a.repeat == b.repeat && a.lead == b.lead &&
                a.jump == b.jump)
        << text << ", item " << i;
    EXPECT_EQ(compiled.literal(a), parsed.literal(b)) << text << ", item " << i;
  }
  const FieldList::Layout &x = compiled.layout(), &y = parsed.layout();
  EXPECT_EQ(x.used, y.used) << text;
  EXPECT_EQ(x.end, y.end) << text;
  EXPECT_EQ(std::string_view(x.text, static_cast<size_t>(x.text_size)),
            std::string_view(y.text, static_cast<size_t>(y.text_size)))
      << text;
  ASSERT_EQ(x.slot_count, y.slot_count) << text;
  for (int k = 0; k < y.slot_count; ++k)
    EXPECT_TRUE(x.slots[k].kind == y.slots[k].kind && x.slots[k].w == y.slots[k].w && x.slots[k].d == y.slots[k].d &&
                x.slots[k].column == y.slots[k].column && x.slots[k].end == y.slots[k].end)
        << text << ", slot " << k;
}

TEST(FieldListNotation, CompiledListsHoldWhatTheParserGives) {
#define SAME(text) expect_same(field_list<text>, text)
  SAME("(I3,1X,9E13.5/(4X,9E13.5))");
  SAME("('1SEGMENT',5X,'CL  BOUNDARY CONDITION(MG/L) '/(I4,19X,F10.2))");
  SAME("(6(I4,' -',I4,2X,F7.0,2X))");
  SAME("(/4X,9I13/)");
  SAME("('IT''S',2X,A4,'''')");
  SAME("(70I2)");  // more values than a layout takes
  SAME("(3(3F6.0,I3))");
#undef SAME
  // The layout of a listing line, as the compiler worked it out: the blanks
  // and literals before each value, and where the line ends after each.
  constexpr const FieldList& line = field_list<"(' BOD LOAD =',F10.0,' POUNDS/DAY FOR SECTION ',I3)">;
  static_assert(line.layout().slot_count == 2 && line.layout().slots[0].column == 11 &&
                line.layout().slots[1].column == 45 && line.layout().end_after(0) == 11 &&
                line.layout().end_after(1) == 45 && line.layout().end_after(2) == 48);
}

struct LineCase {
  const char* list;
  std::vector<Value> values;
  std::vector<std::string> lines;
};

// Expected lines are spelled field by field: one string literal per field.
TEST(ListingLines, ShapesOfTheLayoutRules) {
  std::vector<Value> row = {I(1)};
  for (int k = 1; k <= 11; ++k) row.push_back(R(static_cast<float>(k)));
  std::vector<Value> row9 = {I(7)};
  for (int k = 1; k <= 9; ++k) row9.push_back(R(static_cast<float>(k)));
  // clang-format off
  const std::string nine_e = "  0.10000E+01" "  0.20000E+01" "  0.30000E+01" "  0.40000E+01" "  0.50000E+01"
                             "  0.60000E+01" "  0.70000E+01" "  0.80000E+01" "  0.90000E+01";
  const std::string nine_i = "    " "            1" "            2" "            3" "            4" "            5"
                             "            6" "            7" "            8" "            9";
  // clang-format on
  const LineCase cases[] = {
      // A row and its continuation lines, each starting with 4 blank columns.
      // clang-format off
      {"(I3,1X,9E13.5/(4X,9E13.5))", row, {"  1" " " + nine_e, "    " "  0.10000E+02" "  0.11000E+02"}},
      // Exactly nine values: the slash after the last one still ends the line.
      {"(I3,1X,9E13.5/(4X,9E13.5))", row9, {"  7" " " + nine_e, ""}},
      {"(I3,1X,9E13.5/(4X,9E13.5))", {I(12)}, {" 12"}},
      {"('1SEGMENT',5X,'CL  BOUNDARY CONDITION(MG/L) '/(I4,19X,F10.2))",
       {I(1), R(10.0f), I(3), R(5000.0f)},
       {"1SEGMENT" "     " "CL  BOUNDARY CONDITION(MG/L) ",
        "   1" "                   " "     10.00",
        "   3" "                   " "   5000.00"}},
      {"('1SEGMENT',5X,'CL  BOUNDARY CONDITION(MG/L) '/(I4,19X,F10.2))",
       {},
       {"1SEGMENT" "     " "CL  BOUNDARY CONDITION(MG/L) ", ""}},
      {"(/4X,9I13/)", integers(1, 9), {"", nine_i, ""}},
      {"(/4X,9I13/)", integers(1, 3), {"", "    " "            1" "            2" "            3"}},
      {"(/4X,9I13/)", {}, {"", ""}},
      // The tenth value: end of the list, reversion to the first item, whose slash adds a line.
      {"(/4X,9I13/)", integers(1, 10), {"", nine_i, "", "", "    " "           10"}},
      // No values through a list that starts with a data descriptor.
      {"(3X,I4,3X,F14.3)", {}, {""}},
      {"((I3))", {}, {""}},
      // Text before the first data descriptor is still written.
      {"('HEAD',I3)", {}, {"HEAD"}},
      // Text, blank columns and slashes only.
      {"('1',40X,'REVISED PARAMETER LIST'//)", {},
       {"1" "                                        " "REVISED PARAMETER LIST", "", ""}},
      {"('A'/3X,'B'//)", {}, {"A", "   B", "", ""}},
      // Blank columns at the end of a line are not part of it, between fields they are.
      {"(6(I4,' -',I4,2X,F7.0,2X))", {I(1), I(2), R(2086.0f)}, {"   1" " -" "   2" "  " "  2086."}},
      {"(I3,5X)", {I(7)}, {"  7"}},
      {"(1X)", {}, {""}},
      {"(I3,3X,I3)", {I(1), I(2)}, {"  1" "   " "  2"}},
      // Blanks written by a data field are part of the line.
      {"(1X,10A4)", {A("SAMP"), A("LE E"), A("STUA"), A("RY  ")}, {" " "SAMP" "LE E" "STUA" "RY  "}},
      // A slash just after the last value ends the line; the next is output empty.
      {"(I3/I3)", {I(1)}, {"  1", ""}},
      {"(I3//)", {I(1)}, {"  1", "", ""}},
      {"(' BOD LOAD =',F10.0,' POUNDS/DAY FOR SECTION ',I3)", {R(1500.0f), I(4)},
       {" BOD LOAD =" "     1500." " POUNDS/DAY FOR SECTION " "  4"}},
      {"('IT''S',I2)", {I(5)}, {"IT'S" " 5"}},
      {"(I3,F6.3)", {I(1000), R(123.5f)}, {"***" "******"}},
      // An integer 100 in column 1 is just its digits: no page is started.
      {"(I3)", {I(100)}, {"100"}},
  };
  // clang-format on
  for (const LineCase& c : cases) EXPECT_EQ(listing_of(c.list, c.values), crlf(c.lines)) << c.list;
}

TEST(ListingLines, GroupsRepeatAndRevertToTheLastTopLevelGroupWithItsCount) {
  std::vector<Value> triples;
  for (int k = 1; k <= 7; ++k) {
    triples.push_back(I(k));
    triples.push_back(I(k + 1));
    triples.push_back(R(static_cast<float>(10 * k)));
  }
  const LineCase cases[] = {
      // Six groups to a line, then the seventh on the next.
      // clang-format off
      {"(6(I4,' -',I4,2X,F7.0,2X))", triples,
       {"   1" " -" "   2" "  " "    10." "  "
        "   2" " -" "   3" "  " "    20." "  "
        "   3" " -" "   4" "  " "    30." "  "
        "   4" " -" "   5" "  " "    40." "  "
        "   5" " -" "   6" "  " "    50." "  "
        "   6" " -" "   7" "  " "    60.",
        "   7" " -" "   8" "  " "    70."}},
      // Nested repeated groups, then reversion to the outer group with its
      // count 2 (not to the innermost), followed again by the final I5.
      {"(I2,2(I3,2(I4,1X)),I5)", integers(1, 15),
       {" 1" "  2" "   3" " " "   4" " " "  5" "   6" " " "   7" " " "    8",
        "  9" "  10" " " "  11" " " " 12" "  13" " " "  14" " " "   15"}},
      // Of several top-level groups the last one is taken.
      {"(I2,(I3),(I4))", integers(1, 5), {" 1" "  2" "   3", "   4", "   5"}},
      // Without a group the whole list is taken again.
      {"(I3,'X')", integers(1, 2), {"  1" "X", "  2" "X"}},
  };
  // clang-format on
  for (const LineCase& c : cases) EXPECT_EQ(listing_of(c.list, c.values), crlf(c.lines)) << c.list;
}

// A statement's first line is laid out from the list once; values past that
// layout (past its 64 values, after a text value, past a slash) continue
// the walk on the same line, where the walk would have been.
TEST(ListingLines, TheFirstLineLaidOutOnceHandsOverToTheWalkMidLine) {
  std::string seventy;
  for (int k = 1; k <= 70; ++k) seventy += (k < 10 ? " " : "") + std::to_string(k);
  std::string sixty_nine = seventy.substr(0, 138);
  const LineCase cases[] = {
      // clang-format off
      {"(70I2)", integers(1, 70), {seventy}},
      {"(70I2)", integers(1, 71), {seventy, "71"}},
      {"(70I2,' END')", integers(1, 69), {sixty_nine}},
      {"(70I2,' END')", integers(1, 70), {seventy + " END"}},
      {"(I3,2X,A4,F6.1,' KG')", {I(1), A("TEXT"), R(2.5f)}, {"  1" "  " "TEXT" "   2.5" " KG"}},
      {"(I3,2X,A4,F6.1,' KG')", {I(1), A("TEXT")}, {"  1" "  " "TEXT"}},
      {"(I3,'/',I3/'NEXT',I2)", {I(1), I(2), I(3)}, {"  1" "/" "  2", "NEXT" " 3"}},
  };
  // clang-format on
  for (const LineCase& c : cases) EXPECT_EQ(listing_of(c.list, c.values), crlf(c.lines)) << c.list;

  // A run of reals given at once crosses the end of the line the same way.
  constexpr const FieldList& f = field_list<"(3X,5F6.1)">;
  const float v[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::string at_once = call_with_deck("", [&](Program& p) {
                                Out o(p.listing(), f);
                                o << 0.5f;
                                o.values(v, 12);
                                o.done();
                              }).listing;
  // clang-format off
  EXPECT_EQ(at_once, crlf({"   " "   0.5" "   1.0" "   2.0" "   3.0" "   4.0",
                           "   " "   5.0" "   6.0" "   7.0" "   8.0" "   9.0",
                           "   " "  10.0" "  11.0" "  12.0"}));
  // clang-format on
  // A line longer than a listing line stops as a programming error, first value or not.
  EXPECT_THROW(listing_of("(510X,I3)", {I(1)}), std::logic_error);
  EXPECT_THROW(listing_of("(500X,I3,I3,I3,I3,I3)", integers(1, 5)), std::logic_error);
}

TEST(ListingLines, ValuesTheListCannotTakeAreProgrammingErrors) {
  EXPECT_THROW(listing_of("(F6.2)", {I(1)}), std::logic_error);
  EXPECT_THROW(listing_of("(I3)", {R(1.0f)}), std::logic_error);
  EXPECT_THROW(listing_of("(I3)", {A("TEXT")}), std::logic_error);
  EXPECT_THROW(listing_of("('TEXT ONLY')", {I(1)}), std::logic_error);
}

// ---- Reading one field ------------------------------------------------------

TEST(FieldReading, IntegerFields) {
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min(), kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* text;
    int32_t value;
  } good[] = {
      {"7  ", 7},
      {" 7 ", 7},
      {"  7", 7},
      {"1 2", 12},
      {"", 0},
      {"   ", 0},
      {"-5", -5},
      {"+5", 5},
      {"- 5", -5},
      {"007", 7},
      {"-0", 0},
      {"2147483647", kMax},
      {"-2147483648", kMin},
      {" 2 147 483 647 ", kMax},
  };
  for (const Case& c : good) {
    int32_t v = -1;
    EXPECT_TRUE(read_integer_field(c.text, v)) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  for (const char* text : {"2147483648", "-2147483649", "99999999999", "-", "+", "1-", "5+", "+-1", "1.", "1E2", "a",
                           "1O", "1\t", "\t1", "1,"}) {
    int32_t v = -1;
    EXPECT_FALSE(read_integer_field(text, v)) << text;
    EXPECT_EQ(v, -1) << text;
  }
}

uint32_t bits_of(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

TEST(FieldReading, RealFieldsEveryExponentFormAndImpliedDecimals) {
  constexpr float kDenorm = std::numeric_limits<float>::denorm_min();
  struct Case {
    const char* text;
    int d;
    float value;
  } good[] = {
      {"1.5E2", 0, 150.0f},
      {"1.5D2", 0, 150.0f},
      {"1.5+2", 0, 150.0f},
      {"150", 0, 150.0f},
      {"1.5e2", 0, 150.0f},
      {"1.5d+2", 0, 150.0f},
      {"1.5q2", 0, 150.0f},
      {"1.5Q+2", 0, 150.0f},
      {"15000-2", 0, 150.0f},
      {" 1 5 0 ", 0, 150.0f},
      {"1.5E 2", 0, 150.0f},
      {"+1.5E+02", 0, 150.0f},
      {"", 0, 0.0f},
      {"          ", 0, 0.0f},
      {"25", 0, 25.0f},
      {"2.5", 0, 2.5f},
      {"-2.5", 0, -2.5f},
      {"+.5", 0, 0.5f},
      {"5.", 0, 5.0f},
      {"0.1", 0, 0.1f},
      // Implied decimals: without a point the last d digits are decimals.
      {"12345", 2, 123.45f},
      {"5", 3, 0.005f},
      {"-25", 1, -2.5f},
      {"  1 2", 1, 1.2f},
      {"1.5", 3, 1.5f},
      {"123E2", 2, 123.0f},
      {"15+1", 1, 15.0f},
      {"", 4, 0.0f},
      // Nearest single-precision number, from the decimal text itself.
      {"16777217", 0, 16777216.0f},  // a tie between two floats: to even
      {"16777219", 0, 16777220.0f},
      {"1.00000005960464477539062500001", 0, 1.00000012f},  // just above the midpoint
      {"1.000000059604644775390625", 0, 1.0f},              // the midpoint itself: to even
      {"3.4028235E38", 0, std::numeric_limits<float>::max()},
      {"1.4E-45", 0, kDenorm},
      {"7.1E-46", 0, kDenorm},
      {"7E-46", 0, 0.0f},
      {"3.5E38", 0, std::numeric_limits<float>::infinity()},  // beyond the largest float
      {"1E99999999", 0, std::numeric_limits<float>::infinity()},
      {"0E99999999", 0, 0.0f},
  };
  for (const Case& c : good) {
    float v = -1.0f;
    EXPECT_TRUE(read_real_field(c.text, c.d, v)) << c.text;
    EXPECT_EQ(bits_of(v), bits_of(c.value)) << c.text << " read " << v;
  }
  float v = 1.0f;
  ASSERT_TRUE(read_real_field("-0", 0, v));
  EXPECT_TRUE(std::signbit(v) && v == 0.0f);

  for (const char* text : {"1O.", "abc",      "1.5E",    "1.5E+",  "1E-", "--1",   "+-1", "1..",    "1.5.2",
                           "\t1", "1\t",      "1,5",     "-",      "+",   ".",     "-.",  "E5",     "Inf",
                           "NaN", "Infinity", "1.5E2.0", "1.5EE2", "1 E", "0x1p3", "1-",  "1.5+-2", "1/2"}) {
    float r = -1.0f;
    EXPECT_FALSE(read_real_field(text, 0, r)) << text;
    EXPECT_EQ(r, -1.0f) << text;
  }
}

// The common fields take a shorter way than the rest: both must agree where
// they meet (digits, leading zeros, implied decimals, blanks, the longest text).
TEST(FieldReading, RealFieldsAtTheEdgesOfTheShortWay) {
  struct Case {
    std::string text;
    int d;
    bool ok;
    float value;
  } cases[] = {
      {"1234567", 0, true, 1234567.0f},
      {"12345678", 0, true, 12345678.0f},  // seven digits, then eight
      {"0001234567.", 0, true, 1234567.0f},
      {"  -0.0000001", 0, true, -1e-7f},
      {"1", 10, true, 1e-10f},
      {"1", 11, true, 1e-11f},  // the last power taken directly
      {"12 5", 1, true, 12.5f},
      {"  .5  ", 0, true, 0.5f},
      {"1.5 E1", 0, true, 15.0f},
      {"1.", 3, true, 1.0f},
      {std::string(126, '0') + "1", 0, true, 1.0f},  // 127 characters other than blanks: still a number
      {std::string(127, '0') + "1", 0, false, 0.0f},
      {std::string(200, ' ') + "7.5", 0, true, 7.5f},
  };
  for (const Case& c : cases) {
    float v = -1.0f;
    EXPECT_EQ(read_real_field(c.text, c.d, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(bits_of(v), bits_of(c.value)) << c.text << " read " << v;
    }
  }
}

// ---- Card reads -------------------------------------------------------------

// Every read names the field it reads; these tests read the depths of
// sections, numbered by position, whatever the field's type.
constexpr Field kValue = Field::H;
const Purpose kTestCards{"the test's cards"};

std::vector<Value> read_cards(const char* list, const std::string& deck, std::vector<Value> dest,
                              testing::Capture* capture = nullptr) {
  const RuntimeFieldList f(list);
  auto c = call_with_deck(deck, [&](Program& p) {
    In in(p.source(), f, kTestCards);
    int n = 0;
    for (Value& x : dest) {
      ++n;
      if (x.type == 'I') in >> into(x.i, kValue, n);
      if (x.type == 'R') in >> into(x.r, kValue, n);
      if (x.type == 'A') in >> into(x.a, kValue, n);
    }
    in.done();
  });
  if (capture != nullptr) *capture = c;
  return dest;
}

std::string shown(const std::vector<Value>& v) {
  std::string s;
  for (const Value& x : v) {
    if (x.type == 'I') s += std::to_string(x.i);
    if (x.type == 'R') s += std::to_string(x.r);
    if (x.type == 'A') s += "[" + std::string(x.a.c.data(), 4) + "]";
    s += ' ';
  }
  return s;
}

std::vector<Value> reals(std::initializer_list<float> v) {
  std::vector<Value> out;
  for (float x : v) out.push_back(R(x));
  return out;
}
std::vector<Value> zeros(char type, int n) {
  Value x;
  x.type = type;
  return std::vector<Value>(static_cast<size_t>(n), x);
}

struct CardCase {
  const char* what;
  const char* list;
  std::string deck;
  std::vector<Value> expected;  // its types give the destinations
  int cards;                    // cards taken
};

TEST(CardReading, FieldsColumnsAndCards) {
  std::vector<Value> lengths = {I(1), R(2086.0f), I(2), R(35.0f)};
  for (int k = 0; k < 4; ++k) {
    lengths.push_back(I(0));
    lengths.push_back(R(0.0f));
  }
  std::vector<Value> interfaces;
  for (int k = 1; k <= 6; ++k) {
    interfaces.push_back(R(100.0f * k));
    interfaces.push_back(R(1.0f));
    interfaces.push_back(R(-2.5f * k));
    interfaces.push_back(I(k));
  }
  std::string title = "SAMPLE, ESTUARY";
  title.resize(40, ' ');
  std::vector<Value> system = {A("SAMP"), A("LE, "), A("ESTU"), A("ARY ")};
  for (int k = 0; k < 6; ++k) system.push_back(A("    "));
  for (Value x : {I(1), I(3), I(0), R(1.0f), R(2.5f), R(1.0f), R(1000.0f)}) system.push_back(x);
  std::vector<Value> short_system = {A("SHOR"), A("T TI"), A("TLE ")};
  for (int k = 0; k < 7; ++k) short_system.push_back(A("    "));
  for (int k = 0; k < 3; ++k) short_system.push_back(I(0));
  for (int k = 0; k < 4; ++k) short_system.push_back(R(0.0f));
  const CardCase cases[] = {
      // clang-format off
      {"a blank card gives eight zeros", "(8F10.0)", cards({""}), zeros('R', 8), 1},
      {"five values: columns 51-80 are not read", "(8F10.0)",
       cards({"       1.0" "       2.0" "       3.0" "       4.0" "       5.0" "JUNKJUNKJUNK", "6"}),
       reals({1, 2, 3, 4, 5}), 1},
      {"ten values: eight to a card, the last card partly empty", "(8F10.0)",
       cards({"         1" "         2" "         3" "         4" "         5" "         6" "         7"
              "         8",
              "         9" "       10."}),
       reals({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}), 2},
      {"24 destinations of (3(3F6.0,I3)): two cards", "(3(3F6.0,I3))",
       cards({"  100." "    1." "  -2.5" "  1" "  200." "    1." "  -5.0" "  2" "  300." "    1." "  -7.5" "  3",
              "  400." "    1." " -10.0" "  4" "  500." "    1." " -12.5" "  5" "  600." "    1." " -15.0" "  6"}),
       interfaces, 2},
      {"a card of 20 columns: the second length takes columns 17-20", "(6(I3,F10.0))",
       cards({"  1" "     2086." "  2" " 35."}), lengths, 1},
      {"a number anywhere in its field; blanks inside it ignored", "(3I3,2F5.0)",
       cards({"7  " " 7 " "  7" "1 2.5" " 1 5 "}), {I(7), I(7), I(7), R(12.5f), R(15.0f)}, 1},
      {"the run card: two of three fields taken", "(3I2)", cards({"-1" " 0" " 5" " garbage"}), {I(-1), I(0)}, 1},
      {"a comma ends a numeric field", "(3F5.0)", cards({"1,2,3"}), reals({1, 2, 3}), 1},
      {"the next field starts after the comma", "(2I3)", cards({"1,23"}), {I(1), I(23)}, 1},
      {"a comma at the start of a field: a blank field", "(3F5.0)", cards({",,7"}), reals({0, 0, 7}), 1},
      {"a text field keeps commas and blanks", "(A4,F5.0)", cards({"A,B," "12"}), {A("A,B,"), R(12.0f)}, 1},
      {"the system card: 3X skips what it holds", "(10A4,3I3,3X,4F7.0)",
       cards({title + "  1" "  3" "  0" "XYZ" "    1.0" "    2.5" "     1." "   1000"}), system, 1},
      {"a short system card: fields beyond it are blanks", "(10A4,3I3,3X,4F7.0)", cards({"SHORT TITLE"}),
       short_system, 1},
      {"a slash takes the next card", "(I2/I2)", cards({"1 JUNK", "2"}), {I(1), I(2)}, 2},
      {"a slash just after the last value still takes a card", "(I2/)", cards({"1", "2", "3"}), {I(1)}, 2},
      {"no destinations: the card is still taken", "(I2)", cards({"JUNK", "1"}), {}, 1},
  };
  // clang-format on
  for (const CardCase& c : cases) {
    testing::Capture cap;
    std::vector<Value> dest = c.expected;
    for (Value& x : dest) x.i = -999, x.r = -99.0f, x.a.c = {'?', '?', '?', '?'};
    const auto got = read_cards(c.list, c.deck, dest, &cap);
    EXPECT_FALSE(cap.stop) << c.what << ": " << cap.stop->message;
    EXPECT_EQ(shown(got), shown(c.expected)) << c.what;
    EXPECT_EQ(cap.cards_read, c.cards) << c.what;
  }
}

TEST(CardReading, EveryReadStartsOnANewCard) {
  constexpr const FieldList& three = field_list<"(I3)">;
  constexpr const FieldList& eight = field_list<"(8F10.0)">;
  int32_t a = 0, b = 0, c = 0, d = 0;
  float x[5] = {};
  // clang-format off
  auto got = call_with_deck(
      cards({"7  99", " 7 JUNK", "  7", "       1.0" "       2.0" "       3.0" "       4.0" "       5.0" "       6.0",
             "  8"}),
      [&](Program& p) {
        p.read(three, kTestCards, into(a, kValue, 1));
        p.read(three, kTestCards, into(b, kValue, 1));
        p.read(three, kTestCards, into(c, kValue, 1));
        In in(p.source(), eight, kTestCards);
        for (float& v : x) in >> into(v, kValue, 1);
        in.done();
        p.read(three, kTestCards, into(d, kValue, 1));
      });
  // clang-format on
  EXPECT_FALSE(got.stop);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 7);
  EXPECT_EQ(c, 7);
  EXPECT_EQ(x[4], 5.0f);
  EXPECT_EQ(d, 8);  // the sixth value of the fourth card was left with its card
  EXPECT_EQ(got.cards_read, 5);
}

struct StopCase {
  const char* what;
  const char* list;
  std::string deck;
  std::vector<Value> after;  // destinations after the stop: -999 / -99 where nothing was stored
  int status;
  std::string detail;  // checked when not empty
  int cards;
};

TEST(CardReading, StopsKeepWhatWasReadAndNameCardAndColumns) {
  std::vector<Value> eight_then_none = reals({1, 2, 3, 4, 5, 6, 7, 8, -99});
  std::vector<Value> nine_then_none = reals({1, 2, 3, 4, 5, 6, 7, 8, 9, -99});
  // clang-format off
  const std::string eight_card =
      "       1.0" "       2.0" "       3.0" "       4.0" "       5.0" "       6.0" "       7.0" "       8.0";
  // clang-format on
  const StopCase cases[] = {
      // clang-format off
      {"an empty deck", "(8F10.0)", "", reals({-99}), 24, "", 0},
      {"reversion needs a card that is not there", "(8F10.0)", cards({eight_card}), eight_then_none, 24, "", 1},
      {"a slash needs a card that is not there", "(I2/I2)", cards({"5"}), {I(5), I(-999)}, 24, "", 1},
      {"a letter O for a zero on the second card", "(8F10.0)", cards({eight_card, "       9.0" "      1O.0"}),
       nine_then_none, 64, "card 2, columns 11-20 (depth of section 10): \"      1O.0\" is not a number for F10.0", 2},
      {"a letter in an integer field", "(3I2)", cards({"1 X 3"}), {I(1), I(-999), I(-999)}, 64,
       "card 1, columns 3-4 (depth of section 2): \"X \" is not a number for I2", 1},
      {"a tab in a numeric field", "(2F5.0)", cards({"1.0  \t2.0"}), reals({1, -99}), 64,
       "card 1, columns 6-10 (depth of section 2): \"\\t2.0\" is not a number for F5.0", 1},
      {"a bad field cut short by a comma", "(2F5.0)", cards({"1O,5"}), reals({-99, -99}), 64,
       "card 1, columns 1-2 (depth of section 1): \"1O\" is not a number for F5.0", 1},
      {"a wide field shown cut", "(I2,F90.0)", cards({"12" + std::string(86, 'Q') + "\x01\x02\x03\x04"}),
       {I(12), R(-99)}, 64,
       "card 1, columns 3-92 (depth of section 2): \"" + std::string(40, 'Q') + "\" (cut after 40 characters) is not a number for F90.0", 1},
      {"a field of 40 characters shown whole", "(F40.0)", cards({std::string(39, ' ') + "\x7F"}), reals({-99}), 64,
       "card 1, columns 1-40 (depth of section 1): \"" + std::string(39, ' ') + "\\x7F\" is not a number for F40.0", 1},
  };
  // clang-format on
  for (const StopCase& c : cases) {
    testing::Capture cap;
    std::vector<Value> dest = c.after;
    for (Value& x : dest) x.i = -999, x.r = -99.0f;
    const auto got = read_cards(c.list, c.deck, dest, &cap);
    ASSERT_TRUE(cap.stop) << c.what;
    EXPECT_EQ(cap.stop->status, c.status) << c.what;
    EXPECT_EQ(cap.stop->message, std::string(c.status == 24 ? "end-of-file during read" : "input conversion error") +
                                     ", unit 5, file /decks/test.dat")
        << c.what;
    if (!c.detail.empty()) {
      EXPECT_EQ(cap.stop->detail, c.detail) << c.what;
    }
    EXPECT_EQ(shown(got), shown(c.after)) << c.what;
    EXPECT_EQ(cap.cards_read, c.cards) << c.what;
  }
}

// Destinations are taken one at a time: the value for H(100) is stored before
// the access to H(101) stops the run.
TEST(CardReading, TableBoundStopAtTheFirstEntryBeyondTheTable) {
  constexpr const FieldList& depths = field_list<"(8F10.0)">;
  std::vector<std::string> deck;
  for (int card = 0; card < 13; ++card) {
    std::string c;
    for (int k = 1; k <= 8; ++k) {
      char field[16];
      std::snprintf(field, sizeof field, "%10d", card * 8 + k);
      c += field;
    }
    deck.push_back(c);
  }
  const std::string text = testing::cards(deck);
  auto p = std::make_unique<Program>();
  p->NSEC = 101;
  auto got = testing::call_with_deck(*p, text, [&] {
    In in(p->source(), depths, kTestCards);
    for (int i = 1; i <= p->NSEC; ++i) in >> into(p->H(i), kValue, i);
    in.done();
  });
  ASSERT_TRUE(got.stop);
  EXPECT_EQ(got.stop->status, 408);
  EXPECT_EQ(got.stop->message,
            "Subscript #1 of the array H has value 101 which is greater than the upper bound of 100");
  EXPECT_EQ(p->H(100), 100.0f);
  EXPECT_EQ(got.cards_read, 13);
}

}  // namespace
}  // namespace estmod
