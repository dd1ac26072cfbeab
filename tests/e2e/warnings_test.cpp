// What the error stream and the exit status say about decks with ordinary
// slips: the warnings, the stop for a network that cannot be computed, and
// --quiet, through the binary. The listing stays what it was before any of
// this existed (the NAME.lst files beside the decks).
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

const std::string kDecks = ESTMOD_TESTDATA "/warnings/";
const std::string kWarning = "estmod: warning: ";
const std::string kNetwork = "estmod: the deck describes a network that cannot be computed: ";

struct Case {
  const char* deck;
  int status;
  std::string err;  // the whole error stream
};

const Case kCases[] = {
    // The 0 meant for columns 3-4 stands in column 5, which no field reads.
    {"shifted", 0,
     kWarning +
         "card 26, columns 5-5 '0': text that no field of the card reads: check that its fields start in "
         "the right columns\n" +
         kWarning +
         "the program ended at card 26, a run card with 1 in columns 3-4; the 8 cards after it were not "
         "read: check the columns of card 26\n"},
    {"boundary-neighbour-0", 3,
     kNetwork + "section 1, interface slot 2 (card 2, columns 22-42) has an area of 900 but neighbour 0; the "
                "listing says why\n"},
    // Section 3 reads its interface cards one card early: card 7 is the first length card.
    // A length card read as interface cards gives a dispersion of 85.58 before the stop.
    {"missing-interface-card", 3,
     kWarning +
         "card 7, columns 7-12 '085.58': E(4), dispersion of slot 4 of section 3, is 85.58 mi2/day, "
         "outside 0 to 50 mi2/day, the plausible range of dispersions: check the value and its columns\n" +
         kNetwork +
         "section 3, interface slot 4 (card 7, columns 1-21) has an area of 22 but neighbour 0; the "
         "listing says why\n"},
    {"interface-without-lengths", 3,
     kNetwork + "2 interface slots have no characteristic length; the first is slot 1 of section 1 toward "
                "section 2, for which neither length card 8 (section 1) nor length card 9 (section 2) gives a "
                "length toward the other; the listing says why\n"},
    // Section 2 loses the mirror copy of the interface that now points at section 5.
    {"neighbour-above-nsec", 3,
     kWarning +
         "1 section has flows that do not balance; the excess is 309.45380 CFS, in section 2 (interface "
         "cards 4-5): check the flows and their signs, there and at its neighbours\n" +
         kNetwork +
         "1 interface slot has no characteristic length; the first is slot 1 of section 1 toward "
         "section 5, which is above NSEC = 3, for which length card 8 gives no length; the listing "
         "says why\n"},
    {"load-above-nsec", 0,
     kWarning + "run 2 (BOD): the load on card 23 for section 5 (columns 11-13) is above NSEC = 3 and has no "
                "effect on any result: check the section number, or NSEC in columns 41-43 of card 1\n"},
    {"loads-above-nsec", 0,
     kWarning + "run 2 (BOD): 2 loads are for sections above NSEC = 3 and have no effect on any result, the "
                "first on card 23 for section 5 (columns 11-13): check the section numbers, or NSEC in columns "
                "41-43 of card 1\n"},
    {"boundary-above-nsec", 0,
     kWarning + "run 2 (BOD): the boundary entry on card 21 for section 4 (columns 21-24) is above NSEC = 3 and "
                "has no effect on any result: check the section number, or NSEC in columns 41-43 of card 1\n"},
    {"unbalanced", 0,
     kWarning + "1 section has flows that do not balance; the excess is -50.00002 CFS, in section 2 (interface "
                "cards 4-5): check the flows and their signs, there and at its neighbours\n"},
    {"unbalanced-two", 0,
     kWarning + "2 sections have flows that do not balance; the largest excess is 99.99999 CFS, in section 3 "
                "(interface cards 6-7): check the flows and their signs, there and at its neighbours\n"},
    // Only the first run out of the sequence is named: the runs after it follow from it.
    {"bod-first", 0,
     kWarning + "run 1 (BOD): card 14 makes a BOD run where JCON = 3 expects a chlorides run (its sequence: "
                "chlorides, BOD, deficit); the dissolved-oxygen table takes its numbers from the wrong run: check "
                "columns 1-2 of card 14, or JCON in columns 47-49 of card 1\n"},
    {"bod-after-sequence", 0,
     kWarning + "run 4 (BOD): card 34 makes a BOD run after the sequence that JCON = 3 sets (chlorides, BOD, "
                "deficit), where every further run is taken as a DO deficit run; the dissolved-oxygen table "
                "printed after it shows its results as deficits: check columns 1-2 of card 34, or JCON in "
                "columns 47-49 of card 1\n"},  // The BOD run's rate card ` 1.024  0.5` one column to the right: KA(1)
                                               // reads 40 per day.
    {"rate-shifted", 0,
     kWarning + "run 2 (BOD): card 22, columns 6-10 '4  0.': KA(1), BOD removal rate of section 1, is 40 "
                "per day, outside 0 to 25 per day, the plausible range of rates: check the value and its "
                "columns\n"},
    // Both sides of the interface between sections 1 and 2 give -2970 CFS: the chlorides and the BOD of
    // both sections fall below zero.
    {"flow-sign", 0,
     kWarning +
         "the interface between sections 1 and 2 is punched on both sides, which disagree (flows "
         "-2970 and -2970 CFS not of opposite sign); section 1 uses its own, card 2 columns 1-21 "
         "(area 100 ft2, dispersion 1 mi2/day, flow -2970 CFS) and section 2 uses its own, card 4 "
         "columns 1-21 (area 100 ft2, dispersion 1 mi2/day, flow -2970 CFS): check both cards; a "
         "flow is positive leaving the section whose card it is on\n" +
         kWarning +
         "2 sections have flows that do not balance; the largest excess is -1701.99597 CFS, in "
         "section 1 (interface cards 2-3): check the flows and their signs, there and at its "
         "neighbours\n" +
         kWarning +
         "run 1 (chlorides): 2 sections are below zero, as no chlorides can be; the farthest is "
         "-19.976063 mg/L in section 1: check the flows and their signs on the interface cards, "
         "and the boundary entries\n" +
         kWarning +
         "run 2 (BOD): 2 sections are below zero, as no BOD can be; the farthest is -0.050370023 "
         "mg/L in section 2: check the flows and their signs on the interface cards, and the "
         "boundary entries\n"},
    // Section 2 punches its side of the interface toward section 1 with another dispersion and flow.
    {"interface-sides", 0,
     kWarning +
         "the interface between sections 1 and 2 is punched on both sides, which disagree "
         "(dispersions 1 and 0.01 mi2/day, flows 297 and -2970 CFS of different size); section 1 "
         "uses its own, card 2 columns 1-21 (area 100 ft2, dispersion 1 mi2/day, flow 297 CFS) "
         "and section 2 uses its own, card 4 columns 1-21 (area 100 ft2, dispersion 0.01 mi2/day, "
         "flow -2970 CFS): check both cards; a flow is positive leaving the section whose card it "
         "is on\n" +
         kWarning +
         "1 section has flows that do not balance; the excess is -1392.54211 CFS, in section 2 "
         "(interface cards 4-5): check the flows and their signs, there and at its neighbours\n"},
    // The section of the BOD run's first load card in column 14: the list ends there, and the cards after
    // it are read as the next run.
    {"load-section-shifted", 64,
     kWarning +
         "run 2 (BOD): card 23 ends the load list (its section, columns 11-13, is blank or 0) but "
         "carries a load of 100 pounds per day in columns 1-10, which was not used: check the "
         "columns of card 23\n" +
         kWarning +
         "run 2 (BOD): card 23, columns 14-14 '2': text that no field of the card reads: check "
         "that its fields start in the right columns\n" +
         kWarning +
         "card 24, columns 8-13 '50.  2': text that no field of the card reads: check that its "
         "fields start in the right columns\n" +
         kWarning +
         "run 3 (BOD): card 24 makes a BOD run where JCON = 3 expects a DO deficit run (its "
         "sequence: chlorides, BOD, deficit); the dissolved-oxygen table takes its numbers from "
         "the wrong run: check columns 1-2 of card 24, or JCON in columns 47-49 of card 1\n" +
         kWarning +
         "run 3 (BOD): card 25, columns 13-13 '0': text that no field of the card reads: check "
         "that its fields start in the right columns\n" +
         kWarning +
         "run 3 (BOD): card 26, columns 1-5 ' 1 0': THKA, temperature coefficient of the BOD "
         "removal rates, is 10, outside 1 to 1.2, the plausible range of temperature-correction "
         "factors: check the value and its columns\n" +
         std::string("estmod: severe (64): input conversion error, unit 5, file DECK\n") +
         std::string("estmod: card 28, columns 1-2 (constituent of the run): \"1.\" is not a number for I2\n") +
         std::string("estmod: active routine: the run driver (run card)\n")},
    // The BOD run's second boundary entry with section 0 and a concentration.
    {"boundary-section-0", 0,
     kWarning + "run 2 (BOD): card 21 holds boundary entry 2 with section 0 or blank (columns 21-24) but "
                "a concentration of 0.1 mg/L (columns 13-20), which was not used, nor any entry after "
                "it: check the columns of card 21\n"},
    // A flow punched in columns 66-69 of card 2, past the last slot.
    {"unread-number", 0,
     kWarning + "card 2, columns 66-69 '297.': text that no field of the card reads: check that its "
                "fields start in the right columns\n"},
    // Sequence numbers in columns 73-80 of every card that reads no further than column 72.
    {"sequence-numbers", 0,
     kWarning + "21 cards carry text in columns 73-80 that no field reads, as sequence numbers do, the "
                "first card 2 'EST30020': the program does not use it\n"},
    // The depth of section 1 punched as 1e999.
    {"depth-infinite", 0,
     kWarning + "card 11, columns 1-10 '     1e999': H(1), depth of section 1, reads as infinity: check "
                "the value\n"},
    // NSEC 2 for the cards of three sections: the stop names NSEC.
    {"nsec-short", 64,
     std::string("estmod: severe (64): input conversion error, unit 5, file DECK\n") +
         std::string("estmod: card 6, columns 27-29 (section toward which length 3 of section 1 applies): \".  "
                     "\" is not a number for I3\n") +
         std::string("estmod: active routine: DATA\n") +
         std::string("estmod: card 1 gave NSEC = 2 in columns 41-43: the network was read as 2 sections, two "
                     "interface cards and one length card each: check NSEC, and the cards of each section\n")},
    // The outfall's loads in section 3 typed ten times too large in both BOD runs: the combined
    // table's deficit passes the saturation in sections 4 and 5.
    {"outfall-ten-times", 0,
     kWarning + "run 5 (DO deficit): the combined table gives dissolved oxygen below zero in sections 4-5, the "
                "lowest -2.2652316 mg/L in section 4: a deficit above the saturation is past the range of the "
                "linear kinetics, where the estuary would be anoxic: check the loads and the rates of the runs "
                "before it\n"},
    // A twelve-section estuary with the section of its first BOD load card in column 14: the
    // load list ends there and the cards after it are read as a BOD run where the deficit run
    // belongs, then as another BOD run that stops.
    {"twelve-load-section-shifted", 64,
     kWarning +
         "run 2 (BOD): card 53 ends the load list (its section, columns 11-13, is blank or 0) but "
         "carries a load of 8000 pounds per day in columns 1-10, which was not used: check the "
         "columns of card 53\n" +
         kWarning +
         "run 2 (BOD): card 53, columns 14-14 '4': text that no field of the card reads: check "
         "that its fields start in the right columns\n" +
         kWarning +
         "card 54, columns 6-13 '5000.  8': text that no field of the card reads: check that its "
         "fields start in the right columns\n" +
         kWarning +
         "run 3 (BOD): card 54 makes a BOD run where JCON = 3 expects a DO deficit run (its "
         "sequence: chlorides, BOD, deficit); the dissolved-oxygen table takes its numbers from "
         "the wrong run: check columns 1-2 of card 54, or JCON in columns 47-49 of card 1\n" +
         kWarning +
         "run 3 (BOD): card 55, columns 13-13 '0': text that no field of the card reads: check "
         "that its fields start in the right columns\n" +
         kWarning +
         "run 3 (BOD): card 56, columns 1-5 ' 1 0': THKA, temperature coefficient of the BOD "
         "removal rates, is 10, outside 1 to 1.2, the plausible range of temperature-correction "
         "factors: check the value and its columns\n" +
         kWarning +
         "run 3 (BOD): card 57 ends the load list (its section, columns 11-13, is blank or 0) but "
         "carries a load of 2 pounds per day in columns 1-10, which was not used: check the "
         "columns of card 57\n" +
         kWarning +
         "card 58, columns 6-24 '0.5   1     0.3  12': text that no field of the card reads: "
         "check that its fields start in the right columns\n" +
         std::string("estmod: severe (64): input conversion error, unit 5, file DECK\n") +
         std::string("estmod: card 59, columns 1-2 (number of boundary entries of the run): \"1.\" is not a "
                     "number for I2\n") +
         std::string("estmod: active routine: BCC\n")},
    // The lines end in CR alone: the whole deck is card 1.
    {"cr-only", 24,
     std::string("estmod: severe (24): end-of-file during read, unit 5, file DECK\n") +
         std::string("estmod: the deck ends after card 1; another card was needed: interfaces of section 1, "
                     "slots 1-3\n") +
         std::string("estmod: active routine: DATA\n") +
         std::string("estmod: the lines of the deck end in a carriage return alone (CR), so the whole deck "
                     "was read as card 1: save it with line feeds (LF or CR LF) at the ends of its lines\n")},
};

