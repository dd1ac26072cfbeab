// WRITE: the headings by run and toggle, the column-number lines and the row
// lines with their continuation lines, for matrices below, at and above the
// nine numbers a line holds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "estmod/cards/fieldlist.h"
#include "tests/support/case_name.h"
#include "tests/support/deck_fixture.h"
#include "tests/support/program_fixture.h"

namespace estmod {
namespace {

using testing::call_with_deck;
using testing::crlf;
using testing::lines_of;

// Each call of listing_of_write returns only what that call printed, but the program state stays:
// WRITE changes IMAT, so a second call on the same object may come out under a different heading.
struct Written : testing::ProgramUnderTest {
  std::string listing_of_write() {
    auto c = call_with_deck("", [&] { WRITE(); });
    EXPECT_FALSE(c.stop.has_value());
    // WRITE takes everything from the state, so the empty deck must be enough and no card may be
    // read.
    EXPECT_EQ(c.cards_read, 0);
    return c.listing;
  }

  // Entries that say where they stand: row I, column J holds 100 I + J.
  void numbered_matrix(int n) {
    // The values are unique because J starts at 1: row 1 ends at 200 for column 100 and row 2
    // starts at 201. The largest, 10100, has five digits, so E13.5 prints every entry exactly and
    // a misplaced one can be recognised.
    NSEC = n;
    for (int I = 1; I <= n; ++I)
      for (int J = 1; J <= n; ++J) AC(I, J) = static_cast<float>(100 * I + J);
  }
};

class Write : public testing::WithProgram<::testing::Test, Written> {};

TEST_F(Write, ThreeSectionsOneLinePerRow) {
  NSEC = 3;
  KRUN = -1;
  // The entries cover both signs, zero, very small and very large exponents, and a value that must
  // be rounded: 0.000123456 prints as 0.12346E-03.
  const float rows[3][3] = {{1.0f, -0.5f, 12.345f}, {0.0f, 1.0e-12f, -3.0e10f}, {2.5f, 0.000123456f, 100.0f}};
  for (int I = 1; I <= 3; ++I)
    for (int J = 1; J <= 3; ++J) AC(I, J) = rows[I - 1][J - 1];
  AC(1, 4) = AC(4, 1) = 99.0f;  // beyond NSEC: not listed
  // Three numbers do not fill a line of nine, so no empty line follows the column numbers or the
  // rows.
  EXPECT_EQ(listing_of_write(), crlf({
                                    "1                                                  INITIAL SYSTEM MATRIX",
                                    "",
                                    "                1            2            3",
                                    "  1   0.10000E+01 -0.50000E+00  0.12345E+02",
                                    "  2   0.00000E+00  0.10000E-11 -0.30000E+11",
                                    "  3   0.25000E+01  0.12346E-03  0.10000E+03",
                                }));
  // IMAT started at 0 and the first call raised it to 1, which makes the next call print the
  // inverted heading.
  EXPECT_EQ(IMAT, 1);
}

TEST_F(Write, NineSectionsLeaveAnEmptyLineAfterEveryRow) {
  // Nine is the edge case: the line is exactly full, the format goes on past its slash to a new
  // line, and no number is left to put there. That gives the empty line after the column numbers
  // and after each row.
  numbered_matrix(9);
  KRUN = -1;
  // A toggle of 1 selects the inverted heading, which opens with three empty lines in place of the
  // new-page character, so the inverse follows on the same page.
  IMAT = 1;
  EXPECT_EQ(listing_of_write(), crlf({
                                    "",
                                    "",
                                    "",
                                    "                                                INVERTED SYSTEM MATRIX",
                                    "",
                                    "                1            2            3            4            5            "
                                    "6            7            8            9",
                                    "",
                                    "  1   0.10100E+03  0.10200E+03  0.10300E+03  0.10400E+03  0.10500E+03  "
                                    "0.10600E+03  0.10700E+03  0.10800E+03  0.10900E+03",
                                    "",
                                    "  2   0.20100E+03  0.20200E+03  0.20300E+03  0.20400E+03  0.20500E+03  "
                                    "0.20600E+03  0.20700E+03  0.20800E+03  0.20900E+03",
                                    "",
                                    "  3   0.30100E+03  0.30200E+03  0.30300E+03  0.30400E+03  0.30500E+03  "
                                    "0.30600E+03  0.30700E+03  0.30800E+03  0.30900E+03",
                                    "",
                                    "  4   0.40100E+03  0.40200E+03  0.40300E+03  0.40400E+03  0.40500E+03  "
                                    "0.40600E+03  0.40700E+03  0.40800E+03  0.40900E+03",
                                    "",
                                    "  5   0.50100E+03  0.50200E+03  0.50300E+03  0.50400E+03  0.50500E+03  "
                                    "0.50600E+03  0.50700E+03  0.50800E+03  0.50900E+03",
                                    "",
                                    "  6   0.60100E+03  0.60200E+03  0.60300E+03  0.60400E+03  0.60500E+03  "
                                    "0.60600E+03  0.60700E+03  0.60800E+03  0.60900E+03",
                                    "",
                                    "  7   0.70100E+03  0.70200E+03  0.70300E+03  0.70400E+03  0.70500E+03  "
                                    "0.70600E+03  0.70700E+03  0.70800E+03  0.70900E+03",
                                    "",
                                    "  8   0.80100E+03  0.80200E+03  0.80300E+03  0.80400E+03  0.80500E+03  "
                                    "0.80600E+03  0.80700E+03  0.80800E+03  0.80900E+03",
                                    "",
                                    "  9   0.90100E+03  0.90200E+03  0.90300E+03  0.90400E+03  0.90500E+03  "
                                    "0.90600E+03  0.90700E+03  0.90800E+03  0.90900E+03",
                                    "",
                                }));
  EXPECT_EQ(IMAT, 0);
}

TEST_F(Write, TenSectionsContinueEveryRowOnASecondLine) {
  numbered_matrix(10);
  // Any positive KRUN selects the deficit heading, not just 1.
  KRUN = 2;
  // The tenth column number comes after two empty lines: the closing slash of the column format
  // ends one line, and the leading slash ends another when the format starts over. The row format
  // goes back only to its inner group, so the tenth entry follows directly, indented by four
  // blanks and without a row number.
  EXPECT_EQ(listing_of_write(), crlf({
                                    "1                                                INITIAL DO DEFICIT MATRIX",
                                    "",
                                    "                1            2            3            4            5            "
                                    "6            7            8            9",
                                    "",
                                    "",
                                    "               10",
                                    "  1   0.10100E+03  0.10200E+03  0.10300E+03  0.10400E+03  0.10500E+03  "
                                    "0.10600E+03  0.10700E+03  0.10800E+03  0.10900E+03",
                                    "      0.11000E+03",
                                    "  2   0.20100E+03  0.20200E+03  0.20300E+03  0.20400E+03  0.20500E+03  "
                                    "0.20600E+03  0.20700E+03  0.20800E+03  0.20900E+03",
                                    "      0.21000E+03",
                                    "  3   0.30100E+03  0.30200E+03  0.30300E+03  0.30400E+03  0.30500E+03  "
                                    "0.30600E+03  0.30700E+03  0.30800E+03  0.30900E+03",
                                    "      0.31000E+03",
                                    "  4   0.40100E+03  0.40200E+03  0.40300E+03  0.40400E+03  0.40500E+03  "
                                    "0.40600E+03  0.40700E+03  0.40800E+03  0.40900E+03",
                                    "      0.41000E+03",
                                    "  5   0.50100E+03  0.50200E+03  0.50300E+03  0.50400E+03  0.50500E+03  "
                                    "0.50600E+03  0.50700E+03  0.50800E+03  0.50900E+03",
                                    "      0.51000E+03",
                                    "  6   0.60100E+03  0.60200E+03  0.60300E+03  0.60400E+03  0.60500E+03  "
                                    "0.60600E+03  0.60700E+03  0.60800E+03  0.60900E+03",
                                    "      0.61000E+03",
                                    "  7   0.70100E+03  0.70200E+03  0.70300E+03  0.70400E+03  0.70500E+03  "
                                    "0.70600E+03  0.70700E+03  0.70800E+03  0.70900E+03",
                                    "      0.71000E+03",
                                    "  8   0.80100E+03  0.80200E+03  0.80300E+03  0.80400E+03  0.80500E+03  "
                                    "0.80600E+03  0.80700E+03  0.80800E+03  0.80900E+03",
                                    "      0.81000E+03",
                                    "  9   0.90100E+03  0.90200E+03  0.90300E+03  0.90400E+03  0.90500E+03  "
                                    "0.90600E+03  0.90700E+03  0.90800E+03  0.90900E+03",
                                    "      0.91000E+03",
                                    " 10   0.10010E+04  0.10020E+04  0.10030E+04  0.10040E+04  0.10050E+04  "
                                    "0.10060E+04  0.10070E+04  0.10080E+04  0.10090E+04",
                                    "      0.10100E+04",
                                }));
}

TEST_F(Write, HundredSectionsTwelveLinesARow) {
  // A hundred entries take 12 lines: nine on the first, nine on each of the next ten, which makes
  // 99, and one on the last.
  numbered_matrix(100);
  KRUN = 0;
  const std::vector<std::string> lines = lines_of(listing_of_write());
  // Heading; column numbers: a leading empty line, 12 groups, two empty lines
  // between groups; then 100 rows of 12 lines.
  ASSERT_EQ(lines.size(), 1u + 1u + 12u + 22u + 100u * 12u);
  EXPECT_EQ(lines[0], "1                                                   INITIAL BOD MATRIX");
  EXPECT_EQ(lines[1], "");
  // The first group of column numbers is at index 2 and each later one three lines further, so the
  // twelfth is at 2 + 11 * 3 = 35 and the rows begin at 36.
  EXPECT_EQ(lines[35], "              100");
  const size_t row100 = 36 + 99 * 12;
  // Row number 100 fills all three places of the I3, with one blank before the first field.
  EXPECT_EQ(lines[row100].substr(0, 17), "100   0.10001E+05");
  // A full line is four characters of row number and blank, then nine fields of 13: 121 in all.
  EXPECT_EQ(lines[row100].size(), 4u + 9u * 13u);
  EXPECT_EQ(lines[row100 + 1].substr(0, 17), "      0.10010E+05");
  // Continuation line k starts at column 9k + 1, so the tenth holds columns 91 to 99.
  EXPECT_EQ(lines[row100 + 10],
            "      0.10091E+05  0.10092E+05  0.10093E+05  0.10094E+05  0.10095E+05  0.10096E+05"
            "  0.10097E+05  0.10098E+05  0.10099E+05");
  EXPECT_EQ(lines[row100 + 11], "      0.10100E+05");
  // Row 2 starts exactly 12 lines after row 1, so row 1 took no more and no fewer lines than row
  // 100.
  EXPECT_EQ(lines[36 + 12].substr(0, 17), "  2   0.20100E+03");
}

// One call of WRITE: the state before it, the heading lines expected and the toggle afterwards. An
// initial heading is a single line; an inverted one is four, counting its three empty lines.
struct HeadingCase {
  const char* what;
  int krun;
  int imat;
  std::vector<std::string> heading;
  int imat_after;
};

class WriteHeading : public testing::WithProgram<::testing::TestWithParam<HeadingCase>, Written> {};

TEST_P(WriteHeading, ByRunAndToggle) {
  const HeadingCase& c = GetParam();
  // One section keeps the body the same in all cases, so only the heading and the toggle differ.
  NSEC = 1;
  AC(1, 1) = -4.0f;
  KRUN = c.krun;
  IMAT = c.imat;
  std::vector<std::string> want = c.heading;
  // The common body: the empty line and column number, then the single row. The minus sign takes
  // one of the two blanks that stand before a positive number.
  want.insert(want.end(), {"", "                1", "  1  -0.40000E+01"});
  EXPECT_EQ(listing_of_write(), crlf(want)) << "KRUN " << c.krun << " IMAT " << c.imat;
  EXPECT_EQ(IMAT, c.imat_after) << "KRUN " << c.krun << " IMAT " << c.imat;
}

// The cases fix the toggle rule. At 0 or below the heading is the initial one and IMAT goes up by
// one, so -2 becomes -1 and the next call would again be initial. At 1 or above the heading is the
// inverted one and IMAT returns to 0, from 3 as well as from 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteHeading,
    ::testing::Values(
        HeadingCase{"system matrix first call",
                    -3,
                    0,
                    {"1                                                  INITIAL SYSTEM MATRIX"},
                    1},
        HeadingCase{"BOD matrix first call",
                    0,
                    0,
                    {"1                                                   INITIAL BOD MATRIX"},
                    1},
        HeadingCase{"deficit matrix first call",
                    5,
                    0,
                    {"1                                                INITIAL DO DEFICIT MATRIX"},
                    1},
        HeadingCase{"system matrix toggle below zero",
                    -1,
                    -2,
                    {"1                                                  INITIAL SYSTEM MATRIX"},
                    -1},
        HeadingCase{"system matrix second call",
                    -1,
                    1,
                    {"", "", "", "                                                INVERTED SYSTEM MATRIX"},
                    0},
        HeadingCase{"BOD matrix second call",
                    0,
                    1,
                    {"", "", "", "                                                  INVERTED BOD MATRIX"},
                    0},
        HeadingCase{"deficit matrix toggle above one",
                    1,
                    3,
                    {"", "", "", "                                               INVERTED DO DEFICIT MATRIX"},
                    0}),
    testing::NamedByWhat{});

// The two calls share one program and IMAT is never set here, so the change of heading comes from
// the first call alone. The second call puts the toggle back to 0, ready for the next pair.
TEST_F(Write, PairOfCallsAroundTheInversion) {
  NSEC = 1;
  KRUN = -1;
  AC(1, 1) = 2.0f;
  const std::string initial = listing_of_write();
  AC(1, 1) = 0.5f;
  const std::string inverted = listing_of_write();
  EXPECT_EQ(initial, crlf({"1                                                  INITIAL SYSTEM MATRIX", "",
                           "                1", "  1   0.20000E+01"}));
  EXPECT_EQ(inverted, crlf({"", "", "", "                                                INVERTED SYSTEM MATRIX", "",
                            "                1", "  1   0.50000E+00"}));
  EXPECT_EQ(IMAT, 0);
}

// The rows are laid out without walking the row list; every size of matrix
// must still give exactly what the list itself writes, whatever the values.
TEST_F(Write, RowsAreWhatTheRowListWritesForEverySize) {
  // These lists are the reference for the test. The heading is the one for KRUN 0 with IMAT 0, so
  // each program must be in that state when WRITE is called.
  constexpr const FieldList& heading = field_list<"('1',51X,'INITIAL BOD MATRIX')">;
  constexpr const FieldList& columns = field_list<"(/4X,9I13/)">;
  constexpr const FieldList& row = field_list<"(I3,1X,9E13.5/(4X,9E13.5))">;
  // Zeros of both signs, infinities, a NaN and the ends of the range, then values at the edge of a
  // power of ten: 0.999995 lies next to the tie between 0.99999E+00 and 0.10000E+01, where
  // rounding can carry into the exponent.
  const float specials[] = {0.0f,
                            -0.0f,
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::denorm_min(),
                            -std::numeric_limits<float>::max(),
                            0.999995f,
                            -9.99995e-5f,
                            1.0e5f};
  // The fixed seed gives the same sequence in every run, so a failure can be repeated.
  std::mt19937 random(20261220);
  for (int n = 1; n <= 100; ++n) {
    // Every size on a program of its own; the values are drawn in turn from
    // the one stream.
    const auto p = std::make_unique<Written>();
    // A fresh program also starts with IMAT at 0. A shared one would print the inverted heading
    // for the second size, since the first call leaves the toggle at 1.
    p->NSEC = n;
    p->KRUN = 0;
    for (int I = 1; I <= n; ++I)
      for (int J = 1; J <= n; ++J) {
        // Any 32-bit pattern is taken as a float, so the exponents spread over the whole range and
        // some values are NaN or denormal.
        const uint32_t bits = static_cast<uint32_t>(random());
        float v;
        std::memcpy(&v, &bits, sizeof v);
        // The quotient picks the special value: bits of 21 give 21 / 7 = 3, the negative infinity.
        if (bits % 7 == 0) v = specials[bits / 7 % 10];
        // Random patterns rarely have everyday magnitudes, so a fifth of the draws become values
        // between about -8.4 and 8.4. This line comes second and therefore wins when bits is
        // divisible by both 5 and 7.
        if (bits % 5 == 0) v = static_cast<float>(static_cast<int32_t>(bits) >> 8) * 1.0e-6f;
        p->AC(I, J) = v;
      }
    // The reference goes to the listing of the same program and leaves NSEC, KRUN, IMAT and AC
    // alone, so WRITE afterwards starts from the state that was set up.
    const std::string through_list = testing::call_with_deck(*p, "", [&] {
                                       p->write(heading);
                                       Out c(p->listing(), columns);
                                       for (int J = 1; J <= n; ++J) c << J;
                                       c.done();
                                       for (int I = 1; I <= n; ++I) {
                                         // Each row gets an Out of its own so that its number
                                         // meets the I3 at the head of the list; the entries after
                                         // the ninth then use the inner group.
                                         Out r(p->listing(), row);
                                         r << I;
                                         for (int J = 1; J <= n; ++J) r << p->AC(I, J);
                                         r.done();
                                       }
                                     }).listing;
    // The assertion ends the test at the first size that differs, and the message names that size.
    ASSERT_EQ(p->listing_of_write(), through_list) << n << " sections";
  }
}

TEST_F(Write, NoSections) {
  // KRUN and IMAT keep their starting zeros, hence the initial BOD heading. The column format
  // still runs without numbers and leaves two empty lines, one ended by its slash and one with
  // nothing in it; no row follows.
  NSEC = 0;
  EXPECT_EQ(listing_of_write(),
            crlf({"1                                                   INITIAL BOD MATRIX", "", ""}));
}

}  // namespace
}  // namespace estmod
