// Whole decks over the run sequences the system card selects: JCON 0 runs as 3,
// JCON 2 is the JCON 4 sequence without its chlorides run, and IPRNT = 1 adds
// the matrix listings and changes nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

std::string acceptance(const std::string& name) { return read_file(ESTMOD_TESTDATA "/acceptance/" + name); }

// The system card with its IPRNT (columns 44-46) or JCON (47-49) replaced.
std::string with_field(std::string deck, size_t column, const std::string& value) {
  deck.replace(column - 1, 3, value);
  return deck;
}

// The deck without its cards first..last (1-based, inclusive).
std::string without_cards(const std::string& deck, int first, int last) {
  std::string out;
  int n = 0;
  size_t p = 0;
  while (p < deck.size()) {
    size_t e = deck.find('\n', p);
    if (e == std::string::npos) e = deck.size() - 1;
    ++n;
    if (n < first || n > last) out += deck.substr(p, e - p + 1);
    p = e + 1;
  }
  return out;
}

std::vector<std::string> replace_line(std::vector<std::string> lines, const std::string& from, const std::string& to) {
  for (auto& l : lines)
    if (l == from) l = to;
  return lines;
}

// The listing without its matrix listings: each runs from an INITIAL heading
// (which starts a page) to the page the results block starts.
std::vector<std::string> without_matrices(const std::vector<std::string>& lines, int& listings) {
  std::vector<std::string> out;
  bool inside = false;
  listings = 0;
  for (const auto& l : lines) {
    if (!l.empty() && l[0] == '1') {
      inside = l.find("INITIAL") != std::string::npos;
      if (inside) ++listings;
    }
    if (!inside) out.push_back(l);
  }
  return out;
}

TEST(Sequence, JconZeroRunsAsThree) {
  RunResult r = run_deck(with_field(acceptance("est3.dat"), 47, "  0"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(lines_of(r.listing),
            replace_line(lines_of(acceptance("est3.lst")), "          JCON =    3", "          JCON =    0"));
}

TEST(Sequence, IprntOneOnlyAddsTheMatrixListings) {
  for (const char* name : {"est3", "jcon4"}) {
    SCOPED_TRACE(name);
    RunResult r = run_deck(with_field(acceptance(std::string(name) + ".dat"), 44, "  1"));
    EXPECT_EQ(r.status, 0);
    int listings = 0;
    std::vector<std::string> rest = without_matrices(lines_of(r.listing), listings);
    std::vector<std::string> expected = lines_of(acceptance(std::string(name) + ".lst"));
    const std::string head = "          NUMBER OF SECTIONS =    3                         IPRNT =    ";
    EXPECT_EQ(rest, replace_line(expected, head + "0", head + "1"));
    int runs = 0;
    for (const auto& l : expected)
      if (l.rfind("1 SECTION ", 0) == 0 && l.find("(MG/L)") != std::string::npos) ++runs;
    EXPECT_EQ(listings, runs);  // one initial listing per run, its inverted listing after it
    size_t inverted = 0;
    for (size_t p = 0; (p = r.listing.find("INVERTED", p)) != std::string::npos; ++p) ++inverted;
    EXPECT_EQ(inverted, static_cast<size_t>(runs));
  }
}

// JCON 2: BOD first, chlorides taken as zero. Every page is the JCON 4 deck's
// without its chlorides run, except the chlorides and saturation in the tables:
// saturation at 25, 15 and 20 C without chlorides is 8.18, 10.03 and 9.02.
TEST(Sequence, JconTwoIsJconFourWithoutChlorides) {
  const std::string jcon4 = acceptance("jcon4.dat");
  RunResult r = run_deck(with_field(without_cards(jcon4, 14, 18), 47, "  2"));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  RunResult four = run_deck(jcon4);
  ASSERT_EQ(four.listing, acceptance("jcon4.lst"));

  std::vector<std::string> got = lines_of(r.listing);
  std::vector<std::string> all = lines_of(four.listing);
  // Drop the chlorides run's pages: its boundary page up to the BOD boundary page.
  std::vector<std::string> expected;
  bool chloride_run = false;
  for (const auto& l : all) {
    if (l.rfind("1SEGMENT     CL ", 0) == 0) chloride_run = true;
    if (l.rfind("1SEGMENT     BOD", 0) == 0) chloride_run = false;
    if (!chloride_run) expected.push_back(l);
  }
  expected = replace_line(expected, "          JCON =    4", "          JCON =    2");
  ASSERT_EQ(got.size(), expected.size());

  // The dissolved-oxygen table of the carbonaceous deficit run, checked by hand.
  const std::vector<std::string> do_table = {
      "            1         0.00        25.00         0.02         8.18         8.15",
      "            2         0.00        15.00         0.06        10.03         9.97",
      "            3         0.00        20.00         0.05         9.02         8.97",
  };
  int tables = 0;
  for (size_t i = 0; i < got.size(); ++i) {
    const bool table_row = got[i].size() == 78 && got[i].rfind("          ", 0) == 0 && got[i][12] != ' ' && i >= 3 &&
                           expected[i] != got[i];
    if (!table_row) {
      EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
      continue;
    }
    // Section, temperature and deficit as with chlorides; chlorides 0.00.
    EXPECT_EQ(got[i].substr(0, 13), expected[i].substr(0, 13));
    EXPECT_EQ(got[i].substr(13, 13), "         0.00");
    EXPECT_EQ(got[i].substr(26, 26), expected[i].substr(26, 26));
    if (tables < 3) {
      EXPECT_EQ(got[i], do_table[static_cast<size_t>(tables)]);
    }
    ++tables;
  }
  EXPECT_EQ(tables, 9);  // the DO table and two combined tables, three sections each
}

}  // namespace
}  // namespace estmod::testing