struct SlipRun {
  ProcessResult process;
  std::string listing;
  std::string deck;  // the path the deck was run from
};

SlipRun run_deck_text(const std::string& deck, const std::vector<std::string>& options = {}) {
  const std::string dir = temp_dir();
  write_file(dir + "/deck.dat", deck);
  std::vector<std::string> args = options;
  args.push_back(dir + "/deck.dat");
  args.push_back(dir + "/out.lst");
  SlipRun r{run_binary(args), "", dir + "/deck.dat"};
  r.listing = read_file(dir + "/out.lst");
  return r;
}

// The error stream with the deck's path written DECK.
std::string with_deck_named(const SlipRun& r) {
  std::string err = r.process.err;
  for (size_t at = err.find(r.deck); at != std::string::npos; at = err.find(r.deck, at))
    err.replace(at, r.deck.size(), "DECK");
  return err;
}

// The error stream without its warnings.
std::string without_warnings(const std::string& err) {
  std::string kept;
  for (size_t p = 0; p < err.size();) {
    const size_t e = err.find('\n', p);
    const std::string line = err.substr(p, e == std::string::npos ? std::string::npos : e - p + 1);
    if (line.rfind(kWarning, 0) != 0) kept += line;
    p = e == std::string::npos ? err.size() : e + 1;
  }
  return kept;
}

