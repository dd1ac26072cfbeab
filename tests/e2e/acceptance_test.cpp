// The acceptance and regression decks: every deck of a manifest run through
// the binary, its listing compared byte for byte, its exit status as the shell
// sees it, the fixed words of its diagnostic on the error stream, and every
// warning it gives, as pinned in warnings.tsv.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

const std::string kAcceptance = ESTMOD_TESTDATA "/acceptance/";
const std::string kRegression = ESTMOD_TESTDATA "/regression/";

struct Entry {
  std::string dir;
  std::string name;
  int status = 0;
  std::string words;                  // empty: the error stream carries no diagnostic
  std::vector<std::string> warnings;  // in the order given
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

// warnings.tsv: NAME, then one warning line the deck gives, in order; a deck
// that gives none is not there.
std::multimap<std::string, std::string> pinned_warnings(const std::string& dir) {
  std::multimap<std::string, std::string> pinned;
  std::ifstream in(dir + "warnings.tsv");
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) pinned.emplace(line.substr(0, tab), line.substr(tab + 1));
  }
  return pinned;
}

// manifest.tsv: NAME, exit status, fixed words of the diagnostic (may be missing).
std::vector<Entry> manifest(const std::string& dir) {
  const std::multimap<std::string, std::string> pinned = pinned_warnings(dir);
  std::vector<Entry> entries;
  std::ifstream in(dir + "manifest.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream fields(line);
    Entry e;
    e.dir = dir;
    std::string status;
    std::getline(fields, e.name, '\t');
    std::getline(fields, status, '\t');
    std::getline(fields, e.words);
    e.status = std::stoi(status);
    const auto [from, to] = pinned.equal_range(e.name);
    for (auto it = from; it != to; ++it) e.warnings.push_back(it->second);
    entries.push_back(e);
  }
  return entries;
}

// The first line where two listings differ, both shown, for the failure message.
std::string first_difference(const std::string& want, const std::string& got) {
  const std::vector<std::string> a = lines_of(want), b = lines_of(got);
  for (size_t i = 0; i < a.size() || i < b.size(); ++i) {
    const std::string x = i < a.size() ? a[i] : "<no line>";
    const std::string y = i < b.size() ? b[i] : "<no line>";
    if (x != y) return "line " + std::to_string(i + 1) + "\n  expected: [" + x + "]\n  actual:   [" + y + "]";
  }
  return "the line ends differ";
}

// The error stream split into its warnings and the other lines.
struct ErrorLines {
  std::vector<std::string> warnings, others;
};
ErrorLines split(const std::string& err) {
  ErrorLines e;
  std::istringstream lines(err);
  std::string line;
  while (std::getline(lines, line)) (line.rfind("estmod: warning: ", 0) == 0 ? e.warnings : e.others).push_back(line);
  return e;
}

bool starts_and_ends(const std::string& s, const std::string& start, const std::string& end) {
  return s.size() >= start.size() + end.size() && s.compare(0, start.size(), start) == 0 &&
         s.compare(s.size() - end.size(), end.size(), end) == 0;
}

class Deck : public ::testing::TestWithParam<Entry> {};

TEST_P(Deck, ListingStatusAndDiagnostic) {
  const Entry& e = GetParam();
  const std::string dir = temp_dir();
  const std::string listing = dir + "/" + e.name + ".lst";
  ProcessResult p = run_binary({e.dir + e.name + ".dat", listing});
  const std::string want = read_file(e.dir + e.name + ".lst");
  const std::string got = read_file(listing);
  ASSERT_FALSE(want.empty()) << "no expected listing for " << e.name;
  EXPECT_TRUE(got == want) << first_difference(want, got);
  EXPECT_EQ(p.status, e.status);
  EXPECT_EQ(p.out, "");
  const ErrorLines err = split(p.err);
  EXPECT_EQ(err.warnings, e.warnings);
  if (!e.words.empty()) {
    EXPECT_NE(p.err.find(e.words), std::string::npos) << "missing: " << e.words << "\n" << p.err;
  } else if (e.status == 3) {
    // A network that cannot be computed: one line that says where; the listing says why.
    ASSERT_EQ(err.others.size(), 1u) << p.err;
    EXPECT_TRUE(starts_and_ends(
        err.others[0], "estmod: the deck describes a network that cannot be computed: ", "; the listing says why"))
        << p.err;
  } else {
    EXPECT_TRUE(err.others.empty()) << p.err;
  }
}

// A deck left out of its manifest would never be run, a pinned warning of a
// deck that is not there never checked.
TEST(Manifest, NamesEveryDeckOfTheDirectory) {
  for (const std::string& dir : {kAcceptance, kRegression}) {
    std::set<std::string> listed;
    for (const Entry& e : manifest(dir)) listed.insert(e.name);
    for (const auto& [name, line] : pinned_warnings(dir)) EXPECT_TRUE(listed.count(name)) << name << ": " << line;
    std::set<std::string> decks;
    for (const auto& f : std::filesystem::directory_iterator(dir))
      if (f.path().extension() == ".dat") decks.insert(f.path().stem().string());
    EXPECT_FALSE(decks.empty()) << dir;
    EXPECT_EQ(listed, decks) << dir;
  }
}

std::string name_of(const ::testing::TestParamInfo<Entry>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Acceptance, Deck, ::testing::ValuesIn(manifest(kAcceptance)), name_of);
INSTANTIATE_TEST_SUITE_P(Regression, Deck, ::testing::ValuesIn(manifest(kRegression)), name_of);

}  // namespace
}  // namespace estmod::testing
