// The model state at its full extent: a chain of 100 sections runs chlorides,
// BOD and deficit without reaching past any table, and every section takes
// part in the results.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

constexpr int kSections = 100;

std::string right(const std::string& text, size_t w) { return std::string(w - text.size(), ' ') + text; }
std::string num(int v, size_t w) { return right(std::to_string(v), w); }

std::string repeat(const std::string& field, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += field;
  return s;
}

// Sections 1 to 100 in a chain, the river entering section 1 and leaving
// section 100; boundary chlorides 100 upstream and 1000 downstream.
std::string chain_deck() {
  std::vector<std::string> c;
  c.push_back("FULL EXTENT: ONE HUNDRED SECTIONS       " + num(kSections, 3) + "  0  3   " + repeat("     1.", 4));
  auto slot = [](const char* area, const char* q, int neighbour) {
    return right(area, 6) + right("1.", 6) + right(q, 6) + num(neighbour, 3);
  };
  for (int i = 1; i <= kSections; ++i) {
    std::string card = slot("1000.", "100.", i < kSections ? i + 1 : i);
    if (i == 1) card += slot("1000.", "-100.", 1);
    c.push_back(card);
    c.push_back("");
  }
  for (int i = 1; i <= kSections; ++i)
    c.push_back(num(i > 1 ? i - 1 : i, 3) + right("5000.", 10) + num(i < kSections ? i + 1 : i, 3) +
                right("5000.", 10));
  for (int i = 0; i < kSections; i += 8) c.push_back(repeat(right("10.", 10), std::min(8, kSections - i)));
  for (int i = 0; i < kSections; i += 4) c.push_back(repeat(right("20.", 10) + right("10.", 10), 4));
  c.push_back(" 0");
  const std::string end_of_loads = right("0", 13);
  // Chlorides: both boundaries, a conservative substance, one load.
  for (const std::string& card :
       {std::string("-1 0"), std::string(" 2"), right("100.", 8) + num(1, 4) + right("1000.", 8) + num(kSections, 4),
        std::string("   1.   0."), right("8340.", 10) + num(50, 3), end_of_loads})
    c.push_back(card);
  // BOD: no boundaries, one uniform rate, loads on sections 10 and 100.
  for (const std::string& card :
       {std::string(" 0 0"), std::string(" 0"), std::string("1.047  0.2"), right("5000.", 10) + num(10, 3),
        right("3000.", 10) + num(kSections, 3), end_of_loads})
    c.push_back(card);
  // Deficit: uniform rates, an oxygen term and a benthal demand for every section.
  for (const std::string& card :
       {std::string(" 1 0"), std::string(" 0"), std::string("1.024  0.5"), std::string("1.047  1.0  0.3")})
    c.push_back(card);
  for (int i = 0; i < kSections; i += 16) c.push_back(repeat("  0.1", std::min(16, kSections - i)));
  c.push_back("1.065" + repeat("  0.5", 15));
  for (int i = 15; i < kSections; i += 16) c.push_back(repeat("  0.5", std::min(16, kSections - i)));
  c.push_back(right("100.", 10) + num(kSections, 3));
  c.push_back(end_of_loads);
  c.push_back("   1");
  const std::string deck = testing::cards(c);
  return deck;
}

TEST(FullExtent, HundredSectionsRunWithoutAStopAndAllTakePart) {
  const std::string dir = temp_dir();
  write_file(dir + "/chain.dat", chain_deck());
  ProcessResult p = run_binary({dir + "/chain.dat", dir + "/chain.lst"});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.err, "");
  const std::vector<std::string> lines = lines_of(read_file(dir + "/chain.lst"));
  // The dissolved-oxygen table: one row per section, in order, every value a number.
  size_t at = 0;
  while (at < lines.size() && lines[at].find("SECTION   CHLORIDES    TEMPERATURE") == std::string::npos) ++at;
  ASSERT_LT(at, lines.size()) << "no dissolved-oxygen table";
  int expected = 1;
  float last_chlorides = 0.0f;
  for (++at; at < lines.size(); ++at) {
    std::istringstream row(lines[at]);
    int section;
    float cl, t, deficit, saturation, dissolved;
    if (!(row >> section >> cl >> t >> deficit >> saturation >> dissolved)) continue;  // empty lines, page heads
    EXPECT_EQ(section, expected) << lines[at];
    EXPECT_EQ(t, 20.0f) << lines[at];
    expected = section + 1;
    last_chlorides = cl;
  }
  EXPECT_EQ(expected, kSections + 1);
  // The downstream boundary raises the chlorides of the last section above the upstream level.
  EXPECT_GT(last_chlorides, 100.0f);
  EXPECT_LT(last_chlorides, 1000.0f);
}

}  // namespace
}  // namespace estmod::testing