TEST(Slips, EachIsToldOnTheErrorStreamWithTheListingUnchanged) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.deck);
    const std::string listing = read_file(kDecks + c.deck + ".lst");
    ASSERT_FALSE(listing.empty());
    const SlipRun r = run_deck_text(read_file(kDecks + c.deck + ".dat"));
    EXPECT_EQ(r.process.status, c.status);
    EXPECT_EQ(with_deck_named(r), c.err);
    EXPECT_EQ(r.process.out, "");
    EXPECT_TRUE(r.listing == listing) << "the listing moved";
  }
}

TEST(Slips, QuietKeepsTheStopsAndDropsTheWarnings) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.deck);
    const SlipRun r = run_deck_text(read_file(kDecks + c.deck + ".dat"), {"--quiet"});
    EXPECT_EQ(r.process.status, c.status);
    EXPECT_EQ(with_deck_named(r), without_warnings(c.err));
    EXPECT_EQ(r.process.err.empty(), c.status == 0);
    EXPECT_TRUE(r.listing == read_file(kDecks + c.deck + ".lst")) << "the listing moved";
  }
  // A stop of another kind keeps all its lines.
  const SlipRun eof = run_deck_text("NO INTERFACE CARDS                        2  0  3\n", {"--quiet"});
  EXPECT_EQ(eof.process.status, 24);
  EXPECT_NE(eof.process.err.find("end-of-file during read"), std::string::npos) << eof.process.err;
  EXPECT_NE(eof.process.err.find("active routine: DATA"), std::string::npos) << eof.process.err;
}

