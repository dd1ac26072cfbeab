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

#include "estmod/cards/fdio.h"
#include "estmod/cards/diagnostic_text.h"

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
std::optional<std::string> file_name(const std::vector<std::string>& args, size_t& next, int unit,
                                     std::string& err) {
  if (next < args.size()) {
    std::string name = trim_blanks(args[next++]);
    if (!name.empty()) return name;
  }
  return ask(unit, err);
}

void cannot(std::string& err, const std::string& what, const std::string& name, int e) {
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
  bool replaces = false;     // a temporary for a regular file
  size_t temporary = 0;
  std::string target;        // the full path the temporary replaces
  bool exclusive = false;    // a file, pipe, FIFO, socket or terminal: one output only
  bool regular = false;      // the descriptor is a regular file (a temporary or the shell's)
  bool pipe = false;         // a pipe or FIFO: what is written to it is what its reader reads
  dev_t dev = 0;             // of the existing file, pipe or terminal
  ino_t ino = 0;
  int held = -1;             // an existing regular file, open until the checks end
  int unreadable = 0;        // errno when it could be opened for writing only
};

// The one diagnostic of a name that cannot be opened or made; false.
bool cannot_open(const Opened& o, int e, std::string& err) {
  cannot(err, std::string("open or create ") + o.what, o.name, e);
  return false;
}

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

// The temporary that replaces an existing regular file, which is replaced
// only by a file of its own kind. False, with the diagnostic in err.
bool replace_existing(Opened& o, const OutputKind& kind, Replacements& files, std::string& err) {
  struct stat st {};
  if (fstat(o.held, &st) != 0) return cannot_open(o, errno, err);
  if (st.st_size > 0) {
    int e = 0;
    if (!of_kind(o, kind, e)) {
      if (e != 0)
        cannot(err, std::string("read ") + kind.what + " to see what it holds", o.name, e);
      else
        err += "estmod: " + quoted(o.name) + " exists and is not " + kind.kind + "; nothing was written\n";
      return false;
    }
  }
  o.fd = files.create(o.target, st, o.temporary);
  if (o.fd < 0) {
    cannot(err, std::string("create a new file beside ") + kind.what, o.name, errno);
    return false;
  }
  return true;
}

// The file mode of a new file: what the process's mask leaves of 0666.
mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// A descriptor of the program's own ("/dev/stdout", "/dev/fd/N", "-" for the
// map), taken as it stands: it must be open, and open for writing. st is what
// it is. False, with the diagnostic in err.
bool open_own_descriptor(Opened& o, int own, const bool closed[3], struct stat& st, std::string& err) {
  const char* const standard[] = {"standard input", "standard output", "standard error"};
  const std::string where = own < 3 ? standard[own] : quoted(o.name);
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
  return true;
}

// A name where no file is yet: the temporary made where the name (or the
// link it is) leads, renamed to it when the run ends. False, with the
// diagnostic in err.
bool open_new_file(Opened& o, Replacements& files, std::string& err) {
  const std::string target = final_target(o.name);
  if (target.ends_with('/')) errno = EISDIR;  // a directory's name: no file can be made there
  o.target = target.empty() || target.ends_with('/') ? "" : full_path(target);
  if (o.target.empty()) return cannot_open(o, errno, err);
  o.fd = files.create(o.target, new_file_mode(), o.temporary);
  if (o.fd < 0) return cannot_open(o, errno, err);
  o.replaces = o.exclusive = o.regular = true;
  return true;
}

