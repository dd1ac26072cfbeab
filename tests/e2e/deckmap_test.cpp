// --explain through the binary as a user runs it: the map of a small deck of
// every routine's cards pinned line for line, the marks a map gives a comma,
// a short card, columns not read, an unreadable field, a missing card and
// cards never read, the map on standard output, and the files it refuses.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

const std::string kRiver = ESTMOD_TESTDATA "/explain/river.dat";

std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The lines of a map from the entry "card N" to the next entry.
std::vector<std::string> entry(const std::string& map, int card) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : split(map)) {
    if (line.rfind("card", 0) == 0 || line == "end")
      in = line == "card " + std::to_string(card) || line.rfind("card " + std::to_string(card) + " (", 0) == 0;
    if (in && !line.empty()) out.push_back(line);
  }
  return out;
}

std::vector<std::string> end_of(const std::string& map) {
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& line : split(map)) {
    if (line == "end") in = true;
    if (in && !line.empty()) out.push_back(line);
  }
  return out;
}

std::vector<std::string> river_cards() { return split(read_file(kRiver)); }

std::string deck_of(const std::vector<std::string>& cards) {
  std::string deck;
  for (const std::string& c : cards) deck += c + "\n";
  return deck;
}

struct Mapped {
  ProcessResult p;
  std::string map;
};

Mapped map_of(const std::vector<std::string>& cards) {
  const std::string dir = temp_dir();
  write_file(dir + "/river.dat", deck_of(cards));
  Mapped m;
  m.p = run_binary({"--explain", dir + "/river.map", dir + "/river.dat", dir + "/river.lst"});
  m.map = read_file(dir + "/river.map");
  return m;
}

// The deck of every routine's cards: the system card, the interfaces of two
// sections (the interface between them punched by section 1 only), lengths,
// depths, temperatures and volumes, a flow and a dispersion revision set, and
// a chlorides run (uniform first rate card), a BOD run (a rate per section,
// a load) and a DO deficit run (deoxygenation, oxygen-term and benthal cards),
// each with its boundary cards, then the run card that ends the program.
// tests/data/explain/river.map was checked field by field against the card
// formats: columns, text, value and meaning of every field of every card.
TEST(DeckMap, OfEveryRoutinesCardsLineForLine) {
  const std::string dir = temp_dir();
  ProcessResult p = run_binary({"--explain", dir + "/river.map", kRiver, dir + "/river.lst"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, "");
  const std::vector<std::string> want = split(read_file(ESTMOD_TESTDATA "/explain/river.map"));
  const std::vector<std::string> got = split(read_file(dir + "/river.map"));
  ASSERT_GT(want.size(), 300u);
  for (size_t i = 0; i < want.size() || i < got.size(); ++i) {
    ASSERT_EQ(i < got.size() ? got[i] : "<no line>", i < want.size() ? want[i] : "<no line>") << "line " << i + 1;
  }
}

TEST(DeckMap, MarksCommasShortCardsAndColumnsNotRead) {
  std::vector<std::string> cards = river_cards();
  cards[7] = "10.,12.";            // the depths, the first ended by a comma
  cards[34] = " 0 1 and the rest";  // the last run card with text after IEND
  const Mapped m = map_of(cards);
  EXPECT_EQ(m.p.status, 0);
  EXPECT_EQ(entry(m.map, 8), (std::vector<std::string>{
                                 "card 8",
                                 "  DATA: depths of sections 1-2, read with (8F10.0)",
                                 "  text, 7 columns: '10.,12.'",
                                 "    columns 1-3   '10.'  10. (ended by the comma in column 4)  H(1): depth of section 1, ft",
                                 "    columns 5-14  '12.'  12. (the card ends at column 7)  H(2): depth of section 2, ft",
                             }));
  EXPECT_EQ(entry(m.map, 35), (std::vector<std::string>{
                                  "card 35",
                                  "  the run driver: run card 4, the run card after run 3, read with (3I2)",
                                  "  text, 17 columns: ' 0 1 and the rest'",
                                  "    columns 1-2   ' 0'  0  KRUN: constituent of the run, negative chlorides, 0 or "
                                  "blank BOD, positive DO deficit",
                                  "    columns 3-4   ' 1'  1  IEND: end of the deck, 1 or more ends the program; 0, "
                                  "negative or blank makes a run",
                                  "    columns 5-17  ' and the rest'  not read",
                              }));
}

TEST(DeckMap, AStoppedDeckEndsAtTheFailingFieldOrTheMissingCard) {
  {
    std::vector<std::string> cards = river_cards();
    cards[7] = "       10.       1O.";  // a letter O in the depth of section 2
    const Mapped m = map_of(cards);
    EXPECT_EQ(m.p.status, 64);
    EXPECT_NE(m.p.err.find("card 8, columns 11-20 (depth of section 2): \"       1O.\" is not a number for F10.0"),
              std::string::npos)
        << m.p.err;
    const std::vector<std::string> e = entry(m.map, 8);
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[4], ">>> columns 11-20 '       1O.'  not a number for F10.0  H(2): depth of section 2, ft");
    EXPECT_EQ(e[5], ">>> the program stopped at this field: its text is not a number for F10.0");
    const std::vector<std::string> end = end_of(m.map);
    ASSERT_GE(end.size(), 3u);
    EXPECT_EQ(end[0], "end");
    EXPECT_EQ(end[1].rfind("  the program stopped after card 8 (exit status 64): input conversion error, unit 5, "
                           "file ",
                           0),
              0u)
        << end[1];
    EXPECT_EQ(end[2], "  card 8, columns 11-20 (depth of section 2): \"       1O.\" is not a number for F10.0");
    // Cards 9 to 35 were never read, and are listed as such.
    EXPECT_EQ(entry(m.map, 9), (std::vector<std::string>{"card 9", "  never read: '" + cards[8] + "'"}));
    EXPECT_EQ(end.back(), "8 cards read, 27 never read");
  }
  {
    const std::vector<std::string> all = river_cards();
    const std::vector<std::string> cards(all.begin(), all.begin() + 23);  // up to the BOD boundary card
    const Mapped m = map_of(cards);
    EXPECT_EQ(m.p.status, 24);
    EXPECT_NE(m.p.err.find("the deck ends after card 23; another card was needed: THKA and BOD removal rates of "
                           "sections 1-2"),
              std::string::npos)
        << m.p.err;
    EXPECT_EQ(entry(m.map, 24), (std::vector<std::string>{
                                    "card 24 (missing)",
                                    "  RATE, run 2 (BOD): THKA and BOD removal rates of sections 1-2, to be read "
                                    "with (16F5.0)",
                                    ">>> the deck ends after card 23; this card was needed",
                                }));
    EXPECT_EQ(end_of(m.map).back(), "23 cards read, 0 never read");
  }
}

