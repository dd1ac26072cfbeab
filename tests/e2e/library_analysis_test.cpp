// The analyses as library calls held against the binary: the allocation's
// records are the figures of --allocate's CSV rows and report, card for card;
// the survey fit's records are --observed's residuals and fit rows; a load
// change by card number is the allocation's proving run; bad surveys refused.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "estmod/allocation.h"
#include "estmod/survey.h"
#include "tests/support/csv_rows.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

// Runs the same decks and surveys twice, once by starting the binary and once by calling the
// library in process, and demands equal figures, diagnostics and exit codes. Binary results come
// back as CSV rows and report text, which the helpers filter and parse; library results are
// records whose order must match those rows. Equality is exact throughout, since both routes are
// expected to do the same arithmetic. Where the CSV is compared, values are first narrowed to
// float. Paths given to the library match the binary's arguments wherever the diagnostics are
// compared, because the messages carry the names.
const std::string kNitrogen = ESTMOD_SOURCE_DIR "/examples/nitrogen.dat";
const std::string kTidal = ESTMOD_SOURCE_DIR "/examples/tidal.dat";
const std::string kSurvey = ESTMOD_SOURCE_DIR "/examples/tidal-survey.csv";

// Keeps the file's row order, which the allocation test depends on when it finds rows by index.
std::vector<Row> rows_of(const std::vector<Row>& rows, const std::string& table) {
  std::vector<Row> out;
  for (const Row& r : rows)
    if (r.table == table) out.push_back(r);
  return out;
}

// The value as the CSV file writes it, NaN equal to NaN.
void expect_value(const Row& row, double value, const std::string& what) {
  // The CSV side is held as float, so the library's double is narrowed before an exact comparison.
  // NaN never equals itself and needs its own branch.
  const float v = static_cast<float>(value);
  if (std::isnan(v)) {
    EXPECT_TRUE(std::isnan(row.value)) << what << ": " << row.text;
  } else {
    EXPECT_EQ(row.value, v) << what << ": " << row.text;
  }
}

// The card, run and section columns of the report's table of dischargers.
std::vector<std::array<int, 3>> report_cards(const std::string& report) {
  // Lines before the heading are skipped and the first blank line after it ends the table. Without
  // the heading the result is empty, which the caller's size check catches.
  std::vector<std::array<int, 3>> cards;
  std::istringstream in(report);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("   card   run  section  current load")) {
      inside = true;
    } else if (inside && line.empty()) {
      break;
    } else if (inside) {
      // Stream extraction skips the column padding and stops after three integers, so the load
      // columns further right are left unread.
      std::istringstream f(line);
      std::array<int, 3> c{};
      f >> c[0] >> c[1] >> c[2];
      cards.push_back(c);
    }
  }
  return cards;
}

