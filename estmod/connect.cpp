// The file-name rule and its console dialogue, and the checks every output
// passes before anything is written. The prompt goes to the terminal itself
// (/dev/tty), so that redirected standard input and output are never mistaken
// for the console.
#include "estmod/connect.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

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

// How much of an existing file its kind is judged by.
constexpr size_t kHeadBytes = 4096;

// A file the connection has opened, kept until every check has passed.
struct Opened {
  std::string name;
  const char* what = "";
  int fd = -1;
  bool created = false;  // this connection created it: removed again if the run is refused
  bool regular = false;
  bool standard_output = false;  // taken as it is: the shell opened it
  bool holds_data = false;       // a regular file that is not empty, to be cut
  dev_t dev = 0;
  ino_t ino = 0;
};

// Everything opened so far, the deck first; on refusal every file is closed
// and every file created here removed, so a refused run leaves the directory
// as it found it.
class Opening {
 public:
  ~Opening() {
    if (deck >= 0) ::close(deck);
    for (Opened& f : files_) {
      if (f.fd >= 0) ::close(f.fd);
      if (f.created) ::unlink(f.name.c_str());
    }
  }
  std::vector<Opened>& files() { return files_; }
  // Once the run may go ahead: the descriptors belong to the caller.
  void keep() {
    deck = -1;
    files_.clear();
  }

  int deck = -1;

 private:
  std::vector<Opened> files_;
};

// Opens an existing file for writing as it is; creates one that does not exist.
int open_or_create(const std::string& name, bool& created) {
  created = false;
  int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd >= 0 || errno != ENOENT) return fd;
  fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    created = true;
    return fd;
  }
  // Someone else's file appeared meanwhile, or a symbolic link that leads
  // nowhere yet: opened as before, and never removed.
  if (errno == EEXIST) fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  return fd;
}

// The first bytes of an existing file, read through a descriptor of its own
// (the output's is write-only); false, with errno set, when it cannot be read.
bool read_head(const Opened& f, std::string& head) {
  int fd = ::open(f.name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_dev != f.dev || st.st_ino != f.ino) {
    ::close(fd);
    errno = ESTALE;
    return false;
  }
  head.resize(kHeadBytes);
  size_t got = 0;
  while (got < head.size()) {
    ssize_t n = ::read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      errno = e;
      return false;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  head.resize(got);
  ::close(fd);
  return true;
}

// Cuts a regular file that holds anything to start, and writes start.
bool start_file(const Opened& o, std::string_view start) {
  if (o.holds_data && !o.standard_output) {
    if (!start.empty() && ::pwrite(o.fd, start.data(), start.size(), 0) != static_cast<ssize_t>(start.size()))
      return false;
    return ftruncate(o.fd, static_cast<off_t>(start.size())) == 0 &&
           lseek(o.fd, static_cast<off_t>(start.size()), SEEK_SET) >= 0;
  }
  return write_all(o.fd, std::string(start));
}

}  // namespace

