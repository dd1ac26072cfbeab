// The prepared deck: a replay with other values against run() given the
// changes with those values (listing, diagnostics and status to the byte),
// the values it refuses, and one prepared deck replayed in eight threads.
#include "estmod/prepared.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "estmod/estmod.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

// Checks that a deck prepared once and replayed with bare numbers gives the same result as a full
// run() whose changes carry those numbers. Changes are written as text, parsed, and then handed
// either whole to run() or stripped to their values for the replay. Values carry no field names,
// so a sample must list the fields of its shape in the same order. The other tests cover refused
// value lists and one const deck shared by threads.
const std::string& tidal() {
  static const std::string text = read_file(ESTMOD_SOURCE_DIR "/examples/tidal.dat");
  return text;
}

Changes parsed(const std::vector<std::string>& texts) {
  Changes out;
  for (const std::string& t : texts) {
    std::string why;
    std::optional<Change> c = parse_change(t, why);
    EXPECT_TRUE(c) << t << ": " << why;
    // A text that fails to parse is reported and left out, so the result may be shorter than the
    // input and later values would move up one place.
    if (c) out.push_back(*c);
  }
  return out;
}

std::vector<double> values_of(const Changes& changes) {
  std::vector<double> v;
  for (const Change& c : changes) v.push_back(c.value);
  return v;
}

TEST(PreparedDeck, ReplaysAsRunWithThoseValues) {
  struct Case {
    std::vector<std::string> shape;
    std::vector<std::vector<std::string>> samples;  // the same changes with other values
  };
  const Case cases[] = {
      {{"KA(*)@*=*0.8"}, {{"KA(*)@*=*0.5"}, {"KA(*)@*=*1.25"}, {"KA(*)@*=*0.8"}}},
      {{"T(3-5)=27.5", "Q(2,1)=*1.5"}, {{"T(3-5)=20", "Q(2,1)=*0.75"}}},
      {{"WLOAD@card 33=7179", "BD(*)=2", "SCALE(3)=*1.25"}, {{"WLOAD@card 33=5000", "BD(*)=1.5", "SCALE(3)=*0.8"}}},
      // The value decides: 0 in KA(2) makes the list one value for every
      // section, which a change of two sections cannot make.
      {{"KA(1-2)@3=0.5"}, {{"KA(1-2)@3=0.3"}, {"KA(1-2)@3=0"}}},
      // A switch: the listing prints more.
      {{"IPRNT=0"}, {{"IPRNT=1"}}},
  };
  for (const Case& c : cases) {
    RunOptions o;
    o.changes = parsed(c.shape);
    const PreparedDeck prepared(tidal(), "tidal.dat", o);
    ASSERT_EQ(prepared.size(), c.shape.size());
    const Result own = prepared.run(), expected_own = run(tidal(), "tidal.dat", o);
    EXPECT_EQ(own.listing, expected_own.listing) << c.shape.front();
    EXPECT_EQ(own.diagnostics, expected_own.diagnostics) << c.shape.front();
    for (const std::vector<std::string>& sample : c.samples) {
      RunOptions with = o;
      with.changes = parsed(sample);
      const Result expected = run(tidal(), "tidal.dat", with);
      const Result got = prepared.run(values_of(with.changes));
      EXPECT_EQ(got.status, expected.status) << sample.front();
      EXPECT_EQ(got.listing, expected.listing) << sample.front();
      EXPECT_EQ(got.diagnostics, expected.diagnostics) << sample.front();
      EXPECT_EQ(got.runs.size(), expected.runs.size()) << sample.front();
    }
  }
  // The refused sample above is one: its message names the change with the run's value.
  RunOptions o;
  o.changes = parsed({"KA(1-2)@3=0.5"});
  const Result refused = PreparedDeck(tidal(), "tidal.dat", o).run(std::vector<double>{0.0});
  EXPECT_EQ(refused.status, Status::Files);
  EXPECT_NE(refused.diagnostics.find("the change 'KA(1-2)@3=0': the deck gives KA once"), std::string::npos)
      << refused.diagnostics;
}

