// The command line: the options, GNU style, recognised anywhere before "--";
// every other argument is a file name for the file-name rule, blank or not.
#include "estmod/cli/options.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "estmod/cards/diagnostic_text.h"
#include "estmod/cards/fdio.h"
#include "estmod/cards/stop.h"
#include "estmod/version.h"

namespace estmod {
namespace {

// The options that take a file, and where each one's file goes.
struct FileOption {
  // The whole name must match, so a shortened form such as --unc is not recognised and ends in
  // take_flag() as an unknown option.
  std::string_view name;
  // A pointer to a member, not to a string: the table holds no Options, and take_file() applies it
  // to the one being filled.
  std::string Options::*file;
};

// A new option that takes a file needs a string member in Options and a row here; parse_options()
// then finds it without a branch of its own. Any rule about what it goes with belongs in
// combination_fault().
constexpr FileOption kFileOptions[] = {
    {"--csv", &Options::csv},
    {"--svg", &Options::svg},
    {"--explain", &Options::explain},
    {"--allocate", &Options::allocate},
    {"--observed", &Options::observed},
    {"--write-deck", &Options::write_deck},
    {"--costs", &Options::costs},
    {"--uncertainty", &Options::uncertainty},
    {"--uncertainty-report", &Options::uncertainty_report},
};

// A concentration in mg/L: a finite number of 0 or more, the whole argument
// but the blanks around it.
std::optional<float> level_value(const std::string& value) {
  const std::string text = trim_blanks(value);
  // The empty text must be refused here: strtof() would convert nothing and leave end at the
  // start, which is also the end of an empty text, so a blank value would pass as 0.
  if (text.empty() || text.find_first_of(" \t\r") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  const float v = std::strtof(text.c_str(), &end);
  // The end test refuses a number with something after it, such as "5mg". An overflow such as 1e40
  // comes back as infinity and is refused with "inf" and "nan".
  if (end != text.c_str() + text.size() || !std::isfinite(v) || !(v >= 0.0f)) return std::nullopt;
  return v;
}

// The pointer returned is into the constant table, so it stays valid; null means only that the
// name takes no file, and parse_options() then tries its other branches.
const FileOption* file_option(std::string_view name) {
  for (const FileOption& o : kFileOptions)
    if (o.name == name) return &o;
  return nullptr;
}

// Returning nullopt lets parse_options() write the diagnostic and leave in a single return
// statement. The line is appended, so what err already held is kept.
std::nullopt_t fail(std::string& err, const std::string& line) {
  err += "estmod: " + line + "; try 'estmod --help'\n";
  return std::nullopt;
}

}  // namespace

namespace {

// The value of an option: after '=', else the next argument; false when
// there is neither.
bool take_value(const std::vector<std::string>& args, size_t& i, std::optional<std::string>& value) {
  // A value after '=' counts even when it is empty: "--csv=" does not reach for the next argument,
  // and the caller decides whether a blank will do.
  if (value) return true;
  if (i + 1 >= args.size()) return false;
  // Moving the caller's i keeps the loop in parse_options() from reading the value again as an
  // argument. The next argument is taken whatever it looks like: "--csv --quiet" names a file
  // "--quiet", and a "--" here does not end the options.
  value = args[++i];
  return true;
}

// Each option's value taken into o; what is wrong with it, or "" when nothing.
std::string take_file(Options& o, const FileOption& f, std::string_view name, const std::vector<std::string>& args,
                      size_t& i, std::optional<std::string> value) {
  // A missing value is made a blank one, so that both get the same refusal below.
  if (!take_value(args, i, value)) value = "";
  // Assigned, not gathered: when the option is repeated, the last file name stands.
  o.*(f.file) = trim_blanks(*value);
  if ((o.*(f.file)).empty()) return "option '" + std::string(name) + "' needs a file name";
  return "";
}

std::string take_change(Options& o, std::string_view name, const std::vector<std::string>& args, size_t& i,
                        std::optional<std::string> value) {
  if (!take_value(args, i, value))
    return "option '" + std::string(name) + "' needs " +
           (name == "--set" ? "a change, such as 'KA(*)=*0.8'" : "a file name");
  // Only the file's name is kept here; its rows are read later by read_set_file(), so a bad row is
  // not reported by the parser.
  if (name == "--set-file") {
    o.set_file = trim_blanks(*value);
    if (o.set_file.empty()) return "option '--set-file' needs a file name";
    return "";
  }
  std::string why;
  // The value goes to parse_change() untrimmed; it is trimmed only for the message. An empty
  // result means a refusal, with the reason in why.
  std::optional<Change> c = parse_change(*value, why);
  if (!c) return "option '--set': the change '" + trim_blanks(*value) + "': " + why;
  // Appended, unlike a file name, so every --set counts and the changes keep the order of the
  // command line.
  o.changes.push_back(std::move(*c));
  return "";
}

// Serves --standard and --margin. margin_given is needed because the margin is a plain float that
// starts at 0: "--margin 0" would otherwise look like no margin at all, while the standard, being
// optional, shows by itself whether it was given.
std::string take_level(Options& o, std::string_view name, const std::vector<std::string>& args, size_t& i,
                       std::optional<std::string> value, bool& margin_given) {
  if (!take_value(args, i, value)) return "option '" + std::string(name) + "' needs a value in mg/L";
  const std::optional<float> v = level_value(*value);
  if (!v)
    return "option '" + std::string(name) + "' needs a finite number of 0 or more (mg/L), not " + quoted_text(*value);
  if (name == "--standard") {
    o.standard = v;
  } else {
    o.margin = *v;
    margin_given = true;
  }
  return "";
}

// Its value only after '=': "--round" alone is whole pounds per day.
std::string take_round(Options& o, const std::optional<std::string>& value) {
  // Set before the value is looked at, so that a bare "--round" leaves 1. A refused value leaves
  // it too, but parse_options() then returns no options.
  o.round = 1.0;
  // The next argument is never taken: "--round 5" rounds to 1 and leaves "5" as a file name, where
  // "--round=5" rounds to 5.
  if (!value) return "";
  const std::string text = trim_blanks(*value);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // "--round=" is refused as empty instead of falling back to 1. The comparison is written as !(v
  // > 0.0) so that it is also true for a NaN; 1e9 itself is still accepted.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v) || !(v > 0.0) || v > 1e9)
    return "option '--round' needs a number of lb/day above 0, not " + quoted_text(*value);
  o.round = v;
  return "";
}

// A percentage of the loading capacity: a finite number from 0 up to, not including, 100.
std::string take_reserve(Options& o, const std::vector<std::string>& args, size_t& i,
                         std::optional<std::string> value) {
  if (!take_value(args, i, value)) return "option '--reserve' needs a percentage of the loading capacity";
  const std::string text = trim_blanks(*value);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  // 0 and 99.9 pass, 100 and -1 do not. As in level_value(), the empty test is needed because
  // strtod() alone would read a blank as 0.
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(v) || !(v >= 0.0) || !(v < 100.0))
    return "option '--reserve' needs a percentage from 0 up to 100 (not 100 itself), not " + quoted_text(*value);
  o.reserve = v;
  return "";
}

// --samples, --seed, --threads: a whole number in its range; --sampling: random or lhs.
std::string take_sampling(Options& o, std::string_view name, const std::vector<std::string>& args, size_t& i,
                          std::optional<std::string> value) {
  if (!take_value(args, i, value)) return "option '" + std::string(name) + "' needs a value";
  // Noted for all four options, since the values cannot show it: "--seed 1" equals the default,
  // yet combination_fault() must still refuse it without --uncertainty.
  o.sampling_given = true;
  const std::string text = trim_blanks(*value);
  if (name == "--sampling") {
    if (text != "random" && text != "lhs") return "option '--sampling' takes random or lhs, not " + quoted_text(*value);
    o.latin_hypercube = text == "lhs";
    return "";
  }
  unsigned long long v = 0;
  // from_chars() skips no blanks and takes no sign for an unsigned number, so "-5" and "+5" are
  // refused instead of wrapping round. "1e6" stops at the e and fails the end test; a number too
  // large sets ec.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // A seed may be any value of its type; the last figure is the limit for --samples.
  const unsigned long long most = name == "--seed" ? ~0ULL : name == "--threads" ? 1024 : 100000000;
  // A seed of 0 is allowed, but "--threads 0" is not: the 0 that stands for every core is had only
  // by leaving the option out.
  const unsigned long long least = name == "--seed" ? 0 : 1;
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < least || v > most)
    return "option '" + std::string(name) + "' needs a whole number from " + std::to_string(least) + " to " +
           std::to_string(most) + ", not " + quoted_text(*value);
  // The range check above makes the casts lossless: 100000000 fits even a long of 32 bits.
  if (name == "--samples") o.samples = static_cast<long>(v);
  if (name == "--seed") o.seed = v;
  if (name == "--threads") o.threads = static_cast<unsigned>(v);
  return "";
}

// The last branch of parse_options(), so it gets the names nothing else took as well as the real
// flags.
std::string take_flag(Options& o, std::string_view name, const std::optional<std::string>& value) {
  bool* flag = nullptr;
  if (name == "-h" || name == "--help")
    flag = &o.help;
  else if (name == "--version")
    flag = &o.version;
  else if (name == "--quiet")
    flag = &o.quiet;
  // Tested before the value, so that "--bogus=1" is called unknown and not an option that takes no
  // value.
  if (flag == nullptr) return "unknown option " + quoted_text(name);
  if (value) return "option '" + std::string(name) + "' takes no value";
  *flag = true;
  return "";
}

// Options that need another, or that do not go together; "" when none.
std::string combination_fault(const Options& o, bool margin_given) {
  // Presence is what counts, not the figure: "--standard 0" satisfies this. The tests run in order
  // and only the first fault is told.
  if (!o.allocate.empty() && !o.standard) return "option '--allocate' needs '--standard'";
  // An allocation runs the deck as punched again and again.
  if (!o.allocate.empty() && (!o.changes.empty() || !o.set_file.empty()))
    return "option '--allocate' does not go with '--set' or '--set-file'";
  if (!o.costs.empty() && o.allocate.empty()) return "option '--costs' needs '--allocate'";
  // This too asks whether the option was given, as does the next test: "--reserve 0" changes no
  // load but still needs --allocate.
  if (o.round && o.allocate.empty()) return "option '--round' needs '--allocate'";
  if (o.reserve && o.allocate.empty()) return "option '--reserve' needs '--allocate'";
  if (o.uncertainty.empty() && (!o.uncertainty_report.empty() || o.sampling_given))
    return "options '--uncertainty-report', '--samples', '--seed', '--sampling' and '--threads' need '--uncertainty'";
  // The analysis moves the inputs of the deck as punched.
  if (!o.uncertainty.empty() && (!o.allocate.empty() || !o.changes.empty() || !o.set_file.empty()))
    return "option '--uncertainty' does not go with '--allocate', '--set' or '--set-file'";
  // A margin is only ever added to a standard.
  if (margin_given && !o.standard) return "option '--margin' needs '--standard'";
  return "";
}

}  // namespace

