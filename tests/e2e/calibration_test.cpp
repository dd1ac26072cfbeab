// The calibration through the binary: twin experiments on three decks (a
// survey made from a run with known factors, the factors recovered), the
// calibrated deck run again giving the report's after figures, what the
// report says of a parameter the survey cannot see and of a bound, fits that
// cannot be made, and calibration files refused row by row.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "estmod/estmod.h"
#include "tests/support/csv_rows.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

#if !ESTMOD_CALIBRATION

// A build without the solver library refuses --calibrate before any file is opened.
TEST(Calibration, RefusedWithoutTheSolverLibrary) {
  const std::string dir = temp_dir();
  write_file(dir + "/survey.csv", "section,quantity,value\n2,BOD,1.2\n");
  write_file(dir + "/params.csv", "field,sections,run,low,high\nKA,*,2,0.5,2\n");
  const ProcessResult p = run_binary({"--observed", dir + "/survey.csv", "--calibrate", dir + "/params.csv",
                                      ESTMOD_SOURCE_DIR "/examples/tidal.dat", dir + "/r.lst"});
  EXPECT_EQ(p.status, 2);
  EXPECT_NE(p.err.find("built without the calibration"), std::string::npos) << p.err;
  EXPECT_FALSE(std::filesystem::exists(dir + "/r.lst"));
}

#else

const std::string kTidal = ESTMOD_SOURCE_DIR "/examples/tidal.dat";
const std::string kBranched = ESTMOD_SOURCE_DIR "/examples/branched.dat";
const std::string kChain = ESTMOD_TESTDATA "/calibration/chain30.dat";

struct Factor {
  std::string field, sections, run;
  double factor;
};

// The survey a run of the deck with the factors gives: chlorides and BOD of
// the last such runs and the dissolved oxygen of the last table, at every
// section (only the quantities named in keep, when some are).
std::string twin_survey(const std::string& deck, const std::vector<Factor>& factors,
                        const std::vector<std::string>& keep = {}) {
  RunOptions o;
  o.quiet = true;
  o.listing = false;
  for (const Factor& f : factors) {
    std::string why;
    const std::string text = f.field + "(" + (f.sections.empty() ? "*" : f.sections) + ")" +
                             (f.run.empty() ? "" : "@" + f.run) + "=*" + std::to_string(f.factor);
    std::optional<Change> c = parse_change(text, why);
    EXPECT_TRUE(c) << text << ": " << why;
    if (c) o.changes.push_back(*c);
  }
  const Result r = run(read_file(deck), "deck", o);
  EXPECT_EQ(r.status, Status::Normal);
  std::map<std::pair<std::string, int>, float> last;
  for (const RunRecord& rec : r.runs) {
    const RunResults& b = rec.results;
    if (b.constituent == Constituent::Chlorides || (b.constituent == Constituent::BOD && !b.nitrogenous))
      for (size_t i = 0; i < b.values.size(); ++i)
        last[{b.constituent == Constituent::Chlorides ? "chlorides" : "BOD", static_cast<int>(i) + 1}] = b.values[i];
    if (rec.table)
      for (const OxygenRow& row : rec.table->rows) last[{"dissolved oxygen", row.section}] = row.oxygen;
  }
  std::string s = "section,quantity,value\n";
  for (const auto& [key, v] : last) {
    if (!keep.empty() && std::find(keep.begin(), keep.end(), key.first) == keep.end()) continue;
    char text[40];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(v));
    s += std::to_string(key.second) + "," + key.first + "," + text + "\n";
  }
  return s;
}

std::string parameters(const std::vector<Factor>& factors, const std::string& low = "0.25",
                       const std::string& high = "4") {
  std::string s = "field,sections,run,low,high\n";
  for (const Factor& f : factors) s += f.field + "," + f.sections + "," + f.run + "," + low + "," + high + "\n";
  return s;
}

struct Calibrated {
  ProcessResult p;
  std::map<std::string, double> rows;  // the calibration table's rows by quantity
  std::vector<Row> residuals;
  std::string report, dir;
};