// Covers a needed removal, headroom and an unreachable target, checking each record against the
// row at its computed place as well as by run and section.
TEST(LibraryAllocation, GivesTheBinarysFiguresCardForCard) {
  const std::string dir = temp_dir();
  const struct {
    std::string deck;
    float standard, margin;
    AllocationBound common;
  } cases[] = {
      {kNitrogen, 5.0f, 0.4f, AllocationBound::Limit},         // a removal; three cards with no capacity alone
      {kNitrogen, 5.0f, 0.0f, AllocationBound::Limit},         // headroom
      {kNitrogen, 6.5f, 0.0f, AllocationBound::NotReachable},  // not reachable without the loads
      {ESTMOD_TESTDATA "/allocation/twenty.dat", 3.5f, 0.0f, AllocationBound::Limit},
      {ESTMOD_TESTDATA "/allocation/samesection.dat", 5.0f, 0.0f, AllocationBound::Limit},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.deck + " " + std::to_string(c.standard));
    // Streams print 0.4f as 0.4, so the binary gets the short decimal a user would type and parses
    // it back to the same float.
    std::ostringstream standard, margin;
    standard << c.standard;
    margin << c.margin;
    const ProcessResult p = run_binary({"--standard", standard.str(), "--margin", margin.str(), "--allocate",
                                        dir + "/r.alloc", "--csv", dir + "/r.csv", c.deck, dir + "/r.lst"});
    ASSERT_EQ(p.status, 0) << p.err;
    const Allocation a = allocate(read_file(c.deck), c.deck, {c.standard, c.margin});
    EXPECT_EQ(a.status, Status::Normal);
    EXPECT_EQ(a.diagnostics, p.err);
    // An empty reason means the allocation was made; the checks after it would have nothing to
    // compare otherwise.
    ASSERT_EQ(a.impossible, "");
    EXPECT_EQ(a.common, c.common);
    EXPECT_EQ(a.target, c.standard + c.margin);
    const std::vector<Row> rows = rows_of(read_back(dir + "/r.csv"), "allocation");
    const std::vector<std::array<int, 3>> cards = report_cards(read_file(dir + "/r.alloc"));
    ASSERT_EQ(cards.size(), a.dischargers.size());
    // Three rows for each discharger are followed by three for the whole deck, so four dischargers
    // give 15 rows. The indexing below relies on this exact count.
    ASSERT_EQ(rows.size(), 3 * a.dischargers.size() + 3);
    for (size_t k = 0; k < a.dischargers.size(); ++k) {
      const DischargerAllocation& d = a.dischargers[k];
      EXPECT_EQ((std::array<int, 3>{d.card, d.run, d.section}), cards[k]);
      const double values[] = {d.current_load, d.allowed_load, d.capacity_alone};
      for (size_t q = 0; q < 3; ++q) {
        // Row 3k+q holds figure q of discharger k: the allowed load (q = 1) of the third
        // discharger (k = 2) is row 7.
        const Row& row = rows[3 * k + q];
        EXPECT_EQ(row.run, d.run);
        EXPECT_EQ(row.section, d.section);
        expect_value(row, values[q], row.quantity + " of card " + std::to_string(d.card));
      }
      // A lowest oxygen for the card alone exists exactly when that card has some bound, so the
      // optional must be tested before it is read.
      EXPECT_EQ(d.lowest_alone.has_value(), d.alone != AllocationBound::NoLimit);
    }
    const size_t end = 3 * a.dischargers.size();
    expect_value(rows[end], a.removal, "removal");
    expect_value(rows[end + 1], a.loading_capacity, "loading capacity");
    ASSERT_TRUE(a.lowest_after);
    // The record must be present for an unreachable target too, but its figures are held against
    // the last CSV row only when a limit was found.
    if (c.common == AllocationBound::Limit) {
      expect_value(rows[end + 2], a.lowest_after->oxygen, "lowest after");
      EXPECT_EQ(rows[end + 2].run, a.lowest_after->run);
      EXPECT_EQ(rows[end + 2].section, a.lowest_after->section);
    }
  }
}

