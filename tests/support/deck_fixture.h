// Test support: decks and listings in memory, listing text as CR LF lines,
// running a routine or the whole program on a deck given as text.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "estmod/cards/stop.h"

namespace estmod {
class Program;
}

namespace estmod::testing {

// Lines joined as the listing holds them: each followed by CR LF.
std::string crlf(std::initializer_list<std::string_view> lines);
std::string crlf(const std::vector<std::string>& lines);
// A listing split back into its lines (CR LF removed).
std::vector<std::string> lines_of(const std::string& listing);

// Cards joined into a deck, each followed by LF (or the line end given).
std::string cards(std::initializer_list<std::string_view> cards);
std::string cards(std::span<const std::string> cards, std::string_view end = "\n");

struct Capture {
  std::string listing;       // what the routine wrote
  std::optional<Stop> stop;  // the stop it raised, if any
  int cards_read = 0;        // cards taken from the deck
};

// Connects a memory deck and listing to the program's units and calls the
// routine. The model state is left as it is.
Capture call_with_deck(Program& program, const std::string& deck, const std::function<void()>& routine);
// The same on a fresh program of its own, handed to the statements.
Capture call_with_deck(const std::string& deck, const std::function<void(Program&)>& statements);

std::string read_file(const std::string& path);
// The lines of the first block of code after `marker` within the section
// headed `heading` of a markdown text (the README), but blank lines and "..."
// lines; empty when there is none.
std::vector<std::string> quoted_block(const std::string& text, const std::string& heading, const std::string& marker);
void write_file(const std::string& path, const std::string& text);
// A fresh temporary directory, removed with all it holds when the test process ends.
std::string temp_dir();

// A deck fed by a thread through a socket in records of at most `chunk`
// bytes, so that each read() of the other end returns at most that many:
// cards that straddle reads, the same way every time. Feeding stops once every
// reading end is closed: the destructor closes its own, then waits for the thread.
class ChunkedFeed {
 public:
  ChunkedFeed(std::string text, size_t chunk);
  ~ChunkedFeed();
  ChunkedFeed(const ChunkedFeed&) = delete;
  ChunkedFeed& operator=(const ChunkedFeed&) = delete;
  int reader() const;  // a new descriptor of the reading end, for a Deck to own and close

 private:
  int read_fd_ = -1;
  std::thread feeder_;
};

// The whole program in this process on a deck given as text.
struct RunResult {
  int status = 0;
  std::string listing;
  std::string err;
};
RunResult run_deck(const std::string& deck);

// The estmod binary as a separate process in a new session without a
// terminal, like a batch job: arguments, standard input, and the exit status
// (as the shell sees it), standard output and error.
struct ProcessResult {
  int status = -1;
  std::string out;
  std::string err;
  // Peak resident memory of the child (KiB). It counts from the fork, so it
  // is never below what this test process held then.
  long peak_kib = 0;
};
ProcessResult run_binary(const std::vector<std::string>& args, const std::string& input = "");
// The same with the child's address space limited to the given bytes
// (RLIMIT_AS), so that an allocation beyond it fails.
ProcessResult run_binary_limited(const std::vector<std::string>& args, size_t address_space);
// The command line that runs the binary at path with args: path first, or
// the emulator of a cross-build first and then path.
std::vector<std::string> binary_command(const std::string& path, const std::vector<std::string>& args);
// The same as an unprivileged user (nobody), so that file permissions hold
// also when the tests run as root. Needs root; otherwise the same as run_binary.
ProcessResult run_binary_unprivileged(const std::vector<std::string>& args);

}  // namespace estmod::testing
