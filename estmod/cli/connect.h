// Connecting the files of a run: the deck and the listing to their units by
// the file-name rule (the next command-line argument, else a name asked for on
// the console), and the outputs the options ask for, every one checked before
// anything is written.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/cards/lines.h"
#include "estmod/cli/options.h"
#include "estmod/cli/replace.h"

namespace estmod {

// An output file once it has passed the checks, its kind's start written.
// A regular file is written to a temporary beside it, put in place when the
// run ends; a pipe, terminal, FIFO or character device, and a descriptor
// handed to the program ("/dev/stdout", "/dev/fd/N", "-" for the map), is
// written through as it stands, never cut or reopened. fd is -1 when the
// output was not asked for.
struct OutputFile {
  std::string name;       // as given, for diagnostics
  const char* what = "";  // "the CSV file"
  int fd = -1;
  bool replaces = false;  // a temporary, renamed over the file when the run ends
  size_t temporary = 0;   // its id among the replacements
};

struct Connection {
  int deck_fd = -1;       // opened for reading, nothing read yet
  std::string deck_path;  // its full path, for diagnostics
  OutputFile listing;     // always open
  OutputFile csv;
  OutputFile svg;
  OutputFile explain;       // the deck map; standard output for "-"
  OutputFile allocate;      // the allocation report
  OutputFile written_deck;  // the deck with the changes punched in
  OutputFile uncertainty;   // the uncertainty report
};

// One kind of output: where its name comes from, how diagnostics call it, and
// the test of how its own files begin, so that an existing non-empty file is
// only ever replaced by a file of the same kind.
struct OutputKind {
  std::string Options::*name;  // nullptr: the listing, named by the file-name rule
  OutputFile Connection::*file;
  const char* what;               // "the listing (unit 6)"
  const char* kind;               // "a listing": what an existing file must be to be replaced
  bool (*own_kind)(Lines& file);  // the whole file, line by line
  // What every file of the kind begins with, written once the checks have passed.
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
// that cannot be opened or created, that is the deck, an input or another output (the
// same file, pipe or terminal), that is a block device, a FIFO nobody reads,
// or an existing non-empty regular file of another kind refuses the run. Then
// returns nothing, after appending a diagnostic to err, with every file left
// as it was and no temporary left. Otherwise each output's start is written
// and the connection returned; the temporaries are among files.
// before_long_read is called before the kind test reads a long existing
// file, so that a signal need not wait for the read to end.
std::optional<Connection> connect_files(const Options& options, std::span<const OutputKind> kinds, Replacements& files,
                                        std::string& err, std::span<const InputFile> inputs = {},
                                        const std::function<void()>& before_long_read = {});

// When the run has ended: the temporary of each output written whole is
// synced and renamed over its file, then its directory synced; the others
// are removed, their files left as they were. Each pair is an output and
// whether it was written whole. A sync of its data or a rename that fails is
// that output's failure, its file left as it was, and its pair set to false;
// a directory that could not be synced is reported for the output renamed
// there. Each with a diagnostic appended to err; returns false when any.
bool put_in_place(Replacements& files, std::span<std::pair<const OutputFile*, bool>> outputs, std::string& err);

}  // namespace estmod
