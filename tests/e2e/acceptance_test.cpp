// The acceptance decks: every deck of the manifest run through the binary,
// its listing compared byte for byte, its exit status as the shell sees it,
// and the fixed words of its diagnostic on the error stream.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

const std::string kDir = ESTMOD_TESTDATA "/acceptance/";

struct Entry {
  std::string name;
  int status = 0;
  std::string words;  // empty: the error stream carries no diagnostic
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

// manifest.tsv: NAME, exit status, fixed words of the diagnostic (may be missing).
std::vector<Entry> manifest() {
  std::vector<Entry> entries;
  std::ifstream in(kDir + "manifest.tsv");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::istringstream fields(line);
    Entry e;
    std::string status;
    std::getline(fields, e.name, '\t');
    std::getline(fields, status, '\t');
    std::getline(fields, e.words);
    e.status = std::stoi(status);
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

// Lines a clean run may still write: warnings, which never change the listing.
bool only_warnings(const std::string& err) {
  std::istringstream lines(err);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("estmod: warning:", 0) != 0) return false;
  return true;
}

class Acceptance : public ::testing::TestWithParam<Entry> {};

TEST_P(Acceptance, ListingStatusAndDiagnostic) {
  const Entry& e = GetParam();
  const std::string dir = temp_dir();
  const std::string listing = dir + "/" + e.name + ".lst";
  ProcessResult p = run_binary({kDir + e.name + ".dat", listing});
  const std::string want = read_file(kDir + e.name + ".lst");
  const std::string got = read_file(listing);
  ASSERT_FALSE(want.empty()) << "no expected listing for " << e.name;
  EXPECT_TRUE(got == want) << first_difference(want, got);
  EXPECT_EQ(p.status, e.status);
  EXPECT_EQ(p.out, "");
  if (e.words.empty())
    EXPECT_TRUE(only_warnings(p.err)) << p.err;
  else
    EXPECT_NE(p.err.find(e.words), std::string::npos) << "missing: " << e.words << "\n" << p.err;
}

// A deck left out of the manifest would never be run.
TEST(AcceptanceManifest, NamesEveryDeckOfTheDirectory) {
  std::set<std::string> listed;
  for (const Entry& e : manifest()) listed.insert(e.name);
  std::set<std::string> decks;
  for (const auto& f : std::filesystem::directory_iterator(kDir))
    if (f.path().extension() == ".dat") decks.insert(f.path().stem().string());
  EXPECT_FALSE(decks.empty());
  EXPECT_EQ(listed, decks);
}

INSTANTIATE_TEST_SUITE_P(Decks, Acceptance, ::testing::ValuesIn(manifest()),
                         [](const ::testing::TestParamInfo<Entry>& info) { return info.param.name; });

}  // namespace
}  // namespace estmod::testing