std::string trim_blanks(const std::string& s) {
  size_t a = 0, b = s.size();
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::optional<Connection> connect_files(const Options& options, std::span<const OutputKind> kinds,
                                        std::string& err, std::span<const InputFile> inputs) {
  const std::vector<std::string>& args = options.files;
  if (args.size() > 2) {
    err += "estmod: " + std::to_string(args.size()) +
           " file names given; at most two, the deck and the listing; try 'estmod --help'\n";
    return std::nullopt;
  }
  size_t next = 0;
  Connection c;

  std::optional<std::string> deck_name = file_name(args, next, 5, err);
  if (!deck_name) return std::nullopt;
  // Never created: a deck that is not there is a mistyped name.
  int deck_fd = ::open(deck_name->c_str(), O_RDONLY | O_CLOEXEC);
  if (deck_fd < 0) {
    cannot(err, "open the deck (unit 5)", *deck_name, errno);
    return std::nullopt;
  }
  Opening opening;
  opening.deck = deck_fd;
  // Without the deck's identity no output could be told from the deck.
  struct stat deck_stat {};
  if (fstat(deck_fd, &deck_stat) != 0 || S_ISDIR(deck_stat.st_mode)) {
    const int e = S_ISDIR(deck_stat.st_mode) ? EISDIR : errno;
    cannot(err, e == EISDIR ? "open the deck (unit 5)" : "read the deck (unit 5)", *deck_name, e);
    return std::nullopt;
  }
  char full[PATH_MAX];
  c.deck_path = realpath(deck_name->c_str(), full) != nullptr ? std::string(full) : *deck_name;

  for (const OutputKind& kind : kinds) {
    std::string name;
    if (kind.name == nullptr) {
      std::optional<std::string> listing_name = file_name(args, next, 6, err);
      if (!listing_name) return std::nullopt;
      name = *listing_name;
    } else {
      name = options.*kind.name;
      if (name.empty()) continue;
    }
    Opened f;
    f.name = name;
    f.what = kind.what;
    f.standard_output = kind.name == &Options::explain && name == "-";
    if (f.standard_output) {
      f.fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
      if (f.fd < 0) {
        err += std::string("estmod: cannot write ") + kind.what + " to standard output: " +
               std::strerror(errno) + "\n";
        return std::nullopt;
      }
    } else {
      f.fd = open_or_create(name, f.created);
      if (f.fd < 0) {
        cannot(err, (std::string("open or create ") + kind.what).c_str(), name, errno);
        return std::nullopt;
      }
    }
    opening.files().push_back(f);
    Opened& o = opening.files().back();
    struct stat st {};
    if (fstat(o.fd, &st) != 0 || !S_ISREG(st.st_mode)) continue;  // a pipe, terminal or device
    o.regular = true;
    o.dev = st.st_dev;
    o.ino = st.st_ino;
    o.holds_data = st.st_size > 0;
    // Writing the first line would destroy the deck, whatever names lead to it.
    if (st.st_dev == deck_stat.st_dev && st.st_ino == deck_stat.st_ino) {
      err += std::string("estmod: ") + kind.what + " \"" + name + "\" is the deck (unit 5) \"" + *deck_name +
             "\" itself; nothing was written and the deck is left as it was\n";
      return std::nullopt;
    }
    for (const InputFile& in : inputs) {
      if (in.dev != o.dev || in.ino != o.ino) continue;
      err += std::string("estmod: ") + kind.what + " \"" + name + "\" is " + in.what + " \"" + in.name +
             "\" itself; nothing was written\n";
      return std::nullopt;
    }
    for (const Opened& other : opening.files()) {
      if (&other == &o || !other.regular || other.dev != o.dev || other.ino != o.ino) continue;
      err += std::string("estmod: ") + kind.what + " \"" + name + "\" is " + other.what + " \"" + other.name +
             "\" itself; nothing was written\n";
      return std::nullopt;
    }
    if (st.st_size == 0 || o.created || o.standard_output) continue;
    std::string head;
    if (!read_head(o, head)) {
      cannot(err, (std::string("read ") + kind.what + " to see what it holds").c_str(), name, errno);
      return std::nullopt;
    }
    if (!kind.own_kind(head)) {
      err += "estmod: \"" + name + "\" exists and is not " + kind.kind + "; nothing was written\n";
      return std::nullopt;
    }
  }

  // Every check has passed: what the files held goes now, so a run that
  // stops before its first line never leaves an earlier run's lines.
  // The files with a start first: one that cannot take it (a full device)
  // leaves the others as they were.
  std::vector<std::pair<const OutputKind*, const Opened*>> outputs;
  for (const OutputKind& kind : kinds)
    if (kind.name == nullptr || !(options.*kind.name).empty())
      outputs.emplace_back(&kind, &opening.files()[outputs.size()]);
  for (bool with_start : {true, false}) {
    for (const auto& [kind, o] : outputs) {
      if (kind->start.empty() == with_start) continue;
      if (!start_file(*o, kind->start)) {
        cannot(err, (std::string(with_start ? "write " : "cut ") + o->what).c_str(), o->name, errno);
        return std::nullopt;
      }
      c.*kind->file = OutputFile{o->name, o->fd};
    }
  }
  opening.keep();
  c.deck_fd = deck_fd;
  return c;
}

}  // namespace estmod