// Every allowed load given to its card by number, no load card counted: the
// run is the allocation's proving run.
TEST(LibraryAllocation, TheAllowedLoadsByCardNumberGiveTheProvingRun) {
  const std::string deck = read_file(kNitrogen);
  const Allocation a = allocate(deck, "nitrogen.dat", {5.0f, 0.4f});
  ASSERT_EQ(a.impossible, "");
  // The same loads are collected in two forms: tied to card numbers, and by position alone. The
  // second form is right only because the dischargers come in card order.
  RunOptions by_card;
  LoadChanges by_order;
  for (const DischargerAllocation& d : a.dischargers) {
    by_card.changes.push_back(load_change(d.card, d.allowed_load));
    by_order.emplace_back(d.allowed_load);
  }
  const Result r = run(deck, "nitrogen.dat", by_card);
  ASSERT_EQ(r.status, Status::Normal) << r.diagnostics;
  const std::optional<LowestOxygen> low = lowest_oxygen(r);
  // Both optionals are dereferenced below, so the test has to stop here if either is empty.
  ASSERT_TRUE(low && a.lowest_after);
  EXPECT_EQ(low->oxygen, a.lowest_after->oxygen);
  EXPECT_EQ(low->section, a.lowest_after->section);
  EXPECT_EQ(low->run, a.lowest_after->run);
  EXPECT_GE(low->oxygen, a.target);
  std::vector<OxygenTable> tables;
  // The loop variable hides the run function inside the loop only; later calls reach the function
  // again. Runs without a table are dropped so that the index lines up with the allocation's own
  // list.
  for (const RunRecord& run : r.runs)
    if (run.table) tables.push_back(*run.table);
  ASSERT_EQ(tables.size(), a.after.size());
  // Every section of every table is compared exactly, since equal minima alone could hide a
  // difference elsewhere.
  for (size_t t = 0; t < tables.size(); ++t)
    for (size_t s = 0; s < tables[t].rows.size(); ++s) EXPECT_EQ(tables[t].rows[s].oxygen, a.after[t].rows[s].oxygen);
  // The same loads by order, the deprecated way, give the same listing.
  RunOptions old;
  old.loads = by_order;
  EXPECT_EQ(run(deck, "nitrogen.dat", old).listing, r.listing);
  // A card that is no load card is refused.
  RunOptions wrong;
  // Card 2 exists as a number but carries no load, and the run reports this as a status instead of
  // ignoring the change.
  wrong.changes.push_back(load_change(2, 100.0));
  EXPECT_EQ(run(deck, "nitrogen.dat", wrong).status, Status::Files);
}

// A normal status does not promise an allocation: the first deck runs to its end yet prints no
// table to work from. Callers have to look at the reason text as well as the status.
TEST(LibraryAllocation, ADeckThatAllowsNoneSaysWhyWithTheRunsStatus) {
  const std::string decks = ESTMOD_TESTDATA "/acceptance/";
  const struct {
    std::string deck;
    Status status;
    const char* why;
  } cases[] = {
      {decks + "bcc5.dat", Status::Normal, "the deck prints no dissolved-oxygen or combined table"},
      {decks + "conv.dat", Status::Conversion, "the deck stopped: "},
      {decks + "misslen.dat", Status::Network, "the deck describes a network that cannot be computed"},
  };
  for (const auto& c : cases) {
    const ProcessResult plain = run_binary({c.deck, temp_dir() + "/plain.lst"});
    const Allocation a = allocate(read_file(c.deck), c.deck, {5.0f, 0.0f});
    EXPECT_EQ(a.status, c.status) << c.deck;
    // The library's status, put through exit_status, must be the code the binary ends with on a
    // plain run of the same deck.
    EXPECT_EQ(exit_status(a.status), plain.status) << c.deck;
    EXPECT_EQ(a.diagnostics, plain.err) << c.deck;
    EXPECT_NE(a.impossible.find(c.why), std::string::npos) << a.impossible;
    // Figures that could not be computed are NaN or an empty optional, so they cannot be mistaken
    // for a removal of zero.
    EXPECT_TRUE(std::isnan(a.removal)) << c.deck;
    EXPECT_FALSE(a.lowest_after) << c.deck;
  }
}

// A run that keeps no listing: the fit needs its records only.
RunOptions quiet_run() {
  RunOptions o;
  o.listing = false;
  return o;
}

// The CSV names of the quantities.
std::string csv_name(SurveyQuantity q) {
  // Indexed by the enumerator's value, so the names must stay in the enum's order and the argument
  // must lie from 0 to 4.
  const char* names[] = {"chlorides", "BOD", "nitrogenous BOD", "deficit", "dissolved oxygen"};
  return names[static_cast<size_t>(q)];
}

