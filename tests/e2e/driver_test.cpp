// The run driver as the shell sees it: the ends of a run with their exit
// statuses and diagnostics, the file-name rule and its console dialogue, and
// what happens to the deck and listing files.
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "estmod/cards/files.h"
#include "estmod/cards/readtrace.h"
#include "estmod/driver/run.h"
#include "tests/support/console.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

// ESTMOD_TESTDATA has to be a string literal, since it is joined to the next one at compile time;
// the closing slash lets a deck name be appended directly.
const std::string kDecks = ESTMOD_TESTDATA "/acceptance/";
// The text stops just before the unit number: a test appends "5? " for the deck or "6? " for the
// listing, and count() can tally the prompts for both units with one pattern.
const std::string kPromptLines = "File name missing or blank - please enter file name\r\nUNIT ";

// est3: cards 1-12 the network input, 13 the revision count card, 14 the first run card.
constexpr int kEst3NetworkCards = 12;

std::string deck_text(const std::string& name) { return read_file(kDecks + name + ".dat"); }

// The first n cards of a deck.
std::string first_cards(const std::string& deck, int n) {
  // find() gives the index of a newline and + 1 steps past it, so each round moves on by one card;
  // n = 0 leaves end at 0 and gives an empty deck. The deck must hold at least n lines ending in a
  // newline: npos + 1 wraps to 0, and the search would start over from the top.
  size_t end = 0;
  for (int i = 0; i < n; ++i) end = deck.find('\n', end) + 1;
  return deck.substr(0, end);
}

// realpath() resolves symbolic links as well as "." and ".." parts, and needs a buffer of PATH_MAX
// bytes. A path that cannot be resolved comes back unchanged, so a comparison against it still
// prints something readable.
std::string full_path(const std::string& path) {
  char full[PATH_MAX];
  return realpath(path.c_str(), full) != nullptr ? std::string(full) : path;
}

// Any failure of stat() counts as absent, and because stat() follows symbolic links, a link to
// nothing is absent too.
bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// Holds the listing as text next to the process result, so that the output of runs made in
// different directories can be compared byte for byte.
struct DeckRun {
  ProcessResult process;
  std::string listing;
};

// The deck written to a fresh directory and run there into a new listing.
DeckRun run_text(const std::string& deck) {
  const std::string dir = temp_dir();
  write_file(dir + "/deck.dat", deck);
  // The listing starts empty and is read in afterwards, because its contents are there only once
  // the program has run.
  DeckRun r{run_binary({dir + "/deck.dat", dir + "/out.lst"}), ""};
  r.listing = read_file(dir + "/out.lst");
  return r;
}

