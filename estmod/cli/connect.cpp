// The file-name rule and its console dialogue, and the checks every output
// passes before anything is written. The prompt goes to the terminal itself
// (/dev/tty), so that redirected standard input and output are never mistaken
// for the console. Regular files are replaced through temporaries; anything
// else is written through the descriptor it is.
#include "estmod/cli/connect.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "estmod/cards/diagnostic_text.h"
#include "estmod/cards/fdio.h"

namespace estmod {
namespace {

// False with errno set when it fails.
bool write_all(int fd, const std::string& s) {
  const int e = estmod::write_all(fd, s.data(), s.size());
  errno = e;
  return e == 0;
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
std::optional<std::string> file_name(const std::vector<std::string>& args, size_t& next, int unit, std::string& err) {
  if (next < args.size()) {
    std::string name = trim_blanks(args[next++]);
    if (!name.empty()) return name;
  }
  return ask(unit, err);
}

// The diagnostic of a step on a file that failed: "estmod: cannot WHAT "NAME": the reason".
void say_cannot(std::string& err, const std::string& what, const std::string& name, int e) {
  err += "estmod: cannot " + what + " " + quoted(name) + ": " + std::strerror(e) + "\n";
}

// The descriptor a name stands for when it names one of the program's own
// ("/dev/stdout", "/dev/fd/N" and the like): written through, since the
// shell opened it as it meant to (">>" appends). -1 for any other name.
int own_descriptor(const std::string& name) {
  if (name == "/dev/stdin") return 0;
  if (name == "/dev/stdout") return 1;
  if (name == "/dev/stderr") return 2;
  for (std::string_view dir : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!name.starts_with(dir) || name.size() == dir.size() || name.size() > dir.size() + 9) continue;
    int n = 0;
    for (char c : std::string_view(name).substr(dir.size())) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return n;
  }
  return -1;
}

// The file a name leads to through its symbolic links, even when the last
// one leads nowhere yet: there the file is made. Empty when a link cannot be read.
std::string final_target(std::string name) {
  char link[PATH_MAX];
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    const ssize_t n = readlink(name.c_str(), link, sizeof link - 1);
    if (n < 0) return "";
    const std::string to(link, static_cast<size_t>(n));
    const size_t slash = name.find_last_of('/');
    name = to.starts_with('/') || slash == std::string::npos ? to : name.substr(0, slash + 1) + to;
  }
  return name;
}

// The full path of a file about to be made: its directory's real path, then its own name.
std::string full_path(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  char full[PATH_MAX];
  if (realpath(dir.c_str(), full) == nullptr) return "";
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  return std::string(full) + (std::string_view(full) == "/" ? "" : "/") + base;
}

// An output while the checks go on.
struct Opened {
  std::string name;
  const char* what = "";
  int fd = -1;
  bool replaces = false;  // a temporary for a regular file
  size_t temporary = 0;
  std::string target;      // the full path the temporary replaces
  bool exclusive = false;  // a file, pipe, FIFO, socket or terminal: one output only
  bool regular = false;    // the descriptor is a regular file (a temporary or the shell's)
  bool pipe = false;       // a pipe or FIFO: what is written to it is what its reader reads
  dev_t dev = 0;           // of the existing file, pipe or terminal
  ino_t ino = 0;
  int held = -1;       // an existing regular file, open until the checks end
  int unreadable = 0;  // errno when it could be opened for writing only
};

// Every descriptor opened so far, the deck first, closed unless the run goes ahead.
class Opening {
 public:
  ~Opening() {
    if (deck >= 0) ::close(deck);
    for (Opened& f : files_)
      if (f.fd >= 0) ::close(f.fd);
    release();
  }
  std::vector<Opened>& files() { return files_; }
  // Once the run may go ahead: the descriptors written belong to the caller,
  // and the existing files held for the checks are let go.
  void keep() {
    release();
    deck = -1;
    files_.clear();
  }

  int deck = -1;

