// Deck and listing: where cards begin and end, and what a listing file holds
// after a run, whatever it held before.
#include "estmod/cards/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <stdexcept>

#include "estmod/cards/fieldlist.h"
#include "estmod/cards/stop.h"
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
      {"A\nB", {"A", "B"}},      // the last card needs no line end
      {"\n\n", {"", ""}},        // empty lines are blank cards
      {" 1\r 2\n", {" 1\r 2"}},  // a carriage return elsewhere is part of the card
      {"A\r\r\n", {"A\r"}},      // only the one just before the line feed goes
      {"A\r", {"A"}},            // the end of the deck ends the line too
      {"  1\r", {"  1"}},
      {"\r", {""}},
      {"\r\n\r\n", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(all_cards(c.text), c.cards) << ::testing::PrintToString(c.text);
}

// The cards as the deck gives them: split at line feeds, a carriage return
// before a line feed or the end of the deck dropped, then cut to the columns kept.
std::vector<std::string> expected_cards(const std::string& text) {
  std::vector<std::string> out;
  for (size_t p = 0; p < text.size();) {
    size_t e = text.find('\n', p);
    const size_t next = e == std::string::npos ? text.size() : e + 1;
    if (e == std::string::npos) e = text.size();
    size_t len = e - p;
    if (len > 0 && text[e - 1] == '\r') --len;
    out.push_back(text.substr(p, len < Deck::kColumns ? len : Deck::kColumns));
    p = next;
  }
  return out;
}

std::vector<std::string> strings(const std::vector<std::string_view>& cards) { return {cards.begin(), cards.end()}; }

std::vector<std::string> cards_of(Deck& d) {
  std::vector<std::string> out;
  std::string_view card;
  while (d.next_card(card)) out.emplace_back(card);
  EXPECT_EQ(d.cards_read(), static_cast<int>(out.size()));
  EXPECT_FALSE(d.next_card(card)) << "a used-up deck stays used up";
  return out;
}

// Decks with lines around the columns kept, with carriage returns in every
// place that matters, and lines far longer than any buffer.
std::vector<std::string> edge_decks() {
  const size_t k = Deck::kColumns;
  std::vector<std::string> decks;
  for (size_t len : {k - 2, k - 1, k, k + 1, k + 2, 2 * k + 1, size_t{70000}, size_t{300000}}) {
    const std::string line(len, 'x');
    const std::string cr_last = std::string(len - 1, 'x') + '\r';
    for (const char* end : {"", "\n", "\r\n", "\r", "\r\r\n"}) {
      decks.push_back(line + end + " 2\n");   // a long first card, then a short one
      decks.push_back(" 1\n" + line + end);   // a long last card
      decks.push_back(cr_last + end + "\n");  // a carriage return in the last column of the line
    }
  }
  // Random decks of short and long lines.
  std::mt19937 rng(15);
  const char bytes[] = {'A', ' ', '1', '\r', '\n', '\n', ',', '\t'};
  for (int i = 0; i < 40; ++i) {
    std::string d;
    const size_t size = rng() % 3000;
    while (d.size() < size) {
      if (rng() % 20 == 0) d.append(k - 1 + rng() % 3, 'y');
      d += bytes[rng() % sizeof bytes];
    }
    decks.push_back(d);
  }
  return decks;
}

TEST(Deck, FileAndMemorySourcesGiveTheSameCardsHoweverTheReadsFall) {
  const std::string dir = temp_dir();
  for (const std::string& text : edge_decks()) {
    SCOPED_TRACE("deck of " + std::to_string(text.size()) + " bytes: " + ::testing::PrintToString(text.substr(0, 12)) +
                 "..." + ::testing::PrintToString(text.substr(text.size() > 12 ? text.size() - 12 : 0)));
    const std::vector<std::string> want = expected_cards(text);
    Deck memory(text, "/decks/test.dat");
    EXPECT_EQ(cards_of(memory), want);
    EXPECT_EQ(strings(Deck::split_cards(text)), want);

    write_file(dir + "/deck.dat", text);
    Deck file(::open((dir + "/deck.dat").c_str(), O_RDONLY | O_CLOEXEC), dir + "/deck.dat");
    file.keep_cards(SIZE_MAX);
    EXPECT_EQ(cards_of(file), want);
    const std::optional<std::string> kept = file.take_kept();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(strings(Deck::split_cards(*kept)), want) << "the cards kept are not the cards read";

    for (size_t chunk : {size_t{1}, size_t{3}, Deck::kColumns, Deck::kColumns + 1, size_t{5000}}) {
      if (chunk < 1000 && text.size() > 20000) continue;  // a record per byte: slow, and nothing new
      SCOPED_TRACE("reads of at most " + std::to_string(chunk) + " bytes");
      testing::ChunkedFeed feed(text, chunk);
      Deck fed(feed.reader(), "/decks/fed.dat");
      EXPECT_EQ(cards_of(fed), want);
    }
  }
}

