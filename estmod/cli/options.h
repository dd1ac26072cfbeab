// The command line: options first, GNU style, then the file names taken by the
// file-name rule as before. Also the usage text and the version.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "estmod/change.h"

namespace estmod {

struct Options {
  bool help = false;               // -h, --help
  bool version = false;            // --version
  bool quiet = false;              // --quiet: no warnings, diagnostics of stops only
  std::string csv;                 // --csv FILE; empty when not asked for
  std::string svg;                 // --svg FILE
  std::string explain;             // --explain FILE ("-": standard output)
  std::string observed;            // --observed FILE: a survey to hold the runs against
  std::string allocate;            // --allocate FILE: the waste-load allocation report (needs --standard)
  std::string costs;               // --costs FILE: removal costs for the least-cost allocation (needs --allocate)
  std::optional<double> round;     // --round[=LB/DAY]: allowed loads rounded down to this (needs --allocate)
  std::optional<double> reserve;   // --reserve PCT: % of the loading capacity kept for growth (needs --allocate)
  std::optional<float> standard;   // --standard MG/L: the dissolved-oxygen standard
  float margin = 0.0f;             // --margin MG/L: added to the standard to give the target
  Changes changes;                 // --set CHANGE, each in the order given
  std::string set_file;            // --set-file FILE: more changes, a CSV file read before any other file
  std::string write_deck;          // --write-deck FILE: the deck with the changes punched in
  std::string uncertainty;         // --uncertainty FILE: the uncertain inputs, a CSV file
  std::string uncertainty_report;  // --uncertainty-report FILE: the report of the uncertainty analysis
  long samples = 1000;             // --samples N: Monte Carlo samples
  unsigned long long seed = 1;     // --seed S: the samples' random streams
  bool latin_hypercube = false;    // --sampling lhs (else random)
  unsigned threads = 0;            // --threads N: 0 for every core
  bool sampling_given = false;     // one of --samples, --seed, --sampling or --threads was given
  std::vector<std::string> files;  // the file-name arguments, in order
};

// Parses the arguments after the program name. Returns nothing, with a
// one-line diagnostic appended to err, for an unknown option or an option
// that lacks its file.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& err);

// Leading and trailing blanks (spaces, tabs, a carriage return) removed, from
// file names and option values alike.
std::string trim_blanks(const std::string& s);

std::string usage_text();
std::string version_text();
// Writes the usage text (--help) or the version to standard output: status
// 0, or 2 with a diagnostic on the error stream when it cannot be written.
int show_help_or_version(const Options& options);

}  // namespace estmod