// A deck saved with a byte-order mark runs as the same deck without it; only
// the warning tells them apart.
TEST(Slips, ByteOrderMarkIsSkippedAndTheListingIsThatOfTheDeckWithoutIt) {
  const std::string est3 = read_file(ESTMOD_TESTDATA "/acceptance/est3.dat");
  const std::string marked = read_file(kDecks + "byte-order-mark.dat");
  ASSERT_EQ(marked, "\xEF\xBB\xBF" + est3);
  const SlipRun r = run_deck_text(marked);
  EXPECT_EQ(r.process.status, 0);
  EXPECT_EQ(r.process.err, kWarning +
                               "the deck begins with a UTF-8 byte-order mark; it was skipped and card 1 read "
                               "from the byte after it\n");
  EXPECT_TRUE(r.listing == read_file(ESTMOD_TESTDATA "/acceptance/est3.lst")) << "the listing differs from est3's";
  // The mark only counts before card 1: the same bytes at the start of card 2 are text of that card.
  std::string later = est3;
  later.insert(later.find('\n') + 1, "\xEF\xBB\xBF");
  EXPECT_EQ(run_deck_text(later).process.status, 64);
}

// A card's columns in a warning are shown as plain ASCII, as every quoted
// text is: an escape sequence or a byte above 126 punched where no field
// reads cannot reach the terminal as it is.
TEST(Slips, CardTextInAWarningIsEscaped) {
  std::string deck = read_file(kDecks + "sequence-numbers.dat");
  const size_t card2 = deck.find('\n') + 1;
  ASSERT_EQ(deck.substr(card2 + 72, 8), "EST30020");
  deck.replace(card2 + 72, 8, "\x1b[2J\xE9ST0");
  const SlipRun r = run_deck_text(deck);
  EXPECT_EQ(r.process.status, 0);
  EXPECT_EQ(r.process.err, kWarning +
                               "21 cards carry text in columns 73-80 that no field reads, as sequence numbers "
                               "do, the first card 2 '\\x1B[2J\\xE9ST0': the program does not use it\n");
}