// One pass over the arguments, each option handed to the function for its kind, then the rules
// between options. The first fault ends it and nothing of the partly filled Options is returned.
// --help does not cut the pass short: "--help --bogus" is still refused.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& err) {
  Options o;
  bool margin_given = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--") {
      // Copied untouched, even those that start with "-". When "--" is the last argument the range
      // is empty.
      o.files.insert(o.files.end(), args.begin() + static_cast<long>(i) + 1, args.end());
      break;
    }
    // A lone "-" and anything that does not start with "-" is a file name.
    if (a.size() < 2 || a[0] != '-') {
      // The size test comes first so that a[0] is not read from an empty argument; that one is
      // kept as a blank file name, holding its place among the files.
      o.files.push_back(a);
      continue;
    }
    std::string_view name = a;
    std::optional<std::string> value;
    // Split at the first '=' only, so "--set=KA(*)=*0.8" gives the name --set and the value
    // "KA(*)=*0.8". A short option is not split: "-h=1" stays whole and is unknown.
    if (size_t eq = name.find('='); a.starts_with("--") && eq != std::string_view::npos) {
      value = a.substr(eq + 1);
      name = name.substr(0, eq);
    }
    std::string why;
    if (const FileOption* f = file_option(name))
      why = take_file(o, *f, name, args, i, value);
    else if (name == "--set" || name == "--set-file")
      why = take_change(o, name, args, i, value);
    else if (name == "--standard" || name == "--margin")
      why = take_level(o, name, args, i, value, margin_given);
    else if (name == "--samples" || name == "--seed" || name == "--sampling" || name == "--threads")
      why = take_sampling(o, name, args, i, value);
    else if (name == "--round")
      why = take_round(o, value);
    else if (name == "--reserve")
      why = take_reserve(o, args, i, value);
    else
      why = take_flag(o, name, value);
    if (!why.empty()) return fail(err, why);
  }
  // Checked after the loop because the options may come in any order: "--allocate F --standard 5"
  // is as good as the reverse.
  if (const std::string why = combination_fault(o, margin_given); !why.empty()) return fail(err, why);
  return o;
}

