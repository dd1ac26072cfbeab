// The file-name rule and its console dialogue. The prompt goes to the terminal
// itself (/dev/tty), so that redirected standard input and output are never
// mistaken for the console. Refuses a listing that is the deck itself.
#include "estmod/connect.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace estmod {
namespace {

bool write_all(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// One line from the console without its line end; false when the console
// input ends (or fails) before a line end.
bool read_line(int tty, std::string& line) {
  line.clear();
  char c;
  for (;;) {
    ssize_t n = ::read(tty, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (c == '\n') return true;
    line += c;
  }
}

// Asks on the console until a nonblank name is given.
std::optional<std::string> ask(int unit, std::string& err) {
  const std::string u = std::to_string(unit);
  int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    err += "estmod: no file name for unit " + u +
           " and no console to ask on; give the deck and the listing as the two arguments\n";
    return std::nullopt;
  }
  std::optional<std::string> name;
  for (;;) {
    if (!write_all(tty, "File name missing or blank - please enter file name\nUNIT " + u + "? ")) {
      err += "estmod: the file-name prompt for unit " + u + " could not be written to the console\n";
      break;
    }
    std::string answer;
    bool whole_line = read_line(tty, answer);
    answer = trim_blanks(answer);
    if (!answer.empty()) {
      name = answer;
      break;
    }
    if (!whole_line) {
      err += "estmod: console input ended while the file name of unit " + u + " was asked for\n";
      break;
    }
  }
  ::close(tty);
  return name;
}

// The next argument, taken even when blank; the console when it is blank or missing.
std::optional<std::string> file_name(const std::vector<std::string>& args, size_t& next, int unit,
                                     std::string& err) {
  if (next < args.size()) {
    std::string name = trim_blanks(args[next++]);
    if (!name.empty()) return name;
  }
  return ask(unit, err);
}

void cannot(std::string& err, const char* what, const std::string& name, int e) {
  err += std::string("estmod: cannot ") + what + " \"" + name + "\": " + std::strerror(e) + "\n";
}

}  // namespace

std::string trim_blanks(const std::string& s) {
  size_t a = 0, b = s.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::optional<Connection> connect_files(const std::vector<std::string>& args, std::string& err) {
  size_t next = 0;
  Connection c;

  std::optional<std::string> deck_name = file_name(args, next, 5, err);
  if (!deck_name) return std::nullopt;
  // A deck that does not exist is created empty; its first read then finds no card.
  // A directory fails here with EISDIR.
  int deck_fd = ::open(deck_name->c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0666);
  if (deck_fd < 0) {
    cannot(err, "open the deck (unit 5)", *deck_name, errno);
    return std::nullopt;
  }
  struct stat deck_stat {};
  if (fstat(deck_fd, &deck_stat) != 0) {  // without it no listing could be told from the deck
    cannot(err, "read the deck (unit 5)", *deck_name, errno);
    ::close(deck_fd);
    return std::nullopt;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(deck_fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      cannot(err, "read the deck (unit 5)", *deck_name, errno);
      ::close(deck_fd);
      return std::nullopt;
    }
    if (n == 0) break;
    c.deck_text.append(buf, static_cast<size_t>(n));
  }
  ::close(deck_fd);
  char full[PATH_MAX];
  c.deck_path = realpath(deck_name->c_str(), full) != nullptr ? std::string(full) : *deck_name;

  std::optional<std::string> listing_name = file_name(args, next, 6, err);
  if (!listing_name) return std::nullopt;
  // Not cut here: an existing listing is cut when the first line is written.
  int fd = ::open(listing_name->c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    cannot(err, "open or create the listing (unit 6)", *listing_name, errno);
    return std::nullopt;
  }
  // Writing the first listing line would destroy the deck, whatever names lead to it.
  struct stat listing_stat {};
  if (fstat(fd, &listing_stat) == 0 && S_ISREG(listing_stat.st_mode) &&
      listing_stat.st_dev == deck_stat.st_dev && listing_stat.st_ino == deck_stat.st_ino) {
    err += "estmod: the listing (unit 6) \"" + *listing_name + "\" is the deck (unit 5) \"" + *deck_name +
           "\" itself; nothing was written and the deck is left as it was\n";
    ::close(fd);
    return std::nullopt;
  }
  c.listing_name = *listing_name;
  c.listing_fd = fd;
  return c;
}

}  // namespace estmod
