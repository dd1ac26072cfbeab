// Reading the deck as the routines ask for cards: any file given as the deck
// (an endless device, a pipe of random bytes, a deck of hundreds of megabytes,
// one endless line) ends in one of the documented ways, in bounded memory and
// time, without reading what the run does not need; a read that fails and
// memory that runs out end the program with their own statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

#include "estmod/cards/files.h"
#include "estmod/driver/run.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

const std::string kDecks = ESTMOD_TESTDATA "/acceptance/";
// The sanitizers' runtime alone takes some 20 MiB; the bound is on what a
// deck can add, far below the hundreds of MiB of a deck kept whole.
// Under an emulator (the tests of a cross-build) the process measured is the
// emulator with the program inside it, which takes as much again.
#if defined(__SANITIZE_ADDRESS__)
const long kMemoryBoundKib = 48 * 1024;
#else
const long kMemoryBoundKib = *ESTMOD_RUNNER != '\0' ? 48 * 1024 : 16 * 1024;
#endif
constexpr double kTimeBoundSeconds = 5.0;

// A deck of five cards that ends normally: no sections, so the system card,
// a depth card and a temperature card without values, the revision count
// card, the final run card. With "XX" on card 4 it stops there instead.
const std::string kFiveCards =
    "TINY                                      0  0  3        1.     1.     1.     1.\n\n\n 0\n   1\n";
std::string stopping_on_card_4() {
  std::string d = kFiveCards;
  d.replace(d.find("\n 0\n") + 1, 2, "XX");
  return d;
}

struct Timed {
  ProcessResult p;
  double seconds = 0;
};

Timed timed_run(const std::vector<std::string>& args) {
  const auto t0 = std::chrono::steady_clock::now();
  Timed t{run_binary(args), 0};
  t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return t;
}

// The size of the file given, written in blocks of 1 MiB after the prefix:
// block_at(i) gives block i.
template <typename Block>
void write_big(const std::string& path, const std::string& prefix, size_t size, Block block_at) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, prefix.data(), prefix.size()), static_cast<ssize_t>(prefix.size()));
  for (size_t done = prefix.size(), i = 0; done < size; ++i) {
    const std::string& b = block_at(i);
    const size_t n = size - done < b.size() ? size - done : b.size();
    ASSERT_EQ(write(fd, b.data(), n), static_cast<ssize_t>(n));
    done += n;
  }
  close(fd);
}

std::string short_lines_block() {
  std::string b;
  while (b.size() < (1u << 20)) b += " 1 2\n";
  return b;
}

