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

struct Mapped {
  ProcessResult p;
  std::string map;
};

Mapped map_of(const std::vector<std::string>& cards) {
  const std::string dir = temp_dir();
  write_file(dir + "/river.dat", testing::cards(cards));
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
// formats (columns, text, value and meaning of every field of every card);
// the table of the next test types the purposes, columns and values anew.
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

// The same map read against the card formats as typed here from the rules of
// each card: its routine and purpose, then the columns and value of each
// field in order.
struct Expected {
  int card;
  const char* purpose;
  const char* columns;  // the columns of the card's fields, as the card's format lays them out
  const char* values;   // the values as read, blank-separated
};

constexpr const char* kSystem =
    "1-4 5-8 9-12 13-16 17-20 21-24 25-28 29-32 33-36 37-40 41-43 44-46 47-49 53-59 60-66 67-73 74-80";
constexpr const char* kInterfaces = "1-6 7-12 13-18 19-21 22-27 28-33 34-39 40-42 43-48 49-54 55-60 61-63";
constexpr const char* kLengths = "1-3 4-13 14-16 17-26 27-29 30-39 40-42 43-52 53-55 56-65 66-68 69-78";
constexpr const char* kTwelve = "1-5 6-10 11-15 16-20 21-25 26-30 31-35 36-40 41-45 46-50 51-55 56-60";
constexpr const char* kSixteen =
    "1-5 6-10 11-15 16-20 21-25 26-30 31-35 36-40 41-45 46-50 51-55 56-60 61-65 66-70 71-75 76-80";
constexpr const char* kRunCard = "1-2 3-4";
constexpr const char* kCount = "1-2";
constexpr const char* kLoad = "1-10 11-13";

const Expected kRiverByHand[] = {
    {1, "DATA: the system card, read with (10A4,3I3,3X,4F7.0)", kSystem,
     "text text text text text text text text text text 2 0 3 1. 1. 1. 1."},
    {2, "DATA: interfaces of section 1, slots 1-3, read with (3(3F6.0,I3))", kInterfaces,
     "2000. 1. -300. 1 3000. 2. 300. 2 0. 0. 0. 0"},
    {3, "DATA: interfaces of section 1, slots 4-6, read with (3(3F6.0,I3))", kInterfaces,
     "0. 0. 0. 0 0. 0. 0. 0 0. 0. 0. 0"},
    {4, "DATA: interfaces of section 2, slots 1-3, read with (3(3F6.0,I3))", kInterfaces,
     "4000. 3. 300. 2 0. 0. 0. 0 0. 0. 0. 0"},
    {5, "DATA: interfaces of section 2, slots 4-6, read with (3(3F6.0,I3))", kInterfaces,
     "0. 0. 0. 0 0. 0. 0. 0 0. 0. 0. 0"},
    {6, "DATA: characteristic lengths of section 1, read with (6(I3,F10.0))", kLengths,
     "1 5000. 2 5000. 0 0. 0 0. 0 0. 0 0."},
    {7, "DATA: characteristic lengths of section 2, read with (6(I3,F10.0))", kLengths,
     "1 6000. 2 6000. 0 0. 0 0. 0 0. 0 0."},
    {8, "DATA: depths of sections 1-2, read with (8F10.0)", "1-10 11-20", "10. 12."},
    {9, "DATA: temperatures and volumes of sections 1-2, read with (8F10.0)", "1-10 11-20 21-30 31-40",
     "25. 50. 24. 80."},
    {10, "the run driver: the revision count card, read with (I2)", kCount, "2"},
    {11, "REVI, set 1 (flows): revised flows of sections 1-2, read with (12F5.0)", kTwelve,
     "-350. 350. 0. 0. 0. 0. 350. -350. 0. 0. 0. 0."},
    {12, "the run driver: the revision count card after set 1, read with (I2)", kCount, "1"},
    {13, "REVI, set 2 (dispersions): revised dispersions of sections 1-2, read with (12F5.0)", kTwelve,
     "1. 2. 0. 0. 0. 0. 3. 2. 0. 0. 0. 0."},
    {14, "the run driver: the revision count card after set 2, read with (I2)", kCount, "0"},
    {15, "the run driver: run card 1, the first of the deck, read with (3I2)", kRunCard, "-1 0"},
    {16, "BCC, run 1 (chlorides): the count card of the boundary list, read with (I2)", kCount, "1"},
    {17, "BCC, run 1 (chlorides): boundary entry 1, read with (6(F8.0,I4))", "1-8 9-12", "5000. 2"},
    {18, "RATE, run 1 (chlorides): THKA and decay rates of sections 1-2, read with (16F5.0)", kSixteen, "1. 0. 0."},
    {19, "RATE, run 1 (chlorides): load card 1 of the run; a zero section ends the list, read with (F10.0,I3)", kLoad,
     "1000. 1"},
    {20, "RATE, run 1 (chlorides): load card 2 of the run; a zero section ends the list, read with (F10.0,I3)", kLoad,
     "0. 0"},
    {21, "the run driver: run card 2, the run card after run 1, read with (3I2)", kRunCard, "0 0"},
    {22, "BCC, run 2 (BOD): the count card of the boundary list, read with (I2)", kCount, "1"},
    {23, "BCC, run 2 (BOD): boundary entry 1, read with (6(F8.0,I4))", "1-8 9-12", "2. 1"},
    {24, "RATE, run 2 (BOD): THKA and BOD removal rates of sections 1-2, read with (16F5.0)", kSixteen,
     "1.047 0.3 0.25"},
    {25, "RATE, run 2 (BOD): load card 1 of the run; a zero section ends the list, read with (F10.0,I3)", kLoad,
     "2000. 1"},
    {26, "RATE, run 2 (BOD): load card 2 of the run; a zero section ends the list, read with (F10.0,I3)", kLoad,
     "0. 0"},
    {27, "the run driver: run card 3, the run card after run 2, read with (3I2)", kRunCard, "1 0"},
    {28, "BCC, run 3 (DO deficit): the count card of the boundary list, read with (I2)", kCount, "1"},
    {29, "BCC, run 3 (DO deficit): boundary entry 1, read with (6(F8.0,I4))", "1-8 9-12", "0.5 1"},
    {30, "RATE, run 3 (DO deficit): THKA and reaeration rates of sections 1-2, read with (16F5.0)", kSixteen,
     "1.024 0.5 0.4"},
    {31, "RATE, run 3 (DO deficit): THKD, FL and deoxygenation rates of sections 1-2, read with (16F5.0)", kSixteen,
     "1.047 1. 0.3 0.25 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0. 0."},
    {32, "RATE, run 3 (DO deficit): oxygen term of sections 1-2, read with (16F5.0)", "1-5 6-10", "0.2 0.1"},
    {33, "RATE, run 3 (DO deficit): THBD and benthal demand of sections 1-2, read with (16F5.0)", "1-5 6-10 11-15",
     "1.065 0.5 0.3"},
    {34, "RATE, run 3 (DO deficit): load card 1 of the run; a zero section ends the list, read with (F10.0,I3)", kLoad,
     "0. 0"},
    {35, "the run driver: run card 4, the run card after run 3, read with (3I2)", kRunCard, "0 1"},
};

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> w;
  std::istringstream in(s);
  for (std::string x; in >> x;) w.push_back(x);
  return w;
}