// The survey's rows as data; its CSV has quoted notes but none in these columns.
std::vector<Observation> observations_of(const std::string& csv) {
  std::vector<Observation> out;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // date,station,section,quantity,value,notes
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream fields(line);
    // Stops after five fields, before the notes, whose quoted text may contain commas. The size is
    // tested first, so no sixth field is read. Section, quantity and value are then fields 2, 3
    // and 4.
    for (std::string x; f.size() < 5 && std::getline(fields, x, ',');) f.push_back(x);
    Observation o;
    o.section = std::stoi(f[2]);
    // Looks the name up by trying all five quantities; a name that matches none leaves the
    // observation's default quantity.
    for (int q = 0; q < 5; ++q)
      if (csv_name(static_cast<SurveyQuantity>(q)) == f[3]) o.quantity = static_cast<SurveyQuantity>(q);
    o.value = std::stod(f[4]);
    out.push_back(o);
  }
  return out;
}

// Fits the survey by three routes, the binary, the CSV text and ready-made observations, and
// checks that they agree quantity by quantity and section by section.
TEST(LibrarySurveyFit, GivesTheBinarysResidualsAndFit) {
  const std::string dir = temp_dir();
  const ProcessResult p = run_binary({"--observed", kSurvey, "--csv", dir + "/t.csv", kTidal, dir + "/t.lst"});
  ASSERT_EQ(p.status, 0) << p.err;
  const std::vector<Row> rows = read_back(dir + "/t.csv");
  const Result r = run(read_file(kTidal), kTidal, quiet_run());
  const std::string csv = read_file(kSurvey);
  // The survey's path is passed along with its text so that the diagnostics can equal the binary's
  // error output word for word.
  const SurveyFitRecord from_text = fit_survey_csv(r, csv, kSurvey);
  const SurveyFitRecord from_data = fit_survey(r, observations_of(csv), kSurvey);
  ASSERT_EQ(from_text.status, Status::Normal) << from_text.diagnostics;
  ASSERT_EQ(from_data.status, Status::Normal) << from_data.diagnostics;
  EXPECT_EQ(from_text.diagnostics, p.err);
  ASSERT_EQ(from_text.quantities.size(), 4u);  // no nitrogenous BOD observed
  ASSERT_EQ(from_data.quantities.size(), from_text.quantities.size());
  // Matches are counted because the loops below pass silently over a record that finds no row. The
  // totals are compared with the file's own row counts at the end.
  size_t residuals = 0, fits = 0;
  for (size_t k = 0; k < from_text.quantities.size(); ++k) {
    const QuantityFit& q = from_text.quantities[k];
    const QuantityFit& d = from_data.quantities[k];
    SCOPED_TRACE(csv_name(q.quantity));
    ASSERT_TRUE(q.held);
    EXPECT_EQ(d.quantity, q.quantity);
    EXPECT_EQ(d.run, q.run);
    EXPECT_EQ(d.observations, q.observations);
    EXPECT_EQ(d.root_mean_square_error, q.root_mean_square_error);
    const std::string name = csv_name(q.quantity);
    for (const SectionFit& s : q.sections) {
      // The suffixes begin with a space and are joined to the quantity's name, giving row names
      // such as "BOD observed mean".
      const std::pair<const char*, double> wanted[] = {
          {" observed mean", s.mean}, {" model", s.model}, {" residual", s.residual}};
      for (const auto& [suffix, value] : wanted)
        for (const Row& row : rows)
          if (row.table == "residuals" && row.section == s.section && row.quantity == name + suffix) {
            EXPECT_EQ(row.run, q.run);
            expect_value(row, value, row.quantity);
            ++residuals;
          }
    }
    const std::pair<const char*, double> stats[] = {{" mean error", q.mean_error},
                                                    {" mean absolute error", q.mean_absolute_error},
                                                    {" root mean square error", q.root_mean_square_error},
                                                    {" relative error", q.relative_error},
                                                    {" sections", static_cast<double>(q.sections.size())}};
    for (const auto& [suffix, value] : stats)
      for (const Row& row : rows)
        if (row.table == "fit" && row.quantity == name + suffix) {
          EXPECT_EQ(row.run, q.run);
          expect_value(row, value, row.quantity);
          ++fits;
        }
  }
  // Equal counts show that no row of the file was left without a record. For the fit table, four
  // quantities with five figures each come to 20.
  EXPECT_EQ(residuals, rows_of(rows, "residuals").size());
  EXPECT_EQ(fits, rows_of(rows, "fit").size());
  // Two zero counts would also be equal. Each section gives three rows, so more than 30 means over
  // ten fitted sections.
  EXPECT_GT(residuals, 30u);
}