// A FIFO that a thread feeds with the prefix, then blocks of bytes, until the
// total is written or the reader is gone. written: the bytes the reader took
// (or that were still in the pipe when it went).
class FifoFeed {
 public:
  template <typename Block>
  FifoFeed(const std::string& path, std::string prefix, size_t total, Block block_at) {
    signal(SIGPIPE, SIG_IGN);  // a write after the reader has gone fails with EPIPE instead
    if (mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo: " + std::string(std::strerror(errno)));
    thread_ = std::thread([this, path, prefix = std::move(prefix), total, block_at] {
      // Opened without blocking, so that a reader that never comes cannot hang the test.
      int fd = -1;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (fd < 0 && std::chrono::steady_clock::now() < deadline) {
        fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      if (fd < 0) return;
      fcntl(fd, F_SETFL, 0);
      auto put = [&](const char* p, size_t n) {
        while (n > 0) {
          const ssize_t k = write(fd, p, n);
          if (k <= 0) return false;  // EPIPE: the reader has gone
          written_ += static_cast<size_t>(k);
          p += k;
          n -= static_cast<size_t>(k);
        }
        return true;
      };
      bool open = put(prefix.data(), prefix.size());
      for (size_t i = 0; open && written_ < total; ++i) {
        const std::string& b = block_at(i);
        const size_t n = total - written_ < b.size() ? total - written_ : b.size();
        open = put(b.data(), n);
      }
      close(fd);
    });
  }
  ~FifoFeed() { finish(); }
  // Waits for the feeding to end; the bytes written.
  size_t finish() {
    if (thread_.joinable()) thread_.join();
    return written_;
  }

 private:
  std::atomic<size_t> written_{0};
  std::thread thread_;
};

const std::string kSevere = "estmod: severe (";

// ---- Streams that never end, or end far beyond what is read --------------

TEST(EndlessDeck, DevZeroStopsAtItsFirstCardInBoundedMemory) {
  const std::string dir = temp_dir();
  Timed t = timed_run({"/dev/zero", dir + "/out.lst"});
  EXPECT_EQ(t.p.status, 64);
  EXPECT_EQ(t.p.err,
            "estmod: severe (64): input conversion error, unit 5, file /dev/zero\n"
            "estmod: card 1, columns 41-43 (number of sections): \"\\x00\\x00\\x00\" is not a number for I3\n"
            "estmod: active routine: DATA\n");
  EXPECT_LT(t.p.peak_kib, kMemoryBoundKib);
  EXPECT_LT(t.seconds, kTimeBoundSeconds);
}

TEST(EndlessDeck, FifoOfRandomBytesEndsWithADiagnosticLongBeforeItsEnd) {
  const std::string dir = temp_dir();
  std::mt19937_64 rng(15);
  std::string block(1 << 20, '\0');
  for (size_t i = 0; i < block.size(); i += 8) {
    const uint64_t v = rng();
    std::memcpy(&block[i], &v, 8);
  }
  constexpr size_t kTotal = 100u << 20;
  FifoFeed feed(dir + "/deck.fifo", "", kTotal, [&](size_t) -> const std::string& { return block; });
  Timed t = timed_run({dir + "/deck.fifo", dir + "/out.lst"});
  EXPECT_TRUE(t.p.status == 64 || t.p.status == 24) << t.p.status << "\n" << t.p.err;
  EXPECT_EQ(t.p.err.rfind(kSevere + std::to_string(t.p.status) + "): ", 0), 0u) << t.p.err;
  EXPECT_NE(t.p.err.find("unit 5, file " + dir + "/deck.fifo\n"), std::string::npos) << t.p.err;
  EXPECT_LT(feed.finish(), 1u << 20) << "of the " << kTotal << " bytes fed";
  EXPECT_LT(t.p.peak_kib, kMemoryBoundKib);
  EXPECT_LT(t.seconds, kTimeBoundSeconds);
}

// 300 MB of short lines after the cards that end the program: a normal end on
// card 5, a conversion error on card 4. The outcome is that of the short deck
// alone, the memory stays small, and a FIFO of the same bytes is left unread
// but for a buffer or two.
TEST(LongDeck, CardsAfterTheEndAreNeverRead) {
  constexpr size_t kSize = 300u << 20;
  const std::string block = short_lines_block();
  const std::string dir = temp_dir();
  struct Case {
    const char* what;
    std::string deck;
    int status;
  } cases[] = {{"normal end on card 5", kFiveCards, 0}, {"conversion error on card 4", stopping_on_card_4(), 64}};
  bool written = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir + "/short.dat", c.deck);
    const ProcessResult alone = run_binary({dir + "/short.dat", dir + "/short.lst"});
    ASSERT_EQ(alone.status, c.status) << alone.err;

    // The big file is written once; the second deck has the same length and
    // is written over its start.
    if (!written) {
      write_big(dir + "/big.dat", c.deck, kSize, [&](size_t) -> const std::string& { return block; });
      written = true;
    } else {
      const int fd = ::open((dir + "/big.dat").c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_EQ(pwrite(fd, c.deck.data(), c.deck.size(), 0), static_cast<ssize_t>(c.deck.size()));
      close(fd);
    }
    Timed t = timed_run({dir + "/big.dat", dir + "/big.lst"});
    EXPECT_EQ(t.p.status, c.status);
    std::string want_err = alone.err;
    for (size_t at; (at = want_err.find("/short.dat")) != std::string::npos;) want_err.replace(at, 10, "/big.dat");
    // A normal end warns of the cards after it, counted within a bounded look
    // ahead: a lower bound, never the 300 MB.
    std::string err = t.p.err;
    const std::string unread =
        "estmod: warning: the program ended at card 5, a run card with 1 in columns 3-4; at least ";
    if (c.status == 0) {
      ASSERT_EQ(err.rfind(unread, 0), 0u) << err;
      err.erase(0, err.find('\n') + 1);
    }
    EXPECT_EQ(err, want_err);
    EXPECT_EQ(read_file(dir + "/big.lst"), read_file(dir + "/short.lst"));
    EXPECT_LT(t.p.peak_kib, kMemoryBoundKib);
    EXPECT_LT(t.seconds, kTimeBoundSeconds);

    const std::string fifo = dir + "/deck" + std::to_string(c.status) + ".fifo";
    FifoFeed feed(fifo, c.deck, kSize, [&](size_t) -> const std::string& { return block; });
    Timed f = timed_run({fifo, dir + "/fifo.lst"});
    EXPECT_EQ(f.p.status, c.status) << f.p.err;
    EXPECT_EQ(read_file(dir + "/fifo.lst"), read_file(dir + "/short.lst"));
    EXPECT_LT(feed.finish(), 1u << 20) << "of the " << kSize << " bytes fed";
    EXPECT_LT(f.p.peak_kib, kMemoryBoundKib);
  }
}

// One line of 300 MB of blanks: a blank system card (no sections), whose
// line's rest is skipped to find the next card; there is none.
TEST(LongDeck, OneLineOfBlanksIsACardAndTheDeckEndsAfterIt) {
  constexpr size_t kSize = 300u << 20;
  const std::string blanks(1 << 20, ' ');
  const std::string dir = temp_dir();
  write_big(dir + "/blank.dat", "", kSize, [&](size_t) -> const std::string& { return blanks; });
  const std::string want = "estmod: severe (24): end-of-file during read, unit 5, file " + dir +
                           "/blank.dat\n"
                           "estmod: the deck ends after card 1; another card was needed: depths of sections (none)\n"
                           "estmod: active routine: DATA\n";
  for (const char* end : {"", "\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(end)));
    if (*end != '\0') {
      const int fd = ::open((dir + "/blank.dat").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      ASSERT_EQ(write(fd, end, std::strlen(end)), static_cast<ssize_t>(std::strlen(end)));
      close(fd);
    }
    Timed t = timed_run({dir + "/blank.dat", dir + "/out.lst"});
    EXPECT_EQ(t.p.status, 24);
    EXPECT_EQ(t.p.err, want);
    const std::string listing = read_file(dir + "/out.lst");
    EXPECT_NE(listing.find("NUMBER OF SECTIONS =    0"), std::string::npos);
    EXPECT_LT(t.p.peak_kib, kMemoryBoundKib);
    EXPECT_LT(t.seconds, kTimeBoundSeconds);
  }
}

// ---- Reads that fail -------------------------------------------------------

TEST(DeckReadError, ThroughTheBinaryNamesTheDeckAndTheSystemsReason) {
  // The memory of the process itself, read from address 0: never mapped, so
  // the read fails with EIO.
  const std::string dir = temp_dir();
  ProcessResult p = run_binary({"/proc/self/mem", dir + "/out.lst"});
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(p.err.rfind("estmod: severe (2): cannot read the deck (unit 5) \"/proc/", 0), 0u) << p.err;
  EXPECT_NE(p.err.find("/mem\": " + std::string(std::strerror(EIO)) + "\nestmod: the deck was read up to card 0\n"),
            std::string::npos)
      << p.err;
  EXPECT_EQ(read_file(dir + "/out.lst"), "");
}

TEST(DeckReadError, MidRunKeepsTheListingLinesWrittenBefore) {
  // The network input of est3 (12 cards) in a pipe that would block at the
  // revision count card: that read is refused (EAGAIN).
  const std::string est3 = read_file(kDecks + "est3.dat");
  size_t end = 0;
  for (int i = 0; i < 12; ++i) end = est3.find('\n', end) + 1;
  const std::string network = est3.substr(0, end);
  const RunResult cut_short = run_deck(network);  // the same cards, then the end of the deck
  ASSERT_EQ(cut_short.status, 24);

  int p[2];
  ASSERT_EQ(pipe2(p, O_NONBLOCK | O_CLOEXEC), 0);
  ASSERT_EQ(write(p[1], network.data(), network.size()), static_cast<ssize_t>(network.size()));
  const std::string dir = temp_dir();
  std::string err;
  int status;
  {
    Deck deck(p[0], "/decks/test.dat");
    Listing listing(::open((dir + "/out.lst").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
    status = execute(deck, listing, err);
    EXPECT_TRUE(listing.close());
  }
  close(p[1]);
  EXPECT_EQ(status, 2);
  EXPECT_EQ(err, "estmod: severe (2): cannot read the deck (unit 5) \"/decks/test.dat\": " +
                     std::string(std::strerror(EAGAIN)) +
                     "\nestmod: the deck was read up to card 12\n"
                     "estmod: active routine: the run driver (revision count card)\n");
  EXPECT_EQ(read_file(dir + "/out.lst"), cut_short.listing);
}

// ---- A deck read through small reads ---------------------------------------

// How the warning of the cards after the end card says the deck was still open.
const char* const kFeedStillOpen[] = {"was still open and held nothing more",
                                      "was looked at only as far as it held cards"};

std::string without_cards_after_end(const std::string& err) {
  std::string kept;
  for (size_t at = 0; at < err.size();) {
    const size_t end = err.find('\n', at);
    const std::string line = err.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
    if (line.find(", a run card with ") == std::string::npos) kept += line;
    at = end == std::string::npos ? err.size() : end + 1;
  }
  return kept;
}

// Every acceptance deck, regression deck and example read through reads of a
// few bytes, cards straddling them: the same outcome as from memory.
TEST(FedDeck, SmallReadsGiveTheSameRunAsTheWholeText) {
  std::vector<std::string> paths;
  for (const char* dir : {ESTMOD_TESTDATA "/acceptance", ESTMOD_TESTDATA "/regression", ESTMOD_SOURCE_DIR "/examples"})
    for (const auto& entry : std::filesystem::directory_iterator(dir))
      if (entry.path().extension() == ".dat") paths.push_back(entry.path());
  ASSERT_GE(paths.size(), 28u + 196u);
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const std::string text = read_file(path);
    const RunResult want = run_deck(text);
    for (size_t chunk : {size_t{7}, size_t{81}}) {
      ChunkedFeed feed(text, chunk);
      Deck deck(feed.reader(), "/decks/test.dat");
      Listing listing;
      std::string err;
      EXPECT_EQ(execute(deck, listing, err), want.status);
      // Past the end card a feed still open is looked at only as far as it
      // has come: the warning of the cards after the end may differ there.
      if (err.find(kFeedStillOpen[0]) != std::string::npos || err.find(kFeedStillOpen[1]) != std::string::npos)
        EXPECT_EQ(without_cards_after_end(err), without_cards_after_end(want.err));
      else
        EXPECT_EQ(err, want.err);
      EXPECT_EQ(listing.memory(), want.listing);
    }
  }
}

// ---- Memory that runs out ----------------------------------------------------

#if defined(__SANITIZE_ADDRESS__)
#define ESTMOD_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ESTMOD_ASAN 1
#endif
#endif

// The names a directory holds, in order (unused where AddressSanitizer skips the test).
[[maybe_unused]] std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The address space of the binary limited (RLIMIT_AS) so that an allocation
// really fails: at start, or in the middle of a deck of 3000 runs whose
// warnings fill the diagnostics. Every limit at which the program reaches its
// work ends with status 70, the out-of-memory line after the complete lines
// of the diagnostics. An internal failure is no stop of the deck: like a
// signal, it leaves the listing and the CSV file of an earlier run as they
// were and no temporary beside them, and says so; a listing on a pipe keeps
// the complete lines it was sent, the start of the whole listing. The limits
// alternate between the two. Below those limits the process cannot even start.
TEST(OutOfMemory, AnAllocationThatFailsEndsWithStatus70AndLeavesEveryOutputAsItWas) {
  if (*ESTMOD_RUNNER != '\0') GTEST_SKIP() << "an address-space limit would bind the emulator, not the program";
#ifdef ESTMOD_ASAN
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit leaves";
#else
  const std::string singular = read_file(kDecks + "singular.dat");
  std::vector<std::string> lines;
  for (size_t p = 0; p < singular.size();) {
    const size_t e = singular.find('\n', p);
    lines.push_back(singular.substr(p, e - p + 1));
    p = e + 1;
  }
  ASSERT_EQ(lines.size(), 16u);  // cards 11-15 make one run, card 16 ends the deck
  std::string deck;
  for (int i = 0; i < 10; ++i) deck += lines[static_cast<size_t>(i)];
  for (int r = 0; r < 3000; ++r)
    for (int i = 10; i < 15; ++i) deck += lines[static_cast<size_t>(i)];
  deck += lines[15];
  const std::string dir = temp_dir();
  write_file(dir + "/deck.dat", deck);
  const std::vector<std::string> to_files = {"--csv", dir + "/out.csv", dir + "/deck.dat", dir + "/out.lst"};
  const std::vector<std::string> to_pipe = {dir + "/deck.dat", "/dev/stdout"};
  const ProcessResult whole = run_binary(to_files);
  ASSERT_EQ(whole.status, 0);
  const std::string whole_listing = read_file(dir + "/out.lst");
  const std::string whole_csv = read_file(dir + "/out.csv");
  ASSERT_GT(whole_listing.size(), 2u * Listing::kFlushAt);  // written in several pieces
  const std::vector<std::string> files = {"deck.dat", "out.csv", "out.lst"};
  const std::string oom =
      "estmod: internal error: out of memory; no output file was replaced: each is left as it was\n";

  int ends_70 = 0, on_files = 0, with_lines = 0;
  for (const bool pipe : {false, true}) {
    const std::vector<std::string>& args = pipe ? to_pipe : to_files;
    // The smallest limit (to 16 KiB) at which the deck runs to its end.
    size_t lo = 256 << 10, hi = 1u << 30;
    ASSERT_EQ(run_binary_limited(args, hi).status, 0);
    while (hi - lo > (16u << 10)) {
      const size_t mid = lo + (hi - lo) / 2;
      (run_binary_limited(args, mid).status == 0 ? hi : lo) = mid;
    }
    int ends_here = 0;
    size_t limit = hi;
    for (int step = 0; step < 200 && limit > (256u << 10); ++step) {
      limit -= 8u << 10;
      // Each run on files finds the earlier run's outputs there.
      write_file(dir + "/out.lst", whole_listing);
      write_file(dir + "/out.csv", whole_csv);
      const ProcessResult p = run_binary_limited(args, limit);
      // Never an abort, also where the program's own initialisation runs out.
      ASSERT_NE(p.status, 128 + SIGABRT) << "address space " << (limit >> 10) << " KiB\n" << p.err;
      // Below the limits at which the program gets to its work: the process
      // cannot start (the system or the C library refuses it before main).
      if (p.status != 70 && p.status != 0 && ends_here > 0 && p.err.find("estmod:") == std::string::npos) break;
      if (p.status == 0) continue;
      SCOPED_TRACE("address space " + std::to_string(limit >> 10) + " KiB" + (pipe ? ", listing on a pipe" : ""));
      ASSERT_EQ(p.status, 70) << p.err;
      ++ends_70;
      ++ends_here;
      ASSERT_GE(p.err.size(), oom.size());
      EXPECT_EQ(p.err.substr(p.err.size() - oom.size()), oom);
      // The lines before: whole warnings of the runs made.
      const std::string before = p.err.substr(0, p.err.size() - oom.size());
      EXPECT_EQ(whole.err.substr(0, before.size()), before);
      EXPECT_TRUE(before.empty() || before.back() == '\n');
      if (pipe) {
        EXPECT_EQ(whole_listing.substr(0, p.out.size()), p.out);
        EXPECT_TRUE(p.out.empty() || p.out.substr(p.out.size() - 2) == "\r\n");
        if (!p.out.empty()) ++with_lines;
      } else {
        ++on_files;
        EXPECT_TRUE(read_file(dir + "/out.lst") == whole_listing) << "the listing was replaced";
        EXPECT_TRUE(read_file(dir + "/out.csv") == whole_csv) << "the CSV file was replaced";
        EXPECT_EQ(names_in(dir), files) << "a temporary was left";
      }
    }
  }
  EXPECT_GT(on_files, 0);
  EXPECT_GT(with_lines, 0) << "no allocation failed in the middle of the run";
  EXPECT_GT(ends_70 - on_files - with_lines, 0) << "no allocation failed at the start";
#endif
}

}  // namespace
}  // namespace estmod::testing
