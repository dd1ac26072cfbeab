// Numerical faults in valid decks: zero depths, zero volumes, a singular run
// matrix, rates that overflow, a zero scale factor divided back, values too
// wide for their fields. Floating-point
// exceptions never stop the program: the run goes on, every block is listed,
// the exit status is 0, and the fields show what the writing rules give for
// such values (Infinity, NaN, asterisks). The error stream carries a warning
// for a run whose matrix is singular or whose solution is not finite, and
// nothing for any other run. The decks are in tests/data/findings/.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "estmod/cards/files.h"
#include "estmod/driver/run.h"
#include "tests/support/deck_fixture.h"
#include "tests/variants/outcome.h"

namespace estmod {
namespace {

using testing::lines_of;
using testing::read_file;

struct NumericCase {
  const char* deck;
  std::vector<std::string> lines;  // lines the listing must hold, in this order
  const char* warning;             // the warning on the error stream, or nullptr for none
};

// The lines are written out column by column from their field lists.
const NumericCase kCases[] = {
    // clang-format off
    {"zero-depth-nan",
     {// "(4X,I7,3F10.2)": the depth is still in feet when the section table is printed
      "    " "      1" "     20.00" "     74.80" "      0.00",
      // "(2X,I6,5X,F6.3,7X,F6.3,6X,F12.3,3X,F12.3,2X,F9.3,3X,F9.3)": KD, KA, FRCBC, total load, PMR, BD
      "  " "     1" "     " " 0.100" "       " " 0.500" "      " "       0.000" "   " "         NaN" "  "
      "    0.000" "   " "    0.000",
      // "(3X,I4,3X,F14.3)"
      "   " "   1" "   " "           NaN",
      // "(10X,I3,5(4X,F9.2))": chlorides, temperature, deficit, saturation, DO
      "          " "  1" "    " "     0.00" "    " "    20.00" "    " "      NaN" "    " "     9.02" "    "
      "      NaN"},
     "estmod: warning: run 2 (DO deficit): the solution holds an infinity or not-a-number"},
    {"zero-depth-inf",
     {"  " "     1" "     " " 0.100" "       " " 0.500" "      " "       0.000" "   " "    Infinity" "  "
      "    0.000" "   " "    1.000",
      "   " "   1" "   " "      Infinity",
      // dissolved oxygen = saturation - infinite deficit: -Infinity fills F9.2 exactly
      "          " "  1" "    " "     0.00" "    " "    20.00" "    " " Infinity" "    " "     9.02" "    "
      "-Infinity"},
     "estmod: warning: run 2 (DO deficit): the solution holds an infinity or not-a-number"},
    {"rate-overflow",
     {// the coefficient 1.E10 is too wide for F7.3
      "1   THE TEMPERATURE CORRECTION FACTOR FOR THE BOD REMOVALRATE = *******",
      // "(2X,I5,F12.3,7X,F12.3,5X,F12.3)": the corrected rate 0.5 x 1.E10^10 overflows
      "  " "    1" "    Infinity" "       " "      11.990" "     " "       0.000",
      // "(I3,1X,9E13.5/(4X,9E13.5))": the initial matrix holds the infinite diagonal
      "  1" " " "     Infinity",
      // the infinite pivot inverts to zero, and so does the solution
      "  1" " " "  0.00000E+00", "   " "   1" "   " "         0.000"},
     nullptr},
    {"rate-overflow-zero-volume",
     {"  " "    1" "    Infinity" "       " "      11.990" "     " "       0.000",
      // infinity times a zero volume is NaN; a NaN pivot is taken (|0| - |NaN| is not >= 0)
      "   " "   1" "   " "           NaN"},
     "estmod: warning: run 1 (BOD): the solution holds an infinity or not-a-number"},
    {"singular-two-zero-rows",
     {// the initial matrix: the diagonal 1 x 7.48 of row 1, nothing else
      "  1" " " "  0.74800E+01" "  0.00000E+00" "  0.00000E+00",
      "  3" " " "  0.00000E+00" "  0.00000E+00" "  0.00000E+00",
      // the second step reuses the first pivot, which leaves B(1) at its scaled value 1000 / 1.0E6
      "1 SECTION     CHLORIDES(MG/L)", "   " "   1" "   " "         0.001",
      "   " "   2" "   " "         0.000", "   " "   3" "   " "         0.000"},
     "estmod: warning: run 1 (chlorides): the run matrix is singular"},
    {"revision-zero-scale",
     {// "(3X,6(3X,I4,'-',I3,F9.3))": the revised coefficient divided back by SCALE(2) = 0 is 0/0
      "   " "   " "   1" "-" "  1" "      NaN" "   " "   1" "-" "  0" "      NaN" "   " "   1" "-" "  0" "      NaN"
      "   " "   1" "-" "  0" "      NaN" "   " "   1" "-" "  0" "      NaN" "   " "   1" "-" "  0" "      NaN"},
     nullptr},
    {"wide-values",
     {// "(' BOD LOAD =',F10.0,' POUNDS/DAY FOR SECTION ',I3)"
      " BOD LOAD =" "**********" " POUNDS/DAY FOR SECTION " "  1",
      // "(2X,I5,12X,F14.2)" and "(3X,I4,3X,F14.3)"
      "  " "    1" "            " "**************", "   " "   1" "   " "**************"},
     nullptr},
};
// clang-format on

TEST(NumericalFaults, TheRunGoesOnAndPrintsInfinityNaNOrAsterisks) {
  for (const NumericCase& c : kCases) {
    SCOPED_TRACE(c.deck);
    const std::string path = std::string(ESTMOD_TESTDATA) + "/findings/" + c.deck + ".dat";
    const std::string text = read_file(path);
    ASSERT_FALSE(text.empty()) << path;
    Deck deck(text, path);
    Listing listing;
    std::string err;
    const int status = execute(deck, listing, err);
    EXPECT_EQ(status, 0) << err;
    EXPECT_EQ(robust::check_outcome(text, path, status, listing.memory(), err), "");
    // Every card is read: the run got to its final run card.
    EXPECT_EQ(deck.cards_read(), static_cast<int>(Deck::split_cards(text).size()));

    const std::vector<std::string> lines = lines_of(std::string(listing.memory()));
    auto from = lines.begin();
    for (const std::string& want : c.lines) {
      auto found = std::find(from, lines.end(), want);
      EXPECT_NE(found, lines.end()) << "missing, or out of order:\n[" << want << "]\nlisting:\n" << listing.memory();
      if (found != lines.end()) from = found + 1;
    }

    // Most of these one-section decks let 10 CFS out through the boundary and
    // none in: FLOW lists the excess, and the first warning says so.
    // Values outside their plausible range (a zero depth, a huge load) have lines of their own, left aside here.
    std::string rest;
    for (size_t at = 0; at < err.size();) {
      const size_t next = err.find('\n', at) + 1;
      const std::string line = err.substr(at, next == 0 ? std::string::npos : next - at);
      if (line.find("the plausible range of") == std::string::npos) rest += line;
      at = next == 0 ? err.size() : next;
    }
    if (listing.memory().find("SECTION   1 HAS AN EXCESS FLOW   OF     10.00000 CFS") != std::string_view::npos) {
      const std::string unbalanced =
          "estmod: warning: 1 section has flows that do not balance; the excess is 10.00000 CFS, in section 1 "
          "(interface cards 2-3): check the flows and their signs, there and at its neighbours\n";
      ASSERT_EQ(rest.substr(0, unbalanced.size()), unbalanced);
      rest.erase(0, unbalanced.size());
    }
    if (c.warning == nullptr) {
      EXPECT_EQ(rest, "");
    } else {
      EXPECT_NE(rest.find(c.warning), std::string::npos) << err;
      // One warning line, for that run alone.
      EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << err;
    }
  }
}

}  // namespace
}  // namespace estmod