TEST(LibrarySurveyFit, RefusesWhatIsNoSurveyAndWarnsOfSectionsTheDeckLacks) {
  const Result r = run(read_file(kTidal), "tidal.dat", quiet_run());
  // The text refused with the words --observed gives it.
  const std::string dir = temp_dir();
  // The quotes keep the decimal comma inside one field, so the value is read as a single text that
  // is not a number, not as an extra column.
  const std::string bad = "section,quantity,value\n1,chlorides,\"6,8\"\n";
  write_file(dir + "/s.csv", bad);
  const ProcessResult p = run_binary({"--observed", dir + "/s.csv", kTidal, dir + "/t.lst"});
  const SurveyFitRecord text = fit_survey_csv(r, bad, dir + "/s.csv");
  EXPECT_EQ(p.status, 2);
  EXPECT_EQ(exit_status(text.status), p.status);
  EXPECT_EQ(text.diagnostics, p.err);
  EXPECT_TRUE(text.quantities.empty());
  const struct {
    Observation o;
    const char* why;
  } refused[] = {
      {{1, SurveyQuantity::BOD, std::nan("")}, "line 2: the value is not a finite number"},
      {{1, SurveyQuantity::BOD, 1e39}, "line 2: the value is not a finite number within"},
      {{1, static_cast<SurveyQuantity>(7), 1.0}, "line 2: the quantity is not one of a survey's"},
  };
  for (const auto& c : refused) {
    const SurveyFitRecord f = fit_survey(r, {{2, SurveyQuantity::BOD, 1.0}, c.o}, "data");
    EXPECT_EQ(f.status, Status::Files);
    EXPECT_NE(f.diagnostics.find(c.why), std::string::npos) << f.diagnostics;
    // One bad observation refuses the whole survey; the good one before it is not fitted either.
    EXPECT_TRUE(f.quantities.empty());
  }
  // Sections beyond the deck's are not used and warned of; a quantity no run computed is held against nothing.
  const SurveyFitRecord f = fit_survey(
      r, {{2, SurveyQuantity::BOD, 1.0}, {99, SurveyQuantity::BOD, 5.0}, {3, SurveyQuantity::NitrogenousBOD, 1.0}},
      "data");
  EXPECT_EQ(f.status, Status::Normal);
  EXPECT_NE(f.diagnostics.find("\"data\" line 2: section 99 is not one of the deck's"), std::string::npos)
      << f.diagnostics;
  EXPECT_NE(f.diagnostics.find("observes nitrogenous BOD (1 row)"), std::string::npos) << f.diagnostics;
  ASSERT_EQ(f.quantities.size(), 2u);
  // Both BOD rows are counted as rows, but the one for section 99 is not among the observations
  // used, leaving 2 and 1.
  EXPECT_EQ(f.quantities[0].rows, 2);
  EXPECT_EQ(f.quantities[0].observations, 1);
  ASSERT_EQ(f.quantities[0].sections.size(), 1u);
  // The residual is model minus observed mean, so a model value of 1.5 against the observed 1.0
  // gives 0.5. The model is widened to double before the subtraction to repeat the arithmetic
  // exactly.
  EXPECT_EQ(f.quantities[0].sections[0].residual, static_cast<double>(f.quantities[0].sections[0].model) - 1.0);
  // A quantity that no run computed still gets an entry with its section, marked by held being
  // false, run 0 and a NaN residual. Readers must check held before using the figures.
  EXPECT_FALSE(f.quantities[1].held);
  EXPECT_EQ(f.quantities[1].run, 0);
  ASSERT_EQ(f.quantities[1].sections.size(), 1u);
  EXPECT_TRUE(std::isnan(f.quantities[1].sections[0].residual));
}

}  // namespace
}  // namespace estmod::testing