// The cards a run read, kept to be run again, split into those very cards,
// a byte-order mark and carriage returns that end a card's columns included;
// more than the bound keeps nothing.
TEST(Deck, TheCardsKeptSplitIntoTheCardsRead) {
  const std::string mark = "\xEF\xBB\xBF";
  const std::string wide(Deck::kColumns - 1, 'w');
  const std::vector<std::string> texts = {
      mark + " 1\n 2\n",       mark + mark + " 1\n", mark,     "A\r\r\nB\r\r",
      wide + "\r" + "xyz\n C", " 1\r 2\r 3\r",       "\n\n\n", "",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(::testing::PrintToString(text));
    Deck d(text, "/decks/test.dat");
    d.keep_cards(SIZE_MAX);
    const std::vector<std::string> read = cards_of(d);
    EXPECT_EQ(strings(Deck::split_cards(text)), read);
    const std::optional<std::string> kept = d.take_kept();
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(strings(Deck::split_cards(*kept)), read);
  }
  EXPECT_EQ(strings(Deck::split_cards(mark + mark + " 1\n")), std::vector<std::string>{mark + " 1"});
  for (const auto& [bound, kept] : std::vector<std::pair<size_t, std::optional<std::string>>>{
           {15, "AAAA\nBBBB\nCCCC\n"}, {14, std::nullopt}, {0, std::nullopt}}) {
    Deck d("AAAA\nBBBB\r\nCCCC", "/decks/test.dat");
    d.keep_cards(bound);
    EXPECT_EQ(cards_of(d).size(), 3u);
    EXPECT_EQ(d.take_kept(), kept) << "bound " << bound;
  }
}