// Counts matches that do not overlap: the search resumes after the whole of the last match, so
// "aaaa" holds "aa" twice. The part must not be empty, or the position would not advance and the
// loop would not end.
int count(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The size is tested first because size() - 2 would wrap around on a listing of fewer than two
// characters.
bool ends_a_line(const std::string& listing) {
  return listing.size() >= 2 && listing.compare(listing.size() - 2, 2, "\r\n") == 0;
}

TEST(RunEnds, EachEndHasItsStatusAndDiagnostic) {
  struct Case {
    const char* deck;
    // Only the low eight bits of an exit status reach the shell, so the error numbered 408 arrives
    // as 408 - 256 = 152, while 24 and 64 arrive unchanged.
    int status;                      // as the shell sees it
    // Fragments looked up one by one anywhere in the error stream, which leaves out the parts that
    // vary, such as the temporary directory.
    std::vector<std::string> words;  // none: the error stream stays empty
  } cases[] = {
      {"est3", 0, {}},  // the final run card
      // A network that cannot be computed: explained in the listing, located on the error stream.
      {"zeroseg",
       3,
       {"estmod: the deck describes a network that cannot be computed: section 2, interface slot 4 (card 5, "
        "columns 1-21) has an area of 50 but neighbour 0; the listing says why\n"}},
      {"misslen",
       3,
       {"estmod: the deck describes a network that cannot be computed: 3 interface slots have no characteristic "
        "length; the first is slot 2 of section 1, its boundary, for which length card 8 gives no length toward "
        "section 1; the listing says why\n"}},
      {"eofnet", 24, {"severe (24): end-of-file during read, unit 5, file ", "the deck ends after card 9"}},
      {"conv", 64, {"severe (64): input conversion error, unit 5, file ", "card 8, columns 11-20", "1O."}},
      {"nsec101",
       152,
       {"severe (408): Subscript #1 of the array ARRAY has value 101 which is greater than the upper bound of 100",
        "active routine: DATA"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck);
    // Named through a detour: the diagnostic gives the full path.
    const std::string dir = temp_dir();
    // The directory must exist for "sub/../deck.dat" to open, since the system looks up "sub"
    // before it steps back out of it.
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    write_file(dir + "/deck.dat", deck_text(c.deck));
    ProcessResult p = run_binary({dir + "/sub/../deck.dat", dir + "/out.lst"});
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.out, "");
    // With no words the loop below checks nothing, so the silence of a normal end needs its own
    // check.
    if (c.words.empty()) {
      EXPECT_EQ(p.err, "");
    }
    for (const auto& w : c.words) EXPECT_NE(p.err.find(w), std::string::npos) << "missing: " << w << "\n" << p.err;
    // The two read errors name the deck file. The newline after the path shows that nothing
    // follows it on its line, and full_path() removes the "sub/.." detour that the program was
    // given.
    if (c.status == 24 || c.status == 64) {
      EXPECT_NE(p.err.find("file " + full_path(dir + "/deck.dat") + "\n"), std::string::npos) << p.err;
    }
    const std::string listing = read_file(dir + "/out.lst");
    // This holds for the failing cases as well: whatever was listed before the stop must reach the
    // file, down to a complete last line.
    EXPECT_FALSE(listing.empty());
    EXPECT_TRUE(ends_a_line(listing)) << "the last listing line is incomplete";
  }
}

// The end card takes the place of card 14, after the 12 network cards and the revision count card.
// Columns 3-4 of the five cards hold 1, 1, 2, 1 and 99, while columns 1-2 vary between blank, 0,
// -1 and 1, so the listing must not depend on columns 1-2 here.
TEST(RunEnds, RunCardWithIendOfOneOrMoreEndsBeforeAnyRun) {
  const std::string full = deck_text("est3");
  const std::string head = first_cards(full, kEst3NetworkCards + 1);
  const DeckRun whole = run_text(full);
  std::string first_listing;
  // Only columns 1-4 are read: the junk in columns 5-6 never is.
  for (const char* end_card : {"   1", " 0 1", "-1 2", " 1 1XX", " 099"}) {
    SCOPED_TRACE(end_card);
    DeckRun r = run_text(head + end_card + "\n");
    EXPECT_EQ(r.process.status, 0);
    EXPECT_EQ(r.process.err, "");
    // The first round supplies the reference that the later rounds are compared with.
    if (first_listing.empty()) first_listing = r.listing;
    EXPECT_EQ(r.listing, first_listing);
  }
  // The network, flow and assembly blocks as in the full deck, and nothing of a run.
  EXPECT_TRUE(ends_a_line(first_listing));
  // Together with the next check this makes the short listing a true prefix of the full one:
  // shorter, and equal byte for byte as far as it goes. The line-end check above rules out an
  // empty listing, which would be a prefix of anything.
  EXPECT_LT(first_listing.size(), whole.listing.size());
  EXPECT_EQ(whole.listing.compare(0, first_listing.size(), first_listing), 0);
}

// The deck is cut after 0, 12, 13 and 14 cards, so that the read that finds no card belongs to a
// different part of the program each time.
TEST(RunEnds, DeckEndingEarlyStopsWithTheCardCountAndTheActiveRoutine) {
  const std::string full = deck_text("est3");
  struct Case {
    // Serves both as the place of the cut and as the card number expected in the diagnostic.
    int cards;
    const char* routine;
  } cases[] = {
      {0, "DATA"},
      {kEst3NetworkCards, "the run driver (revision count card)"},
      {kEst3NetworkCards + 1, "the run driver (run card)"},
      {kEst3NetworkCards + 2, "BCC"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    DeckRun r = run_text(first_cards(full, c.cards));
    EXPECT_EQ(r.process.status, 24);
    EXPECT_NE(r.process.err.find("end-of-file during read, unit 5"), std::string::npos) << r.process.err;
    // The semicolon closes the number, so that a longer one such as 120 cannot pass for 12.
    EXPECT_NE(r.process.err.find("the deck ends after card " + std::to_string(c.cards) + ";"), std::string::npos)
        << r.process.err;
    // The newline closes the routine name in the same way, so a longer name starting with the same
    // text does not match.
    EXPECT_NE(r.process.err.find(std::string("active routine: ") + c.routine + "\n"), std::string::npos)
        << r.process.err;
  }
}

// Compares runs stopped by a missing card with one ended by its run card. Lines still held in a
// buffer when the error strikes would be absent from the file and break these comparisons.
TEST(RunEnds, ListingOfADeckEndingEarlyHoldsEveryLineWrittenBefore) {
  const std::string full = deck_text("est3");
  // The reference: 13 cards and an end card, which ends normally after the network, flow and
  // assembly blocks.
  const DeckRun ended = run_text(first_cards(full, kEst3NetworkCards + 1) + "   1\n");
  // No revision count card: the network listing only.
  const DeckRun network = run_text(first_cards(full, kEst3NetworkCards));
  EXPECT_EQ(network.process.status, 24);
  EXPECT_FALSE(network.listing.empty());
  // Stopping one card earlier must give a shorter listing that agrees with the reference up to its
  // last byte.
  EXPECT_LT(network.listing.size(), ended.listing.size());
  EXPECT_EQ(ended.listing.compare(0, network.listing.size(), network.listing), 0);
  // No run card: FLOW and SETUP have written all they write.
  const DeckRun no_run_card = run_text(first_cards(full, kEst3NetworkCards + 1));
  EXPECT_EQ(no_run_card.process.status, 24);
  // Equality also shows that the missing card adds no line of its own to the listing; its
  // diagnostic goes to the error stream.
  EXPECT_EQ(no_run_card.listing, ended.listing);
}

// Neither file may exist afterwards: the deck has to be opened without creating it, and a failure
// there has to end the program before the listing is created.
TEST(RunEnds, MissingDeckIsNotCreated) {
  const std::string dir = temp_dir();
  ProcessResult p = run_binary({dir + "/none.dat", dir + "/out.lst"});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err, "estmod: cannot open the deck (unit 5) \"" + dir + "/none.dat\": No such file or directory\n");
  EXPECT_FALSE(exists(dir + "/none.dat"));
  EXPECT_FALSE(exists(dir + "/out.lst"));
}

// A run whose results mean nothing still prints them; the error stream says so.
TEST(RunEnds, MeaninglessRunIsWarnedAboutAndEndsNormally) {
  std::string overflow = deck_text("singular");
  // A volume of 1E-30 and a huge load: a regular matrix whose solution overflows.
  overflow.replace(overflow.find("       20.        0."), 20, "       20.    1.E-30");
  // Cards are read by column, so both replacements keep the length of the text they replace, 20
  // and 13 characters, and the fields after them stay in place. If the text sought is not in the
  // deck, find() gives npos and replace() throws std::out_of_range, which fails the test instead
  // of running an unchanged deck.
  overflow.replace(overflow.find("  8340000.  1"), 13, "   8.34E10  2");
  const std::string warning = "estmod: warning: ";
  const std::string zero_volume = warning +
                                  "card 9, columns 31-40 '        0.': VOL(2), volume of section 2, is 0 "
                                  "millions of ft3, outside 0.001 to 1e+05 millions of ft3, the plausible "
                                  "range of volumes: check the value and its columns\n";
  struct Case {
    std::string name, deck, before, warning;  // before: the warnings of the cards that make it so
  } cases[] = {
      {"singular", deck_text("singular"), zero_volume, "the run matrix is singular"},
      {"zeromat", deck_text("zeromat"),
       warning + "card 6, columns 11-20 '        0.': VOL(1), volume of section 1, is 0 millions of ft3, outside "
                 "0.001 to 1e+05 millions of ft3, the plausible range of volumes: check the value and its columns\n",
       "the run matrix is singular"},
      {"overflow", overflow,
       warning +
           "card 9, columns 31-40 '    1.E-30': VOL(2), volume of section 2, is 1e-30 millions of ft3, outside "
           "0.001 to 1e+05 millions of ft3, the plausible range of volumes: check the value and its columns\n" +
           warning +
           "run 1 (chlorides): card 14, columns 1-10 '   8.34E10': WLOAD, load added to the section of "
           "this card, is 8.34e+10 pounds per day, outside 0 to 1e+07 pounds per day, the plausible range "
           "of loads: check the value and its columns\n",
       "the solution holds an infinity or not-a-number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeckRun r = run_text(c.deck);
    // The status stays 0 although the results are meaningless, so the warning on the error stream
    // is what tells such a run from a good one.
    EXPECT_EQ(r.process.status, 0);
    // The whole error stream is compared, not a fragment: the card warnings come first, in card
    // order, then the one about the results, and any further warning fails the test.
    EXPECT_EQ(r.process.err, c.before + "estmod: warning: run 1 (chlorides): " + c.warning +
                                 "; the results of this run are meaningless\n");
    EXPECT_TRUE(ends_a_line(r.listing));
  }
}

TEST(ListingFile, ExistingLongerListingIsCutToThisRunsLines) {
  const std::string dir = temp_dir();
  write_file(dir + "/deck.dat", deck_text("est3"));
  ProcessResult fresh = run_binary({dir + "/deck.dat", dir + "/fresh.lst"});
  // An earlier listing, many times longer than this run's.
  std::string old;
  // With 200 copies in the old file, a run that overwrote it from the start without cutting it
  // would leave a long tail behind, and the comparison below would fail.
  for (int i = 0; i < 200; ++i) old += read_file(dir + "/fresh.lst");
  write_file(dir + "/old.lst", old);
  ProcessResult again = run_binary({dir + "/deck.dat", dir + "/old.lst"});
  EXPECT_EQ(again.status, fresh.status);
  // Rules out two empty listings passing as equal.
  EXPECT_FALSE(read_file(dir + "/fresh.lst").empty());
  EXPECT_EQ(read_file(dir + "/old.lst"), read_file(dir + "/fresh.lst"));
}

TEST(ListingFile, ListingThatCannotBeWrittenEndsWithItsDiagnostic) {
  // On Linux /dev/full opens normally and fails writes with "no space left", so this reaches the
  // failure of writing rather than that of opening.
  ProcessResult p = run_binary({kDecks + "est3.dat", "/dev/full"});
  EXPECT_EQ(p.status, 2);
  EXPECT_NE(p.err.find("the listing (unit 6) \"/dev/full\" could not be written: No space left on device"),
            std::string::npos)
      << p.err;
}

// Naming /dev/stdout as the listing sends its lines into p.out. A pipe can be neither cut nor
// repositioned, yet the bytes must be the same as those in a regular file.
TEST(ListingFile, ListingOnAPipeIsWrittenAsItComes) {
  const DeckRun file = run_text(deck_text("est3"));
  ProcessResult p = run_binary({kDecks + "est3.dat", "/dev/stdout"});
  EXPECT_EQ(p.status, file.process.status);
  EXPECT_EQ(p.err, "");
  EXPECT_FALSE(p.out.empty());
  EXPECT_EQ(p.out, file.listing);
}

// Five names lead to one file: the same path, two detours, a symbolic link and a hard link.
// Resolving paths would not catch the hard link, which is a full name in its own right; that takes
// a comparison of the files themselves.
TEST(Files, ListingThatIsTheDeckIsRefusedBeforeAnythingIsWritten) {
  const std::string dir = temp_dir();
  const std::string deck = dir + "/deck.dat";
  const std::string text = deck_text("est3");
  write_file(deck, text);
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(symlink(deck.c_str(), (dir + "/symlink.lst").c_str()), 0);
  ASSERT_EQ(link(deck.c_str(), (dir + "/hardlink.lst").c_str()), 0);
  for (const std::string& listing :
       {deck, dir + "/sub/../deck.dat", dir + "/./deck.dat", dir + "/symlink.lst", dir + "/hardlink.lst"}) {
    SCOPED_TRACE(listing);
    ProcessResult p = run_binary({deck, listing});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    // The message quotes the name as it was given, not the resolved path.
    EXPECT_NE(p.err.find("the listing (unit 6) \"" + listing + "\" is the deck (unit 5)"), std::string::npos) << p.err;
    // Checked in each round, because opening the listing for writing could already have emptied
    // the deck, and the next round uses the same file.
    EXPECT_EQ(read_file(deck), text);
  }
}

TEST(Files, FilesThatCannotBeOpenedAreNamedBeforeAnyListingLine) {
  const std::string dir = temp_dir();
  const std::string deck = dir + "/deck.dat";
  write_file(deck, deck_text("est3"));
  const std::string listing = dir + "/out.lst";
  // One character more than a single name may have, so opening it fails with "File name too long"
  // whichever of the two files it stands for.
  const std::string long_name = dir + "/" + std::string(NAME_MAX + 1, 'L');
  struct Case {
    std::string deck, listing, words;
  } cases[] = {
      {dir, listing, "cannot open the deck (unit 5) \"" + dir + "\": Is a directory"},
      {dir + "/none/deck.dat", listing,
       "cannot open the deck (unit 5) \"" + dir + "/none/deck.dat\": No such file or directory"},
      {long_name, listing, "cannot open the deck (unit 5) \"" + long_name + "\": File name too long"},
      {deck, dir, "cannot open or create the listing (unit 6) \"" + dir + "\": Is a directory"},
      {deck, dir + "/none/out.lst",
       "cannot open or create the listing (unit 6) \"" + dir + "/none/out.lst\": No such file or directory"},
      {deck, long_name, "cannot open or create the listing (unit 6) \"" + long_name + "\": File name too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    // A listing left from before: a deck that cannot be opened must not touch it.
    write_file(listing, "1OLD\r\n");
    ProcessResult p = run_binary({c.deck, c.listing});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    // Matched in full, so the diagnostic is one line with the system's own reason at its end.
    EXPECT_EQ(p.err, "estmod: " + c.words + "\n");
    EXPECT_EQ(read_file(listing), "1OLD\r\n");
  }
}

// Covers a deck that cannot be read, a listing that cannot be overwritten and a directory in which
// no file can be created. The runs go through an unprivileged user because root is not held back
// by permission bits, and the opens would succeed.
TEST(Files, FilesWithoutPermissionAreNamedBeforeAnyListingLine) {
  const std::string dir = temp_dir();
  ASSERT_EQ(chmod(dir.c_str(), 0755), 0);  // reachable by the unprivileged user
  const std::string deck = dir + "/deck.dat";
  write_file(deck, deck_text("est3"));
  ASSERT_EQ(chmod(deck.c_str(), 0644), 0);
  write_file(dir + "/secret.dat", deck_text("est3"));
  ASSERT_EQ(chmod((dir + "/secret.dat").c_str(), 0), 0);
  // The old line has to be written before the mode is lowered to read-only.
  write_file(dir + "/readonly.lst", "1OLD\r\n");
  ASSERT_EQ(chmod((dir + "/readonly.lst").c_str(), 0444), 0);
  // Mode 0555 lets a user enter and list the directory but not create files in it, so the failure
  // comes from the directory and not from the listing.
  ASSERT_EQ(mkdir((dir + "/locked").c_str(), 0555), 0);
  struct Case {
    std::string deck, listing, words;
  } cases[] = {
      {dir + "/secret.dat", dir + "/out.lst", "cannot open the deck (unit 5) \"" + dir + "/secret.dat\""},
      {deck, dir + "/readonly.lst", "cannot open or create the listing (unit 6) \"" + dir + "/readonly.lst\""},
      {deck, dir + "/locked/out.lst", "cannot open or create the listing (unit 6) \"" + dir + "/locked/out.lst\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words);
    ProcessResult p = run_binary_unprivileged({c.deck, c.listing});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.err, "estmod: " + c.words + ": Permission denied\n");
  }
  EXPECT_FALSE(exists(dir + "/out.lst"));
  EXPECT_FALSE(exists(dir + "/locked/out.lst"));
  EXPECT_EQ(read_file(dir + "/readonly.lst"), "1OLD\r\n");
}

TEST(Arguments, BlanksAroundANameAreNotPartOfIt) {
  const std::string dir = temp_dir();
  write_file(dir + "/deck.dat", deck_text("est3"));
  ProcessResult plain = run_binary({dir + "/deck.dat", dir + "/plain.lst"});
  // Spaces and a tab are tried, before and after the names; were they kept, the deck would not be
  // found.
  ProcessResult padded = run_binary({"  " + dir + "/deck.dat ", "\t" + dir + "/padded.lst  "});
  EXPECT_EQ(padded.status, plain.status);
  EXPECT_EQ(padded.err, plain.err);
  // Shows that the listing landed under the trimmed name before its contents are compared.
  EXPECT_TRUE(exists(dir + "/padded.lst"));
  EXPECT_EQ(read_file(dir + "/padded.lst"), read_file(dir + "/plain.lst"));
}

TEST(Console, TwoNamesNeverTouchTheConsole) {
  const std::string dir = temp_dir();
  Console console({kDecks + "est3.dat", dir + "/out.lst"});
  ProcessResult p = console.finish();
  EXPECT_EQ(console.screen(), "");
  // The expected status comes from the same run without a console, so the test does not depend on
  // which status this deck gives.
  EXPECT_EQ(p.status, run_binary({kDecks + "est3.dat", dir + "/batch.lst"}).status);
}

// An empty or blank argument counts as missing but keeps its place, so the second argument is
// still the listing and no prompt for unit 6 may appear.
TEST(Console, BlankFirstArgumentAsksForTheDeckAndLeavesTheSecondForTheListing) {
  const std::string dir = temp_dir();
  for (const char* blank : {"", "   "}) {
    SCOPED_TRACE(std::string("first argument \"") + blank + "\"");
    Console console({blank, dir + "/asked.lst"});
    // Waiting for the prompt keeps the dialogue in step: the answer is typed once the program has
    // asked. An assertion stops the test here, as the rest makes no sense without the prompt.
    ASSERT_TRUE(console.expect(kPromptLines + "5? ")) << console.screen();
    console.type(kDecks + "est3.dat\n");
    ProcessResult p = console.finish();
    EXPECT_EQ(console.screen().find("UNIT 6"), std::string::npos) << console.screen();
    EXPECT_EQ(p.out, "");  // the prompt went to the console, not to standard output
    ProcessResult batch = run_binary({kDecks + "est3.dat", dir + "/batch.lst"});
    EXPECT_EQ(p.status, batch.status);
    EXPECT_TRUE(exists(dir + "/asked.lst"));
    EXPECT_EQ(read_file(dir + "/asked.lst"), read_file(dir + "/batch.lst"));
  }
}

TEST(Console, OnlyTheDeckNamedAsksForTheListing) {
  const std::string dir = temp_dir();
  Console console({kDecks + "est3.dat"});
  ASSERT_TRUE(console.expect(kPromptLines + "6? ")) << console.screen();
  // Blanks around a typed name are dropped just as around an argument; the file is looked for
  // below under the bare name.
  console.type("  " + dir + "/asked.lst  \n");
  console.finish();
  EXPECT_EQ(console.screen().find("UNIT 5"), std::string::npos) << console.screen();
  EXPECT_TRUE(exists(dir + "/asked.lst"));
}

TEST(Console, BlankAnswerRepeatsBothPromptLines) {
  const std::string dir = temp_dir();
  Console console({});
  ASSERT_TRUE(console.expect(kPromptLines + "5? "));
  console.type("\n");
  ASSERT_TRUE(console.expect(kPromptLines + "5? ")) << console.screen();
  console.type("    \n");
  ASSERT_TRUE(console.expect(kPromptLines + "5? ")) << console.screen();
  console.type(kDecks + "est3.dat\n");
  ASSERT_TRUE(console.expect(kPromptLines + "6? ")) << console.screen();
  console.type(" \t \n");
  ASSERT_TRUE(console.expect(kPromptLines + "6? ")) << console.screen();
  console.type(dir + "/asked.lst\n");
  console.finish();
  // Unit 5 is asked for three times, at first and after two blank answers, and unit 6 twice, at
  // first and after one: 3 + 2 = 5. A further prompt that no expect() waited for would show up
  // here.
  EXPECT_EQ(count(console.screen(), kPromptLines), 5) << console.screen();
  EXPECT_TRUE(exists(dir + "/asked.lst"));
}

TEST(Console, EndOfConsoleInputEndsTheProgram) {
  const std::string dir = temp_dir();
  for (int unit : {5, 6}) {
    SCOPED_TRACE(unit);
    // A blank first argument makes the program ask for unit 5; for unit 6 the deck alone is given,
    // so the listing is the name that is missing.
    std::vector<std::string> args{"", dir + "/out.lst"};
    if (unit == 6) args = {kDecks + "est3.dat"};
    Console console(args);
    ASSERT_TRUE(console.expect(kPromptLines + std::to_string(unit) + "? ")) << console.screen();
    console.type("\x04");  // end of input at the start of a line
    ProcessResult p = console.finish();
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.err,
              "estmod: console input ended while the file name of unit " + std::to_string(unit) + " was asked for\n");
    EXPECT_FALSE(exists(dir + "/out.lst"));
  }
}

// The argument lists leave out both names, the deck, and the listing. With nobody to ask, the
// program must stop with a diagnostic instead of waiting for an answer.
TEST(Console, WithoutAConsoleAMissingNameEndsTheProgram) {
  const std::string dir = temp_dir();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"", dir + "/out.lst"}, {kDecks + "est3.dat"}}) {
    ProcessResult p = run_binary(args);
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.out, "");
    EXPECT_NE(p.err.find("and no console to ask on"), std::string::npos) << p.err;
  }
  EXPECT_FALSE(exists(dir + "/out.lst"));
}