 private:
  void release() {
    for (Opened& f : files_) {
      if (f.held >= 0) ::close(f.held);
      f.held = -1;
    }
  }
  std::vector<Opened> files_;
};

// Whether an existing file is of the kind, read whole through the descriptor
// held; false, with errno set (0: read whole, of another kind).
bool of_kind(const Opened& o, const OutputKind& kind, int& e) {
  e = o.unreadable;
  if (e != 0) return false;
  Lines lines(o.held);
  const bool own = kind.own_kind(lines);
  if (lines.failed() && lines.error() != 0) e = lines.error();
  return own && e == 0;
}

// Bytes of an existing file whose kind test takes long enough to be felt
// (some milliseconds): reading 1.7 GB takes seconds.
constexpr off_t kLongKindTest = off_t{8} << 20;

// An existing regular file, held open from here to the end of the checks, so
// that its identity and what it holds are those of one file even when another
// run renames its own over the name meanwhile (an ordinary event), and no
// other file can take its inode while the outputs are told apart. Only a file
// the program may write is replaced. False with errno set.
bool hold_existing(Opened& o, struct stat& st) {
  o.held = ::open(o.name.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (o.held < 0 && errno == EACCES) {
    o.unreadable = EACCES;
    o.held = ::open(o.name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  }
  if (o.held < 0 || fstat(o.held, &st) != 0) return false;
  // No longer a regular file: made something else since it was looked at.
  if (!S_ISREG(st.st_mode)) {
    errno = ESTALE;
    return false;
  }
  char full[PATH_MAX];
  if (realpath(o.name.c_str(), full) == nullptr) return false;
  o.target = full;
  o.replaces = true;
  return true;
}

// The file mode of a new file: what the process's mask leaves of 0666.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Opens one output as it is to be written; false, with the diagnostic in err.
bool open_output(Opened& o, const OutputKind& kind, Replacements& files, const bool closed[3], std::string& err) {
  const std::string& name = o.name;
  const int own = kind.name == &Options::explain && name == "-" ? STDOUT_FILENO : own_descriptor(name);
  // The one diagnostic of a name that cannot be opened or made; false.
  auto cannot_open = [&](int e) {
    say_cannot(err, std::string("open or create ") + o.what, name, e);
    return false;
  };
  struct stat st {};
  if (own >= 0) {
    const char* const standard[] = {"standard input", "standard output", "standard error"};
    const std::string where = own < 3 ? standard[own] : quoted(name);
    if (own < 3 && closed[own]) {
      err += "estmod: cannot write " + std::string(o.what) + " to " + where + ": it is closed\n";
      return false;
    }
    o.fd = fcntl(own, F_DUPFD_CLOEXEC, 3);
    const int mode = o.fd >= 0 ? fcntl(o.fd, F_GETFL) & O_ACCMODE : -1;
    if (o.fd < 0 || fstat(o.fd, &st) != 0 || mode == O_RDONLY) {
      err += "estmod: cannot write " + std::string(o.what) + " to " + where + ": " +
             std::strerror(o.fd < 0 || mode != O_RDONLY ? errno : EBADF) + "\n";
      return false;
    }
  } else if (stat(name.c_str(), &st) != 0) {
    if (errno != ENOENT) return cannot_open(errno);
    // A new file, made where the name (or the link it is) leads.
    const std::string target = final_target(name);
    if (target.ends_with('/')) errno = EISDIR;  // a directory's name: no file can be made there
    o.target = target.empty() || target.ends_with('/') ? "" : full_path(target);
    if (o.target.empty()) return cannot_open(errno);
    o.fd = files.create(o.target, new_file_mode(), o.temporary);
    if (o.fd < 0) return cannot_open(errno);
    o.replaces = o.exclusive = o.regular = true;
    return true;
  } else if (S_ISDIR(st.st_mode)) {
    return cannot_open(EISDIR);
  } else if (S_ISREG(st.st_mode)) {
    if (!hold_existing(o, st)) return cannot_open(errno);
  } else if (!S_ISBLK(st.st_mode)) {
    // Opened without waiting: a FIFO that nobody reads refuses the run at once.
    o.fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (o.fd < 0) {
      if (errno != ENXIO || !S_ISFIFO(st.st_mode)) return cannot_open(errno);
      err += "estmod: cannot write " + std::string(o.what) + " " + quoted(name) +
             ": it is a FIFO that no program is reading\n";
      return false;
    }
    fcntl(o.fd, F_SETFL, fcntl(o.fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (S_ISBLK(st.st_mode)) {
    err += "estmod: " + std::string(o.what) + " " + quoted(name) +
           " is a block device; the program writes no device but a character device\n";
    return false;
  }
  o.dev = st.st_dev;
  o.ino = st.st_ino;
  o.regular = S_ISREG(st.st_mode);
  o.pipe = S_ISFIFO(st.st_mode);
  o.exclusive = o.regular || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || (o.fd >= 0 && isatty(o.fd));
  return true;
}

// A standard descriptor the program was started without is taken by
// /dev/null, so that no file opened here becomes "standard output". Which
// were closed.
void fill_closed_standard_descriptors(bool closed[3]) {
  for (int fd = 0; fd < 3; ++fd) {
    closed[fd] = false;
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    closed[fd] = true;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) ::close(null);
  }
}

// The deck as the file-name rule names it, with its identity, so that no
// output can be it.
struct OpenedDeck {
  std::string name;  // as given
  std::string path;  // its full path, for diagnostics
  struct stat st {};
};

// One connection of the files of a run, step by step; each step appends its
// diagnostic to err and returns false when it fails.
class Connecting {
 public:
  Connecting(const Options& options, Replacements& files, std::string& err, std::span<const InputFile> inputs,
             const std::function<void()>& before_long_read)
      : options_(options), files_(files), err_(err), inputs_(inputs), before_long_read_(before_long_read) {
    fill_closed_standard_descriptors(closed_);
  }

  bool open_deck();
  bool open_outputs(std::span<const OutputKind> kinds);
  bool write_starts(Connection& c);
  Opening& opening() { return opening_; }
  const OpenedDeck& deck() const { return deck_; }

 private:
  bool is_another_file(const Opened& o);
  bool make_replacement(Opened& o, const OutputKind& kind);

  const Options& options_;
  Replacements& files_;
  std::string& err_;
  std::span<const InputFile> inputs_;
  const std::function<void()>& before_long_read_;
  bool closed_[3];
  size_t next_ = 0;  // the next file argument
  Opening opening_;
  OpenedDeck deck_;
  std::vector<const OutputKind*> asked_;  // the kinds of opening_.files(), in order
};

// Opened for reading, never created: a deck that is not there is a mistyped name.
bool Connecting::open_deck() {
  std::optional<std::string> name = file_name(options_.files, next_, 5, err_);
  if (!name) return false;
  deck_.name = *name;
  // A standard descriptor the program was started without is no deck, though /dev/null now stands there.
  if (const int own = own_descriptor(deck_.name); own >= 0 && own < 3 && closed_[own]) {
    say_cannot(err_, "open the deck (unit 5)", deck_.name, EBADF);
    return false;
  }
  opening_.deck = ::open(deck_.name.c_str(), O_RDONLY | O_CLOEXEC);
  if (opening_.deck < 0) {
    say_cannot(err_, "open the deck (unit 5)", deck_.name, errno);
    return false;
  }
  // Without the deck's identity no output could be told from the deck.
  if (fstat(opening_.deck, &deck_.st) != 0 || S_ISDIR(deck_.st.st_mode)) {
    const int e = S_ISDIR(deck_.st.st_mode) ? EISDIR : errno;
    say_cannot(err_, e == EISDIR ? "open the deck (unit 5)" : "read the deck (unit 5)", deck_.name, e);
    return false;
  }
  char full[PATH_MAX];
  deck_.path = realpath(deck_.name.c_str(), full) != nullptr ? std::string(full) : deck_.name;
  return true;
}

// Every output of kinds asked for, the listing named by the file-name rule,
// opened and checked in turn.
bool Connecting::open_outputs(std::span<const OutputKind> kinds) {
  for (const OutputKind& kind : kinds) {
    std::string name;
    if (kind.name == nullptr) {
      std::optional<std::string> listing_name = file_name(options_.files, next_, 6, err_);
      if (!listing_name) return false;
      name = *listing_name;
    } else {
      name = options_.*kind.name;
      if (name.empty()) continue;
    }
    asked_.push_back(&kind);
    opening_.files().emplace_back();
    Opened& o = opening_.files().back();
    o.name = name;
    o.what = kind.what;
    if (!open_output(o, kind, files_, closed_, err_) || is_another_file(o)) return false;
    if (o.held >= 0 && !make_replacement(o, kind)) return false;
  }
  return true;
}

// Whether an output is a file the run reads or another output: the deck
// (its file, or its pipe or FIFO, which the run would read back), the
// survey, or an output opened before it (the same file, pipe or terminal).
bool Connecting::is_another_file(const Opened& o) {
  const bool known = o.dev != 0 || o.ino != 0;
  const std::string named = std::string("estmod: ") + o.what + " " + quoted(o.name);
  // Writing the first line would destroy the deck, whatever names lead to it.
  const bool is_deck = known && o.dev == deck_.st.st_dev && o.ino == deck_.st.st_ino;
  if (is_deck && o.regular) {
    err_ += named + " is the deck (unit 5) " + quoted(deck_.name) +
            " itself; nothing was written and the deck is left as it was\n";
    return true;
  }
  if (is_deck && o.pipe) {
    err_ += named + " is the pipe of the deck (unit 5) " + quoted(deck_.name) +
            "; the run would read what it writes; nothing was written\n";
    return true;
  }
  for (const InputFile& in : inputs_) {
    if (!o.regular || !known || in.dev != o.dev || in.ino != o.ino) continue;
    err_ += named + " is " + in.what + " " + quoted(in.name) + " itself; nothing was written\n";
    return true;
  }
  for (const Opened& other : opening_.files()) {
    if (&other == &o || !other.exclusive || !o.exclusive) continue;
    const bool same_path = !o.target.empty() && o.target == other.target;
    const bool same_file = known && other.dev == o.dev && other.ino == o.ino;
    if (!same_path && !same_file) continue;
    err_ += named + " is " + other.what + " " + quoted(other.name) + " itself; nothing was written\n";
    return true;
  }
  return false;
}

// An existing regular file by its name, held open, is replaced only by its
// own kind: once it has passed the kind test, its temporary is made beside it.
bool Connecting::make_replacement(Opened& o, const OutputKind& kind) {
  struct stat st {};
  if (fstat(o.held, &st) != 0) {
    say_cannot(err_, std::string("open or create ") + kind.what, o.name, errno);
    return false;
  }
  if (st.st_size > 0) {
    if (st.st_size > kLongKindTest && before_long_read_) before_long_read_();
    int e = 0;
    if (!of_kind(o, kind, e)) {
      if (e != 0)
        say_cannot(err_, std::string("read ") + kind.what + " to see what it holds", o.name, e);
      else
        err_ += "estmod: " + quoted(o.name) + " exists and is not " + kind.kind + "; nothing was written\n";
      return false;
    }
  }
  o.fd = files_.create(o.target, st, o.temporary);
  if (o.fd < 0) {
    say_cannot(err_, std::string("create a new file beside ") + kind.what, o.name, errno);
    return false;
  }
  return true;
}

// Once every check has passed: each output's start is written, and the
// outputs are the connection's.
bool Connecting::write_starts(Connection& c) {
  for (size_t i = 0; i < asked_.size(); ++i) {
    const OutputKind& kind = *asked_[i];
    const Opened& o = opening_.files()[i];
    if (!kind.start.empty() && !write_all(o.fd, std::string(kind.start))) {
      say_cannot(err_, std::string("write ") + o.what, o.name, errno);
      return false;
    }
    c.*kind.file = OutputFile{o.name, o.what, o.fd, o.replaces, o.temporary};
  }
  return true;
}

}  // namespace

std::optional<Connection> connect_files(const Options& options, std::span<const OutputKind> kinds, Replacements& files,
                                        std::string& err, std::span<const InputFile> inputs,
                                        const std::function<void()>& before_long_read) {
  if (options.files.size() > 2) {
    err += "estmod: " + std::to_string(options.files.size()) +
           " file names given; at most two, the deck and the listing; try 'estmod --help'\n";
    return std::nullopt;
  }
  Connecting connecting(options, files, err, inputs, before_long_read);
  if (!connecting.open_deck()) return std::nullopt;
  Connection c;
  if (!connecting.open_outputs(kinds) || !connecting.write_starts(c)) {
    files.abandon();  // no temporary is left
    return std::nullopt;
  }
  c.deck_fd = connecting.opening().deck;
  c.deck_path = connecting.deck().path;
  connecting.opening().keep();
  return c;
}

bool put_in_place(Replacements& files, std::span<std::pair<const OutputFile*, bool>> outputs, std::string& err) {
  std::vector<bool> keep;
  for (const auto& [file, whole] : outputs) {
    if (!file->replaces) continue;
    if (keep.size() <= file->temporary) keep.resize(file->temporary + 1);
    keep[file->temporary] = whole;
  }
  bool all = true;
  // A file whose data could not be synced is not whole: it is not put in place.
  const std::vector<int> unsynced = files.sync(keep);
  for (auto& [file, whole] : outputs) {
    if (!file->replaces || file->temporary >= unsynced.size() || unsynced[file->temporary] == 0) continue;
    whole = false;
    keep[file->temporary] = false;
    err += not_written(file->what, file->name, unsynced[file->temporary]);
    all = false;
  }
  const std::vector<Replacements::Placed> placed = files.commit(keep);
  for (auto& [file, whole] : outputs) {
    if (!file->replaces || file->temporary >= placed.size() || placed[file->temporary].error == 0) continue;
    const Replacements::Placed& p = placed[file->temporary];
    // Renamed, its directory not synced: in place, but not sure to stay after a power cut.
    whole = p.renamed;
    err += std::string("estmod: ") + file->what + " " + quoted(file->name) +
           (p.renamed ? " was put in place, but its directory could not be synced: " : " could not be put in place: ") +
           std::strerror(p.error) + "\n";
    all = false;
  }
  return all;
}

}  // namespace estmod