TEST(PreparedDeck, RefusesValuesTheFieldsCannotHold) {
  // Set field by field, with text and value apart: the run passes 2, yet the expected message
  // quotes the text XYZ=1 as it stands.
  Change unknown;
  unknown.field = "XYZ";
  unknown.text = "XYZ=1";
  unknown.value = 1.0;
  struct Case {
    Changes shape;
    std::vector<double> values;
    const char* why;
  };
  // 1e39 is finite as a double but lies above the single-precision maximum of about 3.4e38. In the
  // IPRNT entry the first value is acceptable, so one bad value is enough to refuse the whole
  // list.
  const Case cases[] = {
      {parsed({"KA(*)@*=*0.8"}), {}, "estmod: 0 values for 1 change\n"},
      {parsed({"KA(*)@*=*0.8", "H(*)=*1.1"}), {0.8}, "estmod: 1 value for 2 changes\n"},
      {parsed({"KA(*)@*=*0.8"}),
       {std::nan("")},
       "estmod: the change 'KA(*)@*=*nan': the factor 'nan' is not a finite number in single precision\n"},
      {parsed({"T(*)=20"}),
       {1e39},
       "estmod: the change 'T(*)=1e+39': the value '1e+39' is not a finite number in single precision\n"},
      {parsed({"H(*)=*1.1", "IPRNT=0"}),
       {1.1, 0.5},
       "estmod: the change 'IPRNT=0.5': IPRNT is a whole number, and '0.5' is not\n"},
      {{unknown}, {2.0}, "estmod: the change 'XYZ=1': no field a change can name is called 'XYZ'\n"},
  };
  for (const Case& c : cases) {
    RunOptions o;
    o.changes = c.shape;
    const Result r = PreparedDeck(tidal(), "tidal.dat", o).run(c.values);
    EXPECT_EQ(r.status, Status::Files) << c.why;
    EXPECT_EQ(r.diagnostics, c.why);
    EXPECT_TRUE(r.runs.empty()) << c.why;
    EXPECT_TRUE(r.listing.empty()) << c.why;
  }
}

TEST(PreparedDeck, OneDeckReplayedInEightThreadsAsAlone) {
  RunOptions o;
  o.changes = parsed({"KA(*)@*=*0.8", "T(*)=*1.05"});
  const PreparedDeck prepared(tidal(), "tidal.dat", o);
  // Twelve different pairs, because 4 and 3 share no factor: k = 7 gives 0.5 + 0.125 x 3 = 0.875
  // and 1.0 + 0.025 x 1 = 1.025.
  auto sample = [](int k) { return std::vector<double>{0.5 + 0.125 * (k % 4), 1.0 + 0.025 * (k % 3)}; };
  std::vector<std::string> alone;
  for (int k = 0; k < 12; ++k) alone.push_back(prepared.run(sample(k)).listing);
  // A replay that ignored its values would otherwise pass the thread comparison with twelve equal
  // listings.
  for (int k = 1; k < 12; ++k) EXPECT_NE(alone[static_cast<size_t>(k)], alone[0]) << k;
  // Full size from the start, so nothing reallocates while the threads write. Thread t owns
  // elements 12t to 12t + 11 and needs no lock.
  std::vector<std::string> got(8 * 12);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int k = 0; k < 12; ++k) got[static_cast<size_t>(t * 12 + k)] = prepared.run(sample((t + k) % 12)).listing;
    });
  // Joining first makes the writes visible to the comparison below and keeps the captured locals
  // alive until the threads are done.
  for (std::thread& t : threads) t.join();
  // Element 12t + k holds sample (t + k) mod 12: thread 5 at k = 9 wrote element 69, which is
  // compared with alone[2].
  for (int t = 0; t < 8; ++t)
    for (int k = 0; k < 12; ++k)
      EXPECT_EQ(got[static_cast<size_t>(t * 12 + k)], alone[static_cast<size_t>((t + k) % 12)]) << t << " " << k;
}

}  // namespace
}  // namespace estmod::testing