// The warnings of the cards are bounded: three values of one quantity, ten
// cards with numbers no field reads, the rest counted in one line each.
TEST(Slips, ValueAndColumnWarningsAreShownAFewAtATimeAndTheRestCounted) {
  std::vector<std::string> cards;
  std::istringstream in(read_file(ESTMOD_TESTDATA "/acceptance/est3.dat"));
  for (std::string c; std::getline(in, c);) cards.push_back(c);
  cards[10] = "     1e999     1e999     1e999";                                // the three depths
  cards[11] = "       -5. 1.3368984       -5.        2.       -5.        3.";  // three temperatures below 0
  // A number in columns 70-72 of the six interface cards and of six cards of the runs.
  int numbered = 0;
  for (size_t i = 1; i < cards.size() && numbered < 12; ++i) {
    if (i > 6 && i < 12) continue;  // the length, depth and temperature cards read those columns
    if (i == 16 || i == 21 || (i >= 26 && i <= 29)) continue;  // the rate cards too
    if (cards[i].size() > 69) continue;
    cards[i].resize(69, ' ');
    cards[i] += "999";
    ++numbered;
  }
  ASSERT_EQ(numbered, 12);
  const std::string deck = testing::cards(cards);
  const SlipRun r = run_deck_text(deck);
  std::vector<std::string> lines;
  std::istringstream err(r.process.err);
  for (std::string l; std::getline(err, l);) lines.push_back(l);
  auto count = [&](const std::string& part) {
    return std::count_if(lines.begin(), lines.end(),
                         [&](const std::string& l) { return l.find(part) != std::string::npos; });
  };
  EXPECT_EQ(count("reads as infinity"), 3) << r.process.err;
  EXPECT_EQ(count("the plausible range of temperatures"), 3) << r.process.err;
  EXPECT_EQ(count("text that no field of the card reads"), 10) << r.process.err;
  EXPECT_EQ(count(kWarning + "2 more cards hold text that no field reads; they were not shown"), 1) << r.process.err;
  EXPECT_EQ(r.listing.empty(), false);
}