// A pipe, FIFO, socket or character device by its name, written through.
// Opened without waiting: a FIFO that nobody reads refuses the run at once.
// False, with the diagnostic in err.
bool open_device(Opened& o, const struct stat& st, std::string& err) {
  o.fd = ::open(o.name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (o.fd < 0) {
    if (errno != ENXIO || !S_ISFIFO(st.st_mode)) return cannot_open(o, errno, err);
    err += "estmod: cannot write " + std::string(o.what) + " " + quoted(o.name) +
           ": it is a FIFO that no program is reading\n";
    return false;
  }
  fcntl(o.fd, F_SETFL, fcntl(o.fd, F_GETFL) & ~O_NONBLOCK);
  return true;
}

// Opens one output as it is to be written, by what its name stands for;
// false, with the diagnostic in err. An output opened carries the identity of
// what it is, so that no two outputs, and no output and the deck, are one.
bool open_output(Opened& o, const OutputKind& kind, Replacements& files, const bool closed[3], std::string& err) {
  const int own = kind.name == &Options::explain && o.name == "-" ? STDOUT_FILENO : own_descriptor(o.name);
  struct stat st {};
  if (own >= 0) {
    if (!open_own_descriptor(o, own, closed, st, err)) return false;
  } else if (stat(o.name.c_str(), &st) != 0) {
    return errno == ENOENT ? open_new_file(o, files, err) : cannot_open(o, errno, err);
  } else if (S_ISDIR(st.st_mode)) {
    return cannot_open(o, EISDIR, err);
  } else if (S_ISREG(st.st_mode)) {
    if (!hold_existing(o, st)) return cannot_open(o, errno, err);
  } else if (!S_ISBLK(st.st_mode) && !open_device(o, st, err)) {
    return false;
  }
  if (S_ISBLK(st.st_mode)) {
    err += "estmod: " + std::string(o.what) + " " + quoted(o.name) +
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

}  // namespace

std::optional<Connection> connect_files(const Options& options, std::span<const OutputKind> kinds,
                                        Replacements& files, std::string& err, std::span<const InputFile> inputs) {
  const std::vector<std::string>& args = options.files;
  if (args.size() > 2) {
    err += "estmod: " + std::to_string(args.size()) +
           " file names given; at most two, the deck and the listing; try 'estmod --help'\n";
    return std::nullopt;
  }
  // A standard descriptor the program was started without is taken by
  // /dev/null, so that no file opened here becomes "standard output".
  bool closed[3] = {};
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    closed[fd] = true;
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) ::close(null);
  }
  size_t next = 0;
  Connection c;

  std::optional<std::string> deck_name = file_name(args, next, 5, err);
  if (!deck_name) return std::nullopt;
  // A standard descriptor the program was started without is no deck, though /dev/null now stands there.
  if (const int own = own_descriptor(*deck_name); own >= 0 && own < 3 && closed[own]) {
    cannot(err, "open the deck (unit 5)", *deck_name, EBADF);
    return std::nullopt;
  }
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

  auto refuse = [&files] {
    files.abandon();
    return std::nullopt;
  };
  std::vector<const OutputKind*> asked;
  for (const OutputKind& kind : kinds) {
    std::string name;
    if (kind.name == nullptr) {
      std::optional<std::string> listing_name = file_name(args, next, 6, err);
      if (!listing_name) return refuse();
      name = *listing_name;
    } else {
      name = options.*kind.name;
      if (name.empty()) continue;
    }
    asked.push_back(&kind);
    opening.files().emplace_back();
    Opened& o = opening.files().back();
    o.name = name;
    o.what = kind.what;
    if (!open_output(o, kind, files, closed, err)) return refuse();
    // Writing the first line would destroy the deck, whatever names lead to it;
    // on the deck's own pipe or FIFO the run would read back what it writes.
    const bool is_deck = (o.dev != 0 || o.ino != 0) && o.dev == deck_stat.st_dev && o.ino == deck_stat.st_ino;
    if (is_deck && o.regular) {
      err += std::string("estmod: ") + kind.what + " " + quoted(name) + " is the deck (unit 5) " +
             quoted(*deck_name) + " itself; nothing was written and the deck is left as it was\n";
      return refuse();
    }
    if (is_deck && o.pipe) {
      err += std::string("estmod: ") + kind.what + " " + quoted(name) + " is the pipe of the deck (unit 5) " +
             quoted(*deck_name) + "; the run would read what it writes; nothing was written\n";
      return refuse();
    }
    // Nor an input read before: the survey.
    for (const InputFile& in : inputs) {
      if (!o.regular || (o.dev == 0 && o.ino == 0) || in.dev != o.dev || in.ino != o.ino) continue;
      err += std::string("estmod: ") + kind.what + " " + quoted(name) + " is " + in.what + " " + quoted(in.name) +
             " itself; nothing was written\n";
      return refuse();
    }
    for (const Opened& other : opening.files()) {
      if (&other == &o || !other.exclusive || !o.exclusive) continue;
      const bool same_path = !o.target.empty() && o.target == other.target;
      const bool same_file = (o.dev != 0 || o.ino != 0) && other.dev == o.dev && other.ino == o.ino;
      if (!same_path && !same_file) continue;
      err += std::string("estmod: ") + kind.what + " " + quoted(name) + " is " + other.what + " " +
             quoted(other.name) + " itself; nothing was written\n";
      return refuse();
    }
    // An existing regular file by its name: replaced only by its own kind.
    if (o.held >= 0 && !replace_existing(o, kind, files, err)) return refuse();
  }

  // Every check has passed: each output's start is written.
  for (size_t i = 0; i < asked.size(); ++i) {
    const OutputKind& kind = *asked[i];
    const Opened& o = opening.files()[i];
    if (!kind.start.empty() && !write_all(o.fd, std::string(kind.start))) {
      cannot(err, std::string("write ") + o.what, o.name, errno);
      return refuse();
    }
    c.*kind.file = OutputFile{o.name, o.what, o.fd, o.replaces, o.temporary};
  }
  opening.keep();
  c.deck_fd = deck_fd;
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