// The text kept is s[a] up to, not including, s[b]. For "  " the first loop takes a to 2, equal to
// b, the second does not run, and the result is empty.
std::string trim_blanks(const std::string& s) {
  size_t a = 0, b = s.size();
  // A newline is not among them and stays in the text.
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (a < b && blank(s[a])) ++a;
  while (b > a && blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// The defaults told here (1000 samples, seed 1, margin 0, rounding to 1) are plain text; a change
// to one in Options or take_round() must be made here as well.
std::string usage_text() {
  return "Usage: estmod [OPTION]... [DECK [LISTING]]\n"
         "Runs the deck of cards DECK (unit 5) and writes its listing to LISTING (unit 6).\n"
         "A file not named, or named by a blank argument, is asked for on the terminal.\n"
         "\n"
         "Options:\n"
         "  -h, --help          show this text and exit\n"
         "      --version       show the version and exit\n"
         "      --csv FILE      write every result, one value a row, to FILE as CSV\n"
         "      --svg FILE      draw every run and dissolved-oxygen table in FILE as SVG\n"
         "      --explain FILE  write what every card and column of the deck means to FILE\n"
         "                      ('-' for standard output)\n"
         "      --standard MG/L dissolved-oxygen standard: the terminal summary counts the\n"
         "                      sections below it and the picture draws it\n"
         "      --margin MG/L   margin of safety added to the standard (default 0; needs\n"
         "                      --standard): the summary also counts the sections below\n"
         "                      the target, standard + margin\n"
         "      --allocate FILE write the waste-load allocation of the BOD runs' loads\n"
         "                      against standard + margin to FILE (needs --standard)\n"
         "      --costs FILE    add the least-cost allocation to the report, the costs of\n"
         "                      removal per load card read from FILE, a CSV file with the\n"
         "                      columns card and cost (needs --allocate)\n"
         "      --round[=LB/DAY] round the allowed loads down to LB/DAY (default 1), their\n"
         "                      rows in the CSV file too (needs --allocate)\n"
         "      --reserve PCT   keep PCT % of the loading capacity back for growth before\n"
         "                      the rest is shared out as allowed loads; the CSV file gets\n"
         "                      the total maximum daily load (needs --allocate)\n"
         "      --observed FILE hold the results against the survey in FILE, a CSV file\n"
         "                      with the columns section, quantity and value\n"
         "      --set CHANGE    run the deck with a field changed where it is read, as\n"
         "                      if punched so (repeatable): FIELD[(SECTIONS[,SLOT])]\n"
         "                      [@RUN]=VALUE, or =*FACTOR; SECTIONS N, N-M or *; RUN N\n"
         "                      or *, or 'card N' for the field on card N; e.g.\n"
         "                      'KA(*)=*0.8', 'T(3-8)=27.5', 'WLOAD@card 54=7179'\n"
         "      --set-file FILE more changes from a CSV file with the columns field,\n"
         "                      sections, run and value or factor (slot optional)\n"
         "      --write-deck FILE\n"
         "                      write the deck with every change punched in its\n"
         "                      field's columns, every other byte as it was\n"
         "      --uncertainty FILE\n"
         "                      analyse the uncertain inputs of FILE, a CSV file with the\n"
         "                      columns field, sections, slot, run (as --set-file),\n"
         "                      distribution (normal, lognormal, uniform, triangular) and\n"
         "                      cv (%), sd, or low and high: sensitivity coefficients,\n"
         "                      first-order error analysis and Monte Carlo, in the CSV\n"
         "                      file, the picture and the summary\n"
         "      --uncertainty-report FILE\n"
         "                      write the three analyses as tables to FILE\n"
         "      --samples N     Monte Carlo samples (default 1000)\n"
         "      --seed S        the samples' random streams (default 1): the same seed\n"
         "                      gives the same figures on every machine\n"
         "      --sampling random|lhs\n"
         "                      random sampling (default) or Latin hypercube\n"
         "      --threads N     runs at once (default: every core)\n"
         "      --quiet         no warnings; diagnostics of stops only\n"
         "      --              ends the options; every later argument is a file name\n"
         "\n"
         "Exit status:\n"
         "  0  normal end; warnings, if any, leave it 0\n"
         "  2  a wrong command line; a file refused, or not opened, created or written;\n"
         "     a survey or a cost file that cannot be used; a change the deck cannot take;\n"
         "     an uncertainty file the deck cannot take\n"
         "  3  the deck describes a network that cannot be computed; the listing says why\n"
         " 24  the deck ended while a card was still needed\n"
         " 64  a field that is not a number\n"
         "152  an index beyond a table (diagnostic 408)\n"
         " 70  a fault of the program itself\n"
         "128+N ended by signal N (129 SIGHUP, 130 SIGINT, 143 SIGTERM, 152 SIGXCPU);\n"
         "     no output file replaced\n";
}

// Joined by the compiler, so ESTMOD_VERSION_STRING must be a string literal.
std::string version_text() { return "estmod " ESTMOD_VERSION_STRING "\n"; }

// Help wins when both were asked for. With neither set the version is printed, so the caller must
// test the two flags first.
int show_help_or_version(const Options& options) {
  const std::string text = options.help ? usage_text() : version_text();
  // The result is 0 or an errno, which is why it can be given to strerror() below.
  const int e = write_all(STDOUT_FILENO, text.data(), text.size());
  if (e == 0) return kExitNormal;
  const std::string said = std::string("estmod: the ") + (options.help ? "usage text" : "version") +
                           " could not be written to standard output: " + std::strerror(e) + "\n";
  // The result is not looked at: with the error stream gone too, only the exit status can still
  // tell of the failure.
  write_all(STDERR_FILENO, said.data(), said.size());
  return kExitFiles;
}

}  // namespace estmod
