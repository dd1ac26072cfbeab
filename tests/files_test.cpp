// Deck and listing: where cards begin and end, and what a listing file holds
// after a run, whatever it held before.
#include "estmod/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "tests/support/deck_fixture.h"

namespace estmod {
namespace {

using testing::read_file;
using testing::temp_dir;
using testing::write_file;

std::vector<std::string> all_cards(const std::string& text) {
  Deck d(text, "/decks/test.dat");
  std::vector<std::string> out;
  std::string_view card;
  while (d.next_card(card)) out.emplace_back(card);
  EXPECT_EQ(d.cards_read(), static_cast<int>(out.size()));
  return out;
}

TEST(Deck, CardsEndAtLineFeedsWithoutTheCarriageReturnBefore) {
  struct Case {
    const char* text;
    std::vector<std::string> cards;
  } cases[] = {
      {"", {}},
      {"A\nB\n", {"A", "B"}},
      {"A\r\nB\r\n", {"A", "B"}},
      {"A\nB", {"A", "B"}},            // the last card needs no line end
      {"\n\n", {"", ""}},              // empty lines are blank cards
      {" 1\r 2\n", {" 1\r 2"}},        // a carriage return elsewhere is part of the card
      {"A\r\r\n", {"A\r"}},            // only the one just before the line feed goes
      {"A\r", {"A\r"}},                // no line feed, so no line end
      {"\r\n\r\n", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(all_cards(c.text), c.cards) << ::testing::PrintToString(c.text);
}

int open_listing(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666); }

TEST(Listing, LinesEndInCarriageReturnAndLineFeed) {
  Listing l;
  l.line("1TITLE");
  l.line("");
  l.line(" 100");
  EXPECT_EQ(l.memory(), "1TITLE\r\n\r\n 100\r\n");
  EXPECT_EQ(l.lines(), 3);
}

TEST(Listing, FirstWriteCutsTheOldFileAndLaterWritesAppend) {
  const std::string path = temp_dir() + "/out.lst";
  write_file(path, std::string(300000, 'X'));
  std::string want;
  {
    Listing l(open_listing(path));
    // Well past the buffer, so the file is written in several pieces.
    for (int i = 0; i < 5000; ++i) {
      std::string text = " LINE " + std::to_string(i) + std::string(30, '.');
      l.line(text);
      want += text + "\r\n";
    }
    EXPECT_TRUE(l.close());
  }
  EXPECT_EQ(read_file(path), want);
}

TEST(Listing, FileNeverWrittenKeepsWhatItHeld) {
  const std::string path = temp_dir() + "/out.lst";
  write_file(path, "1EARLIER RUN\r\n");
  {
    Listing l(open_listing(path));
    EXPECT_TRUE(l.close());
  }
  EXPECT_EQ(read_file(path), "1EARLIER RUN\r\n");
}

TEST(Listing, PipeTakesTheLinesAsTheyCome) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  {
    Listing l(p[1]);
    l.line("1A");
    l.line(" B");
    EXPECT_TRUE(l.close());
  }
  char buf[64];
  ssize_t n = read(p[0], buf, sizeof buf);
  close(p[0]);
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<size_t>(n) : 0), "1A\r\n B\r\n");
}

TEST(Listing, FailedWriteIsReportedWithItsReason) {
  Listing l(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  l.line("1A");
  EXPECT_FALSE(l.flush());
  l.line(" B");
  EXPECT_FALSE(l.close());
  EXPECT_EQ(l.error(), ENOSPC);
}

// A routine that throws something other than a stop, through the test
// fixture as through any scope that binds the units: the units bound before
// are bound again, not left on the deck and listing that went with the scope.
TEST(BoundUnits, AnEscapingExceptionRebindsTheOuterUnits) {
  Deck outer_deck("", "/decks/outer.dat");
  Listing outer_listing;
  BoundUnits outer(&outer_deck, &outer_listing);
  EXPECT_THROW(testing::call_with_deck("C1\n",
                                       [] {
                                         listing().line("inner");
                                         throw std::runtime_error("not a stop");
                                       }),
               std::runtime_error);
  EXPECT_EQ(&deck(), &outer_deck);
  EXPECT_EQ(&listing(), &outer_listing);
  listing().line("outer");
  EXPECT_EQ(outer_listing.memory(), "outer\r\n");
  {
    BoundUnits inner(nullptr, nullptr);
  }
  EXPECT_EQ(&deck(), &outer_deck);
}

}  // namespace
}  // namespace estmod
