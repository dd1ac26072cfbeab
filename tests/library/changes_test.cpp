// Changes and inputs through the library: the inputs list against the
// bundled deck map, a changed run against the deck edited by hand from the
// inputs list's card text and columns, refusals, the lowest dissolved
// oxygen, and changed runs in eight threads at once.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "estmod/estmod.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

// The deck is read from disk on the first call and kept for the whole process, so later calls,
// including those made from several threads, share one constant string.
const std::string& tidal() {
  static const std::string text = read_file(ESTMOD_SOURCE_DIR "/examples/tidal.dat");
  return text;
}

// A text that does not parse records a failure but is left out of the result, so a caller may go
// on with fewer changes than it asked for.
Changes parsed(std::initializer_list<const char*> texts) {
  Changes out;
  for (const char* t : texts) {
    std::string why;
    std::optional<Change> c = parse_change(t, why);
    EXPECT_TRUE(c) << t << ": " << why;
    if (c) out.push_back(*c);
  }
  return out;
}

// The deck's text with each changed input's text punched in its columns.
std::string edited(std::string deck, const std::vector<InputField>& inputs) {
  std::vector<std::string> lines;
  std::istringstream in(deck);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  for (const InputField& f : inputs) {
    if (!f.changed) continue;
    // Cards and columns count from 1, hence the subtraction here and below; a card number beyond
    // the deck makes at() throw.
    std::string& l = lines.at(static_cast<size_t>(f.card - 1));
    // A card may end before the field does. Padding with blanks to the last column keeps the start
    // of the replacement inside the string.
    if (l.size() < static_cast<size_t>(f.last)) l.resize(static_cast<size_t>(f.last), ' ');
    // Exactly as many characters are overwritten as the text holds, so later columns do not shift:
    // first 6 with a five-character text replaces columns 6 to 10.
    l.replace(static_cast<size_t>(f.first - 1), f.text.size(), f.text);
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

TEST(Inputs, TidalMatchesItsDeckMapFieldForField) {
  RunOptions o;
  o.inputs = true;
  const Result r = run(tidal(), "tidal.dat", o);
  ASSERT_EQ(r.status, Status::Normal);
  // Every line of the map for a field that is read and used, in order.
  const std::regex line(R"(^    columns (\d+)-(\d+) +'([^']*)'  (\S+)(?: \([^)]*\))?  ([^:]+): (.*)$)");
  std::istringstream map(read_file(ESTMOD_SOURCE_DIR "/examples/tidal.map"));
  // The map and the inputs list are walked together: i moves only on a map line that counts, and
  // card holds the number from the latest card heading.
  size_t i = 0, card = 0;
  for (std::string l; std::getline(map, l);) {
    if (l.starts_with("card ")) card = std::stoul(l.substr(5));
    std::smatch m;
    // Group 4 is the value and group 6 the meaning; text fields and fields marked as not used have
    // no entry in the inputs list.
    if (!std::regex_match(l, m, line) || m[4] == "text" || m[6].str().find("not used") != std::string::npos) continue;
    ASSERT_LT(i, r.inputs.size()) << l;
    const InputField& f = r.inputs[i++];
    EXPECT_EQ(f.card, static_cast<int>(card)) << l;
    EXPECT_EQ(f.first, std::stoi(m[1])) << l;
    EXPECT_EQ(f.last, std::stoi(m[2])) << l;
    EXPECT_EQ(f.text, m[3].str()) << l;
    // The comparison is made in single precision because stof rounds the map's decimal text to a
    // float.
    EXPECT_EQ(static_cast<float>(f.value), std::stof(m[4])) << l;
    EXPECT_EQ(f.name, m[5].str()) << l;
    EXPECT_EQ(m[6].str().rfind(f.meaning, 0), 0u) << l;
    // A field may lie wholly beyond the end of a short card, where substr could throw; such a
    // field has no card text to compare.
    if (static_cast<size_t>(f.first) <= f.card_text.size()) {
      EXPECT_EQ(f.card_text.substr(static_cast<size_t>(f.first - 1), f.text.size()), f.text) << l;
    }
  }
  // The loop catches a list that is too short; this catches entries left over after the map ends.
  EXPECT_EQ(i, r.inputs.size());
  EXPECT_GT(i, 50u);
}

TEST(Changes, GiveTheRunOfTheDeckEditedByHand) {
  for (const Changes& changes : {parsed({"KA(*)@*=*0.8"}), parsed({"T(3-5)=27.5", "Q(2,1)=*1.5"}),
                                 parsed({"WLOAD@card 33=7179", "BD(*)=2", "SCALE(3)=*1.25"})}) {
    RunOptions o;
    o.inputs = true;
    o.changes = changes;
    const Result changed = run(tidal(), "tidal.dat", o);
    ASSERT_EQ(changed.status, Status::Normal) << changed.diagnostics;
    int n = 0;
    for (const InputField& f : changed.inputs) n += f.changed;
    EXPECT_GT(n, 0);
    const Result plain = run(tidal(), "tidal.dat");
    const Result hand = run(edited(tidal(), changed.inputs), "tidal.dat");
    // Without this check, changes that had no effect would still pass the comparison with the
    // hand-edited deck.
    EXPECT_NE(changed.listing, plain.listing) << changes.front().text;
    EXPECT_EQ(changed.listing, hand.listing) << changes.front().text;
    EXPECT_EQ(changed.diagnostics, hand.diagnostics) << changes.front().text;
  }
}

TEST(Changes, RefusedWithStatusTwoAndNoRuns) {
  // Each of these parses, as parsed() checks, so the refusal has to come from run() once it has
  // the deck.
  for (const char* c : {"T(9)=3", "KA(1)@9=1", "KA(3)@1=0.5", "BC(7)=1"}) {
    RunOptions o;
    o.changes = parsed({c});
    const Result r = run(tidal(), "tidal.dat", o);
    EXPECT_EQ(r.status, Status::Files) << c;
    EXPECT_TRUE(r.runs.empty()) << c;
    EXPECT_TRUE(r.listing.empty()) << c;
    EXPECT_NE(r.diagnostics.find(c), std::string::npos) << r.diagnostics;
  }
  std::string why;
  // These fail on their text alone, before any deck is involved.
  EXPECT_FALSE(parse_change("KA(*)=*nan", why));
  EXPECT_FALSE(parse_change("NSEC=2.5", why));
  EXPECT_FALSE(parse_change("TITLE=1", why));
}

TEST(LowestOxygen, IsTheLowestRowOfEveryTable) {
  const Result r = run(tidal(), "tidal.dat");
  const std::optional<LowestOxygen> low = lowest_oxygen(r);
  ASSERT_TRUE(low);
  int tables = 0;
  bool found = false;
  for (const RunRecord& run : r.runs) {
    if (!run.table) continue;
    ++tables;
    for (const OxygenRow& row : run.table->rows) {
      // No row may lie below the reported value, and found requires some row to equal it in the
      // same section and run; together they prove it is the minimum.
      EXPECT_GE(row.oxygen, low->oxygen);
      found = found || (row.oxygen == low->oxygen && row.section == low->section && run.table->run == low->run);
    }
  }
  EXPECT_GT(tables, 0);
  EXPECT_TRUE(found);
  EXPECT_FALSE(lowest_oxygen(Result{}));
  // A lower reaeration rate lowers it.
  RunOptions o;
  o.changes = parsed({"KA(*)@*=*0.5"});
  const std::optional<LowestOxygen> lower = lowest_oxygen(run(tidal(), "tidal.dat", o));
  ASSERT_TRUE(lower);
  EXPECT_LT(lower->oxygen, low->oxygen);
}

TEST(Changes, RunInEightThreadsAtOnceAsAlone) {
  const Changes sets[] = {parsed({"KA(*)@*=*0.8"}), parsed({"H(*)=*1.1"}), parsed({"T(*)=*1.05"}),
                          parsed({"VOL(2)=300"})};
  std::vector<std::string> alone;
  for (const Changes& c : sets) {
    RunOptions o;
    o.changes = c;
    alone.push_back(run(tidal(), "tidal.dat", o).listing);
  }
  // The slots exist before any thread starts and each thread writes only its own four, so no lock
  // is needed: thread 2 at k = 3 writes slot 11 with set 1.
  std::vector<std::string> got(8 * 4);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 4; ++k) {
        RunOptions o;
        o.changes = sets[(t + k) % 4];
        got[static_cast<size_t>(t * 4 + k)] = run(tidal(), "tidal.dat", o).listing;
      }
    });
  // All threads must finish before their slots are read, and destroying a thread that is still
  // joinable would end the program.
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < 8; ++t)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(got[static_cast<size_t>(t * 4 + k)], alone[static_cast<size_t>((t + k) % 4)]);
}

}  // namespace
}  // namespace estmod::testing
