// Memory decks and listings for routine tests, and small file helpers.
#include "tests/support/deck_fixture.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "estmod/cards/files.h"
#include "estmod/model/program.h"

namespace estmod::testing {

// An empty string still makes a line, so {"A", ""} gives A CR LF CR LF.
std::string crlf(std::initializer_list<std::string_view> lines) {
  std::string s;
  for (auto l : lines) {
    s.append(l);
    s += "\r\n";
  }
  return s;
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

// The inverse of crlf(): a CR LF at the very end opens no further empty line, while a last line
// without one is kept as it is.
std::vector<std::string> lines_of(const std::string& listing) {
  std::vector<std::string> out;
  size_t p = 0;
  while (p < listing.size()) {
    size_t e = listing.find("\r\n", p);
    if (e == std::string::npos) {
      out.push_back(listing.substr(p));
      break;
    }
    out.push_back(listing.substr(p, e - p));
    p = e + 2;
  }
  return out;
}

std::string cards(std::initializer_list<std::string_view> list) {
  std::string s;
  for (auto c : list) {
    s.append(c);
    s += '\n';
  }
  return s;
}

std::string cards(std::span<const std::string> list, std::string_view end) {
  std::string s;
  for (const std::string& c : list) {
    s += c;
    s += end;
  }
  return s;
}

// Only a Stop is caught; any other exception passes on to the test. The listing and the card count
// are taken either way, so a stopped routine still shows what it wrote before the stop.
Capture call_with_deck(Program& program, const std::string& text, const std::function<void()>& routine) {
  Deck d(text, "/decks/test.dat");
  Listing l;
  program.connect(d, l);
  Capture c;
  try {
    routine();
  } catch (const Stop& s) {
    c.stop = s;
  }
  c.listing = l.memory();
  c.cards_read = d.cards_read();
  return c;
}

Capture call_with_deck(const std::string& text, const std::function<void(Program&)>& statements) {
  auto program = std::make_unique<Program>();
  return call_with_deck(*program, text, [&] { statements(*program); });
}

ChunkedFeed::ChunkedFeed(std::string text, size_t chunk) {
  int sv[2];
  // SOCK_SEQPACKET keeps record boundaries, so one read() never joins two records as it could on a
  // stream socket.
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv) != 0) throw std::runtime_error("no socket pair");
  read_fd_ = sv[0];
  const int out = sv[1];
  // The thread outlives the constructor, so it owns the text and holds copies of the descriptor
  // and chunk size.
  feeder_ = std::thread([out, chunk, text = std::move(text)] {
    for (size_t at = 0; at < text.size();) {
      // The last record takes what is left: 10 bytes with a chunk of 4 go out as 4, 4 and 2.
      const size_t n = text.size() - at < chunk ? text.size() - at : chunk;
      // MSG_NOSIGNAL turns a closed reading end into an error return; SIGPIPE would end the whole
      // test process.
      const ssize_t k = send(out, text.data() + at, n, MSG_NOSIGNAL);
      if (k <= 0) break;  // the reader has gone
      at += static_cast<size_t>(k);
    }
    // Gives the reader its end of file once the queued records are read.
    close(out);
  });
}

// Duplicates share one socket: a record read through one descriptor is gone for the others.
int ChunkedFeed::reader() const { return fcntl(read_fd_, F_DUPFD_CLOEXEC, 0); }

ChunkedFeed::~ChunkedFeed() {
  // Closing comes before join(): a feeder blocked on a full socket wakes only when the last
  // reading end closes, so descriptors from reader() must be closed by then too.
  close(read_fd_);
  feeder_.join();
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

namespace {

// The temporary directories of this test process, removed when it ends. Tests
// take permissions away inside them; they are given back first.
struct TempDirs {
  std::vector<std::string> dirs;
  ~TempDirs() {
    namespace fs = std::filesystem;
    for (const auto& d : dirs) {
      std::error_code ec;
      // The walk enters a directory on increment, after the body has given its permissions back,
      // so locked subdirectories are reached. Links are passed over because the change would fall
      // on their targets.
      for (auto it = fs::recursive_directory_iterator(d, fs::directory_options::skip_permission_denied, ec);
           !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
      fs::remove_all(d, ec);
    }
  }
};
// Static, so its destructor runs at normal exit; a forked child leaving through _exit() does not
// remove the parent's directories.
TempDirs g_temp_dirs;

}  // namespace

std::string temp_dir() {
  // A writable array, since mkdtemp() puts the final name in place of the X's.
  char tmpl[] = "/tmp/estmod-test-XXXXXX";
  const char* d = mkdtemp(tmpl);
  if (d == nullptr) throw std::runtime_error("no temporary directory");
  g_temp_dirs.dirs.emplace_back(d);
  return d;
}

std::vector<std::string> quoted_block(const std::string& readme, const std::string& heading,
                                      const std::string& marker) {
  const size_t section = readme.find("## " + heading + "\n");
  if (section == std::string::npos) return {};
  const size_t from = readme.find(marker, section);
  // A failed search hands npos down the chain, so the one test of close covers a missing marker or
  // fence.
  const size_t open = from == std::string::npos ? from : readme.find("```\n", from);
  const size_t close = open == std::string::npos ? open : readme.find("```\n", open + 4);
  if (close == std::string::npos) return {};
  std::vector<std::string> lines;
  for (size_t at = open + 4, end; at < close; at = end + 1) {
    end = readme.find('\n', at);
    const std::string line = readme.substr(at, end - at);
    if (!line.empty() && line.find("...") == std::string::npos) lines.push_back(line);
  }
  return lines;
}

}  // namespace estmod::testing