// Memory that runs out inside a run escapes the driver, and nothing of that
// run is left behind: the trace it was given is told of nothing more, and the
// next run, with no trace, gives what a run in a fresh process gives.
TEST(Driver, MemoryRunningOutLeavesNothingOfTheRunBehind) {
  // Stands in for exhausted memory at a fixed point, the third card. It counts the calls of its
  // five callbacks, so that a later call from anywhere in the driver can be noticed.
  struct ThrowingTrace : ReadTrace {
    int calls = 0;
    int cards = 0;
    void card(const CardTaken&) override {
      // Counted before the throw, so the call that fails is included in the total.
      ++calls;
      if (++cards == 3) throw std::bad_alloc();
    }
    void field(const FieldTaken&) override { ++calls; }
    void missing(const CardTaken&) override { ++calls; }
    void unread(int, std::string_view) override { ++calls; }
    void unread_end(bool, bool) override { ++calls; }
  };
  const std::string deck = read_file(ESTMOD_SOURCE_DIR "/examples/tidal.dat");
  // Declared outside the block so that it outlives the failed run, and its counters can still be
  // read after the second one.
  auto trace = std::make_unique<ThrowingTrace>();
  {
    Deck d(deck, "tidal.dat");
    Listing l;
    std::string err;
    // The exception must come out of execute() itself, not be turned into a status or a
    // diagnostic.
    EXPECT_THROW(execute(d, l, err, {.trace = trace.get()}), std::bad_alloc);
  }
  // Taken after the failed run and its deck and listing are gone; the second run must leave this
  // number unchanged.
  const int calls = trace->calls;
  // Exactly three: no card was reported after the one that threw.
  EXPECT_EQ(trace->cards, 3);
  Deck d(deck, "tidal.dat");
  Listing l;
  std::string err;
  EXPECT_EQ(execute(d, l, err), 0);
  // A driver that still held the first run's trace would have raised this count during the second
  // run.
  EXPECT_EQ(trace->calls, calls);
  // Compared with the stored example listing, so any state left by the failed run that alters a
  // line of output shows up here.
  EXPECT_EQ(std::string(l.memory()), read_file(ESTMOD_SOURCE_DIR "/examples/tidal.lst"));
  EXPECT_EQ(err, "");
}

}  // namespace
}  // namespace estmod::testing