// Cards after the end are counted as far as 64 KiB of the deck; beyond that
// the warning says only that there are more. Blank cards are not counted.
TEST(Slips, CardsAfterTheEndAreCountedWithinABound) {
  const std::string shifted = read_file(kDecks + "shifted.dat");
  std::string long_tail = shifted;
  for (int i = 0; i < 20000; ++i) long_tail += " 0 0\n";
  const SlipRun many = run_deck_text(long_tail);
  EXPECT_EQ(many.process.status, 0);
  EXPECT_EQ(many.process.err,
            kCases[0].err.substr(0, kCases[0].err.find('\n') + 1) + kWarning +
                "the program ended at card 26, a run card with 1 in columns 3-4; at least 13095 cards after "
                "it were not read: check the columns of card 26\n");
  EXPECT_TRUE(many.listing == read_file(kDecks + "shifted.lst"));

  const std::string est3 = read_file(ESTMOD_TESTDATA "/acceptance/est3.dat");
  struct Tail {
    const char* what;
    std::string text;
    std::string err;
  } tails[] = {
      {"blank cards", "\n    \n\r\n", ""},
      {"one card without its line feed", "\n 0", " the card after it was not read:"},
      {"a blank card, then a punched one", "\n\n 0 0\n", " the card after it was not read:"},
  };
  for (const Tail& t : tails) {
    SCOPED_TRACE(t.what);
    std::string deck = est3;
    deck.pop_back();  // the final line feed, which the tail restores
    const SlipRun r = run_deck_text(deck + t.text);
    EXPECT_EQ(r.process.status, 0);
    if (t.err.empty())
      EXPECT_EQ(r.process.err, "");
    else
      EXPECT_NE(r.process.err.find("ended at card 34, a run card with 1 in columns 3-4;" + t.err), std::string::npos)
          << r.process.err;
    EXPECT_TRUE(r.listing == read_file(ESTMOD_TESTDATA "/acceptance/est3.lst"));
  }
}

// A deck of many singular runs warns at every run: the first 100 warnings are
// shown and the rest counted, so the error stream stays bounded.
TEST(Slips, ManyWarningsAreCountedPastTheFirstHundred) {
  const std::string singular = read_file(ESTMOD_TESTDATA "/acceptance/singular.dat");
  const size_t runs_from = singular.find("-1 0\n");
  const size_t end_card = singular.rfind("   1\n");
  ASSERT_NE(runs_from, std::string::npos);
  ASSERT_NE(end_card, std::string::npos);
  const std::string run = singular.substr(runs_from, end_card - runs_from);
  std::string deck = singular.substr(0, runs_from);
  for (int i = 0; i < 150; ++i) deck += run;
  deck += "   1\n";

  const SlipRun r = run_deck_text(deck);
  EXPECT_EQ(r.process.status, 0);
  std::vector<std::string> lines;
  for (size_t p = 0; p < r.process.err.size();) {
    const size_t e = r.process.err.find('\n', p);
    lines.push_back(r.process.err.substr(p, e - p));
    p = e + 1;
  }
  ASSERT_EQ(lines.size(), 101u) << r.process.err;
  // The zero volume that makes every run singular comes first.
  EXPECT_EQ(lines[0].rfind(kWarning + "card 9, columns 31-40 '        0.': VOL(2)", 0), 0u) << lines[0];
  for (size_t i = 1; i < 100; ++i) EXPECT_EQ(lines[i].rfind(kWarning + "run ", 0), 0u) << lines[i];
  EXPECT_EQ(lines[99].rfind(kWarning + "run 98 (chlorides): the run matrix is singular", 0), 0u) << lines[99];
  // The volume, 150 singular runs and the second run out of its sequence: 52 not shown.
  EXPECT_EQ(lines[100], kWarning + "52 more warnings were not shown");
  EXPECT_EQ(run_deck_text(deck, {"--quiet"}).process.err, "");
}

}  // namespace
}  // namespace estmod::testing
