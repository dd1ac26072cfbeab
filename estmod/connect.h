// Connecting the files of a run: the deck and the listing to their units by
// the file-name rule (the next command-line argument, else a name asked for on
// the console), and the outputs the options ask for, every one checked before
// anything is written.
#pragma once

#include <sys/types.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/options.h"

namespace estmod {

// An output file once it has passed the checks: opened, cut when it is a
// regular file, and its kind's start written. fd is -1 when the output was not
// asked for.
struct OutputFile {
  std::string name;  // as given, for diagnostics
  int fd = -1;
};

struct Connection {
  int deck_fd = -1;       // opened for reading, nothing read yet
  std::string deck_path;  // its full path, for diagnostics
  OutputFile listing;     // always open
  OutputFile csv;
  OutputFile svg;
  OutputFile explain;     // the deck map; standard output for "-"
  OutputFile allocate;    // the allocation report
};

// One kind of output: where its name comes from, how diagnostics call it, and
// the test of how its own files begin, so that an existing non-empty file is
// only ever replaced by a file of the same kind.
struct OutputKind {
  std::string Options::*name;  // nullptr: the listing, named by the file-name rule
  OutputFile Connection::*file;
  const char* what;  // "the listing (unit 6)"
  const char* kind;  // "a listing": what an existing file must be to be replaced
  bool (*own_kind)(std::string_view head);  // head: the first bytes of the file
  // What every file of the kind begins with, written once the checks have
  // passed: a regular file is cut to it, not to nothing, since a file system
  // may write out at its close a whole file that was cut to nothing (ext4).
  std::string_view start = {};
};

// A file the run reads beside the deck (the survey), already read: no output
// may be it.
struct InputFile {
  const char* what;  // "the survey"
  std::string name;  // as given
  dev_t dev = 0;
  ino_t ino = 0;
};

// Opens the deck (never creating it), then every output of kinds: an output
// that cannot be opened or created, that is the deck, an input or another output, or
// that is an existing non-empty regular file of another kind refuses the run.
// Then returns nothing, after appending a diagnostic to err, with every file
// left as it was (a file created here is removed again). Otherwise the outputs
// are cut, each to the start of its kind, and the connection returned.
std::optional<Connection> connect_files(const Options& options, std::span<const OutputKind> kinds,
                                        std::string& err, std::span<const InputFile> inputs = {});

// Leading and trailing blanks (spaces, tabs, a carriage return) removed.
std::string trim_blanks(const std::string& s);

}  // namespace estmod