TEST(DeckMap, OfEveryRoutinesCardsAgainstTheCardFormats) {
  const std::string dir = temp_dir();
  ASSERT_EQ(run_binary({"--explain", dir + "/river.map", kRiver, dir + "/river.lst"}).status, 0);
  const std::string map = read_file(dir + "/river.map");
  for (const Expected& x : kRiverByHand) {
    SCOPED_TRACE("card " + std::to_string(x.card));
    const std::vector<std::string> e = entry(map, x.card);
    ASSERT_GE(e.size(), 3u);
    EXPECT_EQ(e[1], std::string("  ") + x.purpose);
    std::vector<std::string> columns = words(x.columns), values = words(x.values);
    // The first rate cards read all sixteen fields; past the values typed, the rest are blank zeros.
    if (std::string(x.columns) == kSixteen)
      while (values.size() < columns.size()) values.push_back("0.");
    ASSERT_EQ(e.size(), 3 + columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
      const std::string& line = e[3 + i];
      EXPECT_EQ(line.rfind("    columns " + columns[i] + " ", 0), 0u) << line;
      const size_t close = line.find("'  ", line.find('\'') + 1);
      ASSERT_NE(close, std::string::npos) << line;
      EXPECT_EQ(words(line.substr(close + 3))[0], values[i]) << line;
    }
  }
}

TEST(DeckMap, MarksCommasShortCardsAndColumnsNotRead) {
  std::vector<std::string> cards = river_cards();
  cards[7] = "10.,12.";             // the depths, the first ended by a comma
  cards[34] = " 0 1 and the rest";  // the last run card with text after IEND
  const Mapped m = map_of(cards);
  EXPECT_EQ(m.p.status, 0);
  EXPECT_EQ(entry(m.map, 8),
            (std::vector<std::string>{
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
  write_file(dir + "/old.map", read_file(ESTMOD_SOURCE_DIR "/examples/tidal.map"));
  p = run_binary({"--explain", dir + "/old.map", dir + "/deck.dat", dir + "/e.lst"});
  EXPECT_EQ(p.status, 0);
  const std::string map = read_file(dir + "/old.map");
  EXPECT_EQ(map.rfind("ESTMOD deck map of deck.dat\n", 0), 0u);
  EXPECT_EQ(map.find("tidal.dat"), std::string::npos);
}

}  // namespace
}  // namespace estmod::testing