Calibrated calibrate(const std::string& deck, const std::string& survey, const std::string& params,
                     std::vector<std::string> extra = {}) {
  Calibrated c;
  c.dir = temp_dir();
  write_file(c.dir + "/survey.csv", survey);
  write_file(c.dir + "/params.csv", params);
  std::vector<std::string> args = {"--observed",           c.dir + "/survey.csv", "--calibrate", c.dir + "/params.csv",
                                   "--calibration-report", c.dir + "/report.txt", "--csv",       c.dir + "/r.csv"};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(deck);
  args.push_back(c.dir + "/r.lst");
  c.p = run_binary(args);
  if (std::filesystem::exists(c.dir + "/r.csv"))
    for (const Row& r : read_back(c.dir + "/r.csv")) {
      if (r.table == "calibration") c.rows[r.quantity] = std::strtod(r.text.c_str(), nullptr);
      if (r.table == "residuals") c.residuals.push_back(r);
    }
  if (std::filesystem::exists(c.dir + "/report.txt")) c.report = read_file(c.dir + "/report.txt");
  return c;
}

struct Twin {
  const char* name;
  std::string deck;
  std::vector<Factor> factors;
};

// Without noise each factor comes back within 0.1%, in at most 300 runs for
// up to four parameters, and the deck's listing is that of its own run.
TEST(Calibration, TwinExperimentsRecoverTheFactors) {
  const Twin twins[] = {
      {"tidal", kTidal, {{"KA", "*", "3", 1.3}, {"KD", "*", "3", 0.8}, {"KA", "*", "2", 1.2}, {"E", "*", "", 0.7}}},
      {"30 sections",
       kChain,
       {{"KA", "*", "2", 1.3}, {"KA", "*", "3", 0.8}, {"KD", "*", "3", 1.15}, {"BD", "*", "3", 0.7}}},
      {"branched", kBranched, {{"KA", "*", "1", 1.4}, {"KA", "*", "2", 0.75}, {"E", "*", "", 1.2}}},
  };
  for (const Twin& t : twins) {
    SCOPED_TRACE(t.name);
    const Calibrated c = calibrate(t.deck, twin_survey(t.deck, t.factors), parameters(t.factors));
    ASSERT_EQ(c.p.status, 0) << c.p.err;
    for (const Factor& f : t.factors) {
      const std::string name = f.field + "(" + f.sections + ")" + (f.run.empty() ? "" : "@" + f.run);
      ASSERT_TRUE(c.rows.count(name + " factor")) << name;
      EXPECT_NEAR(c.rows.at(name + " factor") / f.factor, 1.0, 1e-3) << name;
      EXPECT_LE(c.rows.at(name + " factor low 95%"), c.rows.at(name + " factor high 95%")) << name;
      EXPECT_EQ(c.rows.at(name + " on bound"), 0.0) << name;
    }
    EXPECT_LE(c.rows.at("model runs"), 300.0);
    EXPECT_LT(c.rows.at("objective after"), 1e-3 * c.rows.at("objective before"));
    EXPECT_EQ(read_file(c.dir + "/r.lst"), run_binary({t.deck, c.dir + "/own.lst"}).status == 0
                                               ? read_file(c.dir + "/own.lst")
                                               : std::string("(own run failed)"));
    // One summary line a parameter, and one for the objective.
    EXPECT_EQ(std::count(c.p.out.begin(), c.p.out.end(), '\n'), static_cast<long>(t.factors.size()) + 1) << c.p.out;
  }
}