TEST(Deck, CountsTheCardsAfterTheLastOneReadWithinTheBound) {
  const std::string long_line(1000, 'x');
  struct Case {
    const char* what;
    std::string text;
    int read;  // cards taken first
    size_t bound;
    long cards;
    bool complete;
  } cases[] = {
      {"the rest of the deck", "A\nB\nC\n", 1, 100, 2, true},
      {"no line end at the end", "A\nB\nC", 1, 100, 2, true},
      {"blank lines are not cards", "A\n\n\r\n  \n", 1, 100, 0, true},
      {"a blank before a punched column is", "A\n\n  B\n", 1, 100, 1, true},
      {"a carriage return inside a card is punched", "A\n\r \n", 1, 100, 1, true},
      {"nothing after", "A\nB\n", 2, 100, 0, true},
      {"an empty deck", "", 0, 100, 0, true},
      {"the bound first: the cards ended within it", "A\nBBBB\nBBBB\nBBBB\n", 1, 7, 1, false},
      {"the rest of a cut card is not a card", "A" + long_line + "\nB\n", 1, 2000, 1, true},
      {"nor within the bound", "A" + long_line + "\nB\n", 1, 500, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Deck d(c.text, "/decks/test.dat");
    std::string_view card;
    for (int i = 0; i < c.read; ++i) ASSERT_TRUE(d.next_card(card));
    const Deck::Rest rest = d.count_rest(c.bound);
    EXPECT_EQ(rest.cards, c.cards);
    EXPECT_EQ(rest.complete, c.complete);
    EXPECT_FALSE(d.next_card(card)) << "no card is read after the count";
    EXPECT_EQ(d.cards_read(), c.read);
  }
}

// The count reads no more of a pipe than its bound, past what was read already.
TEST(Deck, CountOfTheRestReadsAtMostItsBound) {
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  ASSERT_GT(fcntl(p[1], F_SETPIPE_SZ, 1 << 20), 0);
  std::string text = "FIRST\n";
  while (text.size() < 900000) text += "x\n";
  ASSERT_EQ(::write(p[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(p[1]);
  constexpr size_t kBound = 64 * 1024;
  size_t consumed = 0;
  {
    Deck d(p[0], "/decks/pipe.dat");
    std::string_view card;
    ASSERT_TRUE(d.next_card(card));
    EXPECT_EQ(card, "FIRST");
    const Deck::Rest rest = d.count_rest(kBound);
    EXPECT_FALSE(rest.complete);
    // What the bound covers of the lines of two bytes that follow.
    EXPECT_GE(rest.cards, static_cast<long>(kBound / 2 - 4));
    EXPECT_LE(rest.cards, static_cast<long>(kBound / 2 + 1));
    int left = 0;
    ASSERT_EQ(ioctl(p[0], FIONREAD, &left), 0);
    consumed = text.size() - static_cast<size_t>(left);
  }
  EXPECT_LE(consumed, Deck::kBufferSize + kBound);
}

TEST(Deck, AReadThatFailsStopsWithTheDeckAndTheReason) {
  const std::string dir = temp_dir();
  // A directory: read() refuses it at once.
  {
    Deck d(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), dir);
    std::string_view card;
    try {
      d.next_card(card);
      ADD_FAILURE() << "no stop";
    } catch (const Stop& s) {
      EXPECT_EQ(s.status, kExitFiles);
      EXPECT_EQ(s.message, "cannot read the deck (unit 5) \"" + dir + "\": " + std::strerror(EISDIR));
    }
    EXPECT_EQ(d.cards_read(), 0);
  }
  // A pipe that would block: two cards come, the read for the third is refused.
  int p[2];
  ASSERT_EQ(pipe2(p, O_NONBLOCK), 0);
  ASSERT_EQ(::write(p[1], "A\nB", 3), 3);
  Deck d(p[0], "/decks/pipe.dat");
  std::string_view card;
  ASSERT_TRUE(d.next_card(card));
  EXPECT_EQ(card, "A");
  try {
    d.next_card(card);  // B has no line end yet: the deck needs another read
    ADD_FAILURE() << "no stop";
  } catch (const Stop& s) {
    EXPECT_EQ(s.status, kExitFiles);
    EXPECT_EQ(s.message, std::string("cannot read the deck (unit 5) \"/decks/pipe.dat\": ") + std::strerror(EAGAIN));
  }
  EXPECT_EQ(d.cards_read(), 1);
  const Deck::Rest rest = d.count_rest(1000);  // a count never stops the run
  EXPECT_FALSE(rest.complete);
  close(p[1]);
}

int open_listing(const std::string& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666); }

// The cards after the last one read, counted without taking them: blank
// cards do not count, and past the bound only a lower count is known.
TEST(Deck, RestCountsThePunchedCardsAfterTheLastOneRead) {
  struct Case {
    const char* what;
    std::string rest;  // the deck after its one card that is read
    size_t bound;
    long cards;
    bool complete;
  } cases[] = {
      {"nothing", "", 100, 0, true},
      {"one card", " 0 0\n", 100, 1, true},
      {"a last card without its line feed", " 0 0\n 1", 100, 2, true},
      {"blank cards, with and without CR", "\n    \n\r\n  \r\n   ", 100, 0, true},
      {"a blank card between two", "A\n\nB\n", 100, 2, true},
      {"a CR alone holds something", "\r\rX\n", 100, 1, true},
      {"exactly at the bound", "A\nB\n", 4, 2, true},
      {"cut by the bound", "A\nB\nC\n", 4, 2, false},
      {"cut inside a card", "A\nBBBB\n", 4, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Deck d("   1\n" + c.rest, "deck.dat");
    std::string_view card;
    ASSERT_TRUE(d.next_card(card));
    const Deck::Rest rest = d.count_rest(c.bound);
    EXPECT_EQ(rest.cards, c.cards);
    EXPECT_EQ(rest.complete, c.complete);
    EXPECT_EQ(d.cards_read(), 1);  // nothing was taken
  }
}

TEST(Listing, LinesEndInCarriageReturnAndLineFeed) {
  Listing l;
  l.line("1TITLE");
  l.line("");
  l.line(" 100");
  EXPECT_EQ(l.memory(), "1TITLE\r\n\r\n 100\r\n");
  EXPECT_EQ(l.lines(), 3);
}

// Nothing is cut: a file handed over as it stands (a shell's ">>") keeps what
// it held, and the lines follow it in order, however many writes they take.
TEST(Listing, WritesFollowWhatTheFileHeld) {
  const std::string path = temp_dir() + "/out.lst";
  write_file(path, std::string(300000, 'X'));
  std::string want(300000, 'X');
  {
    Listing l(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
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
  ssize_t n = ::read(p[0], buf, sizeof buf);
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

// A listing that keeps nothing takes lines and laid-out bytes without
// holding any, and a write statement to it formats nothing.
TEST(Listing, KeepingNothingHoldsNoLineAndNoByte) {
  Listing none{Listing::KeepNothing{}};
  EXPECT_FALSE(none.keeps());
  none.line("a line");
  char* p = none.reserve(4);
  std::memcpy(p, "ab\r\n", 4);
  none.commit(4, 1);
  constexpr const FieldList& f = field_list<"(I3,F8.2)">;
  Out o(none, f);
  o << int32_t{7} << 1.5f;
  o.done();
  EXPECT_EQ(none.memory(), "");
  EXPECT_EQ(none.lines(), 0);
  Listing kept;
  EXPECT_TRUE(kept.keeps());
  write(kept, f, int32_t{7}, 1.5f);
  EXPECT_EQ(kept.memory(), "  7    1.50\r\n");
}

}  // namespace
}  // namespace estmod