TEST(DeckMap, CardsNeverReadAreListedUpToALimitThenCounted) {
  std::vector<std::string> cards = river_cards();
  for (int i = 0; i < 150; ++i) cards.push_back("after the end " + std::to_string(i));
  const Mapped m = map_of(cards);
  EXPECT_EQ(m.p.status, 0);
  EXPECT_EQ(entry(m.map, 36), (std::vector<std::string>{"card 36", "  never read: 'after the end 0'"}));
  EXPECT_EQ(entry(m.map, 135), (std::vector<std::string>{"card 135", "  never read: 'after the end 99'"}));
  const std::vector<std::string> lines = split(m.map);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 4], "cards 136-185");
  EXPECT_EQ(lines[lines.size() - 3], "  never read: 50 more cards");
  EXPECT_EQ(lines.back(), "35 cards read, 150 never read");
}

TEST(DeckMap, DashWritesTheMapToStandardOutputAndTheListingIsUnchanged) {
  const std::string dir = temp_dir();
  ProcessResult plain = run_binary({kRiver, dir + "/plain.lst"});
  ProcessResult dash = run_binary({"--explain", "-", kRiver, dir + "/dash.lst"});
  ProcessResult equals = run_binary({"--explain=" + dir + "/eq.map", kRiver, dir + "/eq.lst"});
  EXPECT_EQ(dash.status, 0);
  EXPECT_EQ(equals.status, 0);
  EXPECT_EQ(dash.out, read_file(ESTMOD_TESTDATA "/explain/river.map"));
  EXPECT_EQ(read_file(dir + "/eq.map"), dash.out);
  EXPECT_EQ(read_file(dir + "/dash.lst"), read_file(dir + "/plain.lst"));
  EXPECT_EQ(read_file(dir + "/eq.lst"), read_file(dir + "/plain.lst"));
}

TEST(DeckMap, ReplacesOnlyAnEarlierMapAndNeverTheDeckOrAnotherOutput) {
  const std::string dir = temp_dir();
  write_file(dir + "/deck.dat", read_file(kRiver));
  // A file that is not a map is left as it was, and nothing is written.
  write_file(dir + "/notes.txt", "my notes\n");
  ProcessResult p = run_binary({"--explain", dir + "/notes.txt", dir + "/deck.dat", dir + "/a.lst"});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(read_file(dir + "/notes.txt"), "my notes\n");
  EXPECT_EQ(read_file(dir + "/a.lst"), "");
  // The deck itself, or the listing, as the map.
  p = run_binary({"--explain", dir + "/deck.dat", dir + "/deck.dat", dir + "/b.lst"});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(read_file(dir + "/deck.dat"), read_file(kRiver));
  p = run_binary({"--explain", dir + "/c.lst", dir + "/deck.dat", dir + "/c.lst"});
  EXPECT_EQ(p.status, 2);
  // A place that cannot be written.
  p = run_binary({"--explain", dir + "/no/such/dir/x.map", dir + "/deck.dat", dir + "/d.lst"});
  EXPECT_EQ(p.status, 2);
  // A device that takes nothing: the run is made, the failure reported.
  p = run_binary({"--explain", "/dev/full", dir + "/deck.dat", dir + "/full.lst"});
  EXPECT_EQ(p.status, 2);
  EXPECT_NE(p.err.find("estmod: the deck map \"/dev/full\" could not be written: No space left on device"),
            std::string::npos)
      << p.err;
  EXPECT_FALSE(read_file(dir + "/full.lst").empty());
  // An earlier map is replaced.
  write_file(dir + "/old.map", "ESTMOD deck map of other.dat\n\ncard 1\n");
  p = run_binary({"--explain", dir + "/old.map", dir + "/deck.dat", dir + "/e.lst"});
  EXPECT_EQ(p.status, 0);
  const std::string map = read_file(dir + "/old.map");
  EXPECT_EQ(map.rfind("ESTMOD deck map of deck.dat\n", 0), 0u);
  EXPECT_EQ(map.find("other.dat"), std::string::npos);
}

}  // namespace
}  // namespace estmod::testing