// The report's after figures are those of the calibrated deck: written, then
// run with the survey, it gives the same model values, byte for byte.
TEST(Calibration, WrittenDeckGivesTheReportedFit) {
  const std::vector<Factor> f = {{"KA", "*", "3", 1.3}, {"KA", "*", "2", 1.2}, {"E", "*", "", 0.7}};
  const std::string dir = temp_dir();
  const Calibrated w =
      calibrate(kTidal, twin_survey(kTidal, f), parameters(f), {"--write-deck", dir + "/calibrated.dat"});
  ASSERT_EQ(w.p.status, 0) << w.p.err;
  const std::string written = read_file(dir + "/calibrated.dat");
  EXPECT_NE(written, read_file(kTidal));
  const ProcessResult again = run_binary({"--observed", w.dir + "/survey.csv", "--csv", w.dir + "/again.csv",
                                          dir + "/calibrated.dat", w.dir + "/again.lst"});
  ASSERT_EQ(again.status, 0) << again.err;
  std::map<std::string, std::string> model;
  for (const Row& r : read_back(w.dir + "/again.csv"))
    if (r.table == "residuals" && r.quantity.ends_with(" model"))
      model[r.quantity + "/" + std::to_string(r.section)] = r.text;
  size_t held = 0;
  for (const Row& r : w.residuals) {
    if (!r.quantity.ends_with(" model after calibration")) continue;
    const std::string q = r.quantity.substr(0, r.quantity.size() - std::string(" after calibration").size());
    EXPECT_EQ(model[q + "/" + std::to_string(r.section)], r.text) << r.quantity << " " << r.section;
    ++held;
  }
  EXPECT_EQ(held, 18u);
}

// A parameter no observation sees is named; one whose truth lies past its
// bound ends on it, and both the report and the summary say so.
TEST(Calibration, ReportNamesUndeterminedAndBoundParameters) {
  const std::vector<Factor> truth = {{"E", "*", "", 1.3}, {"KA", "*", "2", 1.0}};
  const Calibrated c = calibrate(kTidal, twin_survey(kTidal, truth, {"chlorides"}),
                                 "field,sections,run,low,high\nE,*,,0.5,1.2\nKA,*,2,0.5,2\n");
  ASSERT_EQ(c.p.status, 0) << c.p.err;
  EXPECT_NE(c.report.find("The estimate of E(*) sits on a bound"), std::string::npos) << c.report;
  EXPECT_NEAR(c.rows.at("E(*) factor"), 1.2, 1e-6);
  EXPECT_EQ(c.rows.at("E(*) on bound"), 1.0);
  EXPECT_NE(c.report.find("The survey cannot determine KA(*)@2: no observation changes with it"), std::string::npos)
      << c.report;
  EXPECT_NE(c.p.out.find("KA(*)@2 factor 1.000000 (95% none)"), std::string::npos) << c.p.out;
  EXPECT_NE(c.p.out.find("undetermined"), std::string::npos) << c.p.out;
}

// Nothing to fit: the report says why, the exit status is not 0 and no
// calibrated deck is written.
TEST(Calibration, FitsThatCannotBeMade) {
  const std::string three = parameters({{"KA", "*", "3", 1}, {"KD", "*", "3", 1}, {"E", "*", "", 1}});
  const std::string dir = temp_dir();
  const Calibrated c = calibrate(kTidal, "section,quantity,value\n2,dissolved oxygen,6.5\n3,BOD,1.2\n", three,
                                 {"--write-deck", dir + "/calibrated.dat"});
  EXPECT_EQ(c.p.status, 2);
  EXPECT_NE(c.p.err.find("no calibration could be made: the survey gives 2 observed values"), std::string::npos)
      << c.p.err;
  EXPECT_NE(c.report.find("Nothing could be fitted: the survey gives 2 observed values (a quantity at a section) "
                          "against the model, fewer than the 3 parameters to fit."),
            std::string::npos)
      << c.report;
  EXPECT_FALSE(std::filesystem::exists(dir + "/calibrated.dat"));
  EXPECT_EQ(c.rows.at("model runs"), 1.0);
  // A deck that stops gives nothing to hold against the survey; the status is the stop's.
  const std::string stops = temp_dir() + "/stops.dat";
  std::string text = read_file(kTidal);
  write_file(stops, text.substr(0, text.find("1.047 0.23")));
  const Calibrated s = calibrate(stops, "section,quantity,value\n2,BOD,1.2\n", parameters({{"E", "*", "", 1}}));
  EXPECT_EQ(s.p.status, 24);
  EXPECT_NE(s.report.find("Nothing could be fitted: the deck's own run gives no result to hold against the survey: "
                          "the deck stopped"),
            std::string::npos)
      << s.report;
}

// Each refusal of the calibration file: status 2 before any output is opened,
// naming the line and the column.
TEST(Calibration, BadCalibrationFilesAreRefused) {
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"field,sections,run,high\nKA,*,3,2\n", "line 1: the header has no column low"},
      {"field,sections,run,low,high\nKA,*,3,,2\n", "line 2, column low: a parameter needs its bounds"},
      {"field,sections,run,low,high\nKA,*,3,0,2\n", "line 2, column low: '0' is not a bound"},
      {"field,sections,run,low,high\nKA,*,3,0.5,x\n", "line 2, column high: 'x' is not a bound"},
      {"field,sections,run,low,high\nKA,*,3,1.2,2\n", "line 2, column low: the bounds must hold 1"},
      {"field,sections,run,low,high\nKA,*,3,0.5,0.9\n", "line 2, column high: the bounds must hold 1"},
      {"field,sections,run,low,high\nKA,*,3,0.5,2\nKA,*,3,0.5,2\n", "line 3, column field: the parameter 'KA(*)@3'"},
      {"field,sections,run,low,high\n,*,3,0.5,2\n", "line 2, column field: names no field to fit"},
      {"field,sections,run,low,high\nNOPE,*,3,0.5,2\n", "line 2: the parameter 'NOPE(*)@3'"},
      {"field,sections,run,low,high\nKA,9,3,0.5,2\n", "line 2: the change 'KA(9)@3'"},
      {"field,sections,run,low,high\nKA,*,7,0.5,2\n", "line 2: the change 'KA(*)@7'"},
      // KD is given once for every section of run 3: only the group can be fitted.
      {"field,sections,run,low,high\nKA,*,3,0.5,2\nKD,2,3,0.5,2\n", "line 3: the change 'KD(2)@3'"},
      {"field,sections,run,low,high,quantity,weight\nKA,*,3,0.5,2,,\n,,,,,oxygen,2\n",
       "line 3, column quantity: 'oxygen' is not a quantity"},
      {"field,sections,run,low,high,quantity,weight\n,,,,,BOD,-1\n", "line 2, column weight: '-1' is not a weight"},
      {"field,sections,run,low,high\n", "names no parameter to fit"},
      {"", "is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string dir = temp_dir();
    write_file(dir + "/survey.csv", "section,quantity,value\n2,BOD,1.2\n");
    write_file(dir + "/params.csv", c.file);
    const ProcessResult p = run_binary({"--observed", dir + "/survey.csv", "--calibrate", dir + "/params.csv", "--csv",
                                        dir + "/r.csv", kTidal, dir + "/r.lst"});
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
    EXPECT_FALSE(std::filesystem::exists(dir + "/r.lst"));
    EXPECT_FALSE(std::filesystem::exists(dir + "/r.csv"));
  }
}

// The summary goes to standard output, but never into an output written there.
TEST(Calibration, SummaryStaysOutOfAnOutputOnStandardOutput) {
  const std::vector<Factor> f = {{"KA", "*", "2", 1.2}};
  const Calibrated c = calibrate(kTidal, twin_survey(kTidal, f), parameters(f));
  ASSERT_EQ(c.p.status, 0) << c.p.err;
  EXPECT_EQ(c.p.out.rfind("calibration: KA(*)@2 factor 1.2", 0), 0u) << c.p.out;
  const ProcessResult own = run_binary({kTidal, "/dev/stdout"});
  const ProcessResult p =
      run_binary({"--observed", c.dir + "/survey.csv", "--calibrate", c.dir + "/params.csv", kTidal, "/dev/stdout"});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.out, own.out);
}

TEST(Calibration, OptionsThatDoNotGoTogether) {
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--calibrate", "p.csv"}, "option '--calibrate' needs '--observed'"},
      {{"--calibration-report", "r.txt"}, "option '--calibration-report' needs '--calibrate'"},
      {{"--observed", "s.csv", "--calibrate", "p.csv", "--set", "KA(*)=*2"}, "does not go with '--set'"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.push_back(kTidal);
    args.push_back("/nonexistent/r.lst");
    const ProcessResult p = run_binary(args);
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
  }
}

#endif

}  // namespace
}  // namespace estmod::testing
