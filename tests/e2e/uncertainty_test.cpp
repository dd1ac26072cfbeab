// The uncertainty analysis through the binary: the linear case (loads only,
// normal), where first order is exact and Monte Carlo must agree with it;
// Latin hypercube against random sampling over seeds; the same bytes on any
// number of threads; bad rows and options refused before any file is opened.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <thread>

#include "tests/support/console.h"
#include "tests/support/csv_rows.h"
#include "tests/support/deck_fixture.h"
#include "tests/support/processes.h"

namespace estmod::testing {
namespace {

const std::string kNitrogen = ESTMOD_SOURCE_DIR "/examples/nitrogen.dat";
const std::string kTidal = ESTMOD_SOURCE_DIR "/examples/tidal.dat";

// The uncertainty rows of a results file as Python's csv reads them: "table/quantity/run/section" -> value.
std::map<std::string, double> uncertainty_rows(const std::string& csv) {
  std::map<std::string, double> rows;
  for (const Row& r : read_back(csv))
    if (r.table == "sensitivity" || r.table == "first order" || r.table == "monte carlo")
      rows[r.table + "/" + r.quantity + "/" + std::to_string(r.run) + "/" + std::to_string(r.section)] =
          std::stod(r.text);
  return rows;
}

// The dissolved oxygen of every table of a results file: "run/section" -> value.
std::map<std::string, double> oxygen_rows(const std::string& csv) {
  std::map<std::string, double> rows;
  for (const Row& r : read_back(csv))
    if ((r.table == "dissolved oxygen" || r.table == "combined") && r.quantity == "dissolved oxygen")
      rows[std::to_string(r.run) + "/" + std::to_string(r.section)] = r.value;
  return rows;
}

TEST(Uncertainty, LinearInTheLoadsMonteCarloAgreesWithTheExactFirstOrder) {
  const std::string dir = temp_dir();
  // Three load cards of the two BOD runs, normal: every DO is linear in them.
  write_file(dir + "/u.csv",
             "field,run,distribution,cv\n"
             "WLOAD,card 39,normal,30\n"
             "WLOAD,card 54,normal,30\n"
             "WLOAD,card 40,normal,20\n");
  const size_t n = 10000;
  const ProcessResult p = run_binary({"--uncertainty", dir + "/u.csv", "--samples", std::to_string(n), "--csv",
                                      dir + "/r.csv", kNitrogen, dir + "/r.lst"});
  ASSERT_EQ(p.status, 0) << p.err;
  const auto rows = uncertainty_rows(dir + "/r.csv");
  const auto own = oxygen_rows(dir + "/r.csv");
  ASSERT_EQ(own.size(), 16u);
  EXPECT_EQ(rows.at("monte carlo/samples ran/0/0"), n);
  for (const auto& [where, oxygen] : own) {
    SCOPED_TRACE(where);
    const std::string at = where.substr(0, where.find('/')) + "/" + where.substr(where.find('/') + 1);
    const double first_order = rows.at("first order/dissolved oxygen standard deviation/" + at);
    const double sd = rows.at("monte carlo/dissolved oxygen standard deviation/" + at);
    const double mean = rows.at("monte carlo/dissolved oxygen mean/" + at);
    EXPECT_GT(first_order, 0.0);
    // The standard error of a standard deviation from n normal samples: sd / sqrt(2 (n - 1)).
    EXPECT_LE(std::fabs(sd - first_order), 3.0 * sd / std::sqrt(2.0 * (n - 1))) << sd << " " << first_order;
    EXPECT_LE(std::fabs(mean - oxygen), 3.0 * sd / std::sqrt(static_cast<double>(n)) + 1e-6);
    EXPECT_EQ(static_cast<float>(rows.at("first order/dissolved oxygen mean/" + at)), static_cast<float>(oxygen));
    // The shares of the variance add up to the whole.
    double shares = 0.0;
    for (const char* card : {"WLOAD@card 39", "WLOAD@card 54", "WLOAD@card 40"})
      shares += rows.at("first order/dissolved oxygen variance share of " + std::string(card) + "/" + at);
    EXPECT_NEAR(shares, 100.0, 1e-3);
  }
}

TEST(Uncertainty, LatinHypercubeGivesASmallerStandardErrorOfTheMeanThanRandomSampling) {
  const std::string dir = temp_dir();
  write_file(dir + "/u.csv",
             "field,sections,run,distribution,cv\n"
             "KA,*,,lognormal,10\n"
             "WLOAD,,card 33,normal,20\n");
  // The spread over seeds of the mean lowest DO of 40 samples.
  std::map<std::string, double> spread;
  for (const char* sampling : {"random", "lhs"}) {
    std::vector<double> means;
    for (int seed = 1; seed <= 8; ++seed) {
      const ProcessResult p =
          run_binary({"--uncertainty", dir + "/u.csv", "--samples", "40", "--sampling", sampling, "--seed",
                      std::to_string(seed), "--threads", "2", "--csv", dir + "/r.csv", kTidal, dir + "/r.lst"});
      ASSERT_EQ(p.status, 0) << p.err;
      // The one row wanted, read straight from the file (the linear case has Python's reader check the file).
      const std::string csv = read_file(dir + "/r.csv"), row = "0,monte carlo,0,lowest dissolved oxygen mean,mg/L,";
      ASSERT_NE(csv.find(row), std::string::npos);
      means.push_back(std::stod(csv.substr(csv.find(row) + row.size())));
    }
    double sum = 0.0, squares = 0.0;
    for (double m : means) sum += m;
    for (double m : means) squares += (m - sum / 8) * (m - sum / 8);
    spread[sampling] = std::sqrt(squares / 7);
  }
  EXPECT_GT(spread.at("random"), 0.0);
  EXPECT_LT(spread.at("lhs"), spread.at("random") / 2) << spread.at("lhs") << " " << spread.at("random");
}

TEST(Uncertainty, TheSameSeedGivesTheSameBytesOnAnyNumberOfThreads) {
  const std::string dir = temp_dir();
  write_file(dir + "/u.csv",
             "field,sections,run,distribution,cv,low,high\n"
             "KA,*,,lognormal,10,,\n"
             "KD,*,,triangular,15,,\n"
             "T,*,,uniform,8,,\n");
  std::string report, csv;
  for (const char* threads : {"1", "4", "15"}) {
    SCOPED_TRACE(threads);
    const ProcessResult p = run_binary({"--uncertainty", dir + "/u.csv", "--uncertainty-report", dir + "/u.txt",
                                        "--samples", "120", "--sampling", "lhs", "--seed", "99", "--threads", threads,
                                        "--standard", "5.5", "--csv", dir + "/r.csv", kNitrogen, dir + "/r.lst"});
    ASSERT_EQ(p.status, 0) << p.err;
    if (report.empty()) {
      report = read_file(dir + "/u.txt");
      csv = read_file(dir + "/r.csv");
      continue;
    }
    EXPECT_TRUE(read_file(dir + "/u.txt") == report);
    EXPECT_TRUE(read_file(dir + "/r.csv") == csv);
  }
  EXPECT_NE(report.find("120 ran, 0 stopped, 0 singular"), std::string::npos) << report;
  EXPECT_NE(report.find("probability that every section of every table meets the target"), std::string::npos);
  // Another seed gives other samples.
  const ProcessResult other =
      run_binary({"--uncertainty", dir + "/u.csv", "--uncertainty-report", dir + "/u.txt", "--samples", "120",
                  "--sampling", "lhs", "--seed", "98", "--standard", "5.5", kNitrogen, dir + "/r.lst"});
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_FALSE(read_file(dir + "/u.txt") == report);
}

TEST(Uncertainty, BadRowsAndOptionsAreRefusedBeforeAnyFileIsOpened) {
  const std::string dir = temp_dir();
  write_file(dir + "/good.csv", "field,sections,distribution,cv\nKA,*,normal,10\n");
  write_file(dir + "/bad.csv", "field,sections,distribution,cv\nKA,*,normal,10\nKA,12,normal,10\n");
  const std::string u = dir + "/good.csv";
  const struct {
    std::vector<std::string> args;
    std::string said;
  } cases[] = {
      {{"--uncertainty", dir + "/bad.csv"}, "uncertainty file '" + dir + "/bad.csv', line 3, column field"},
      {{"--uncertainty", dir + "/none.csv"}, "cannot be read"},
      {{"--uncertainty", u, "--samples", "0"}, "option '--samples' needs a whole number from 1"},
      {{"--uncertainty", u, "--samples", "2e3"}, "option '--samples' needs a whole number"},
      {{"--uncertainty", u, "--sampling", "sobol"}, "option '--sampling' takes random or lhs"},
      {{"--uncertainty", u, "--threads", "0"}, "option '--threads' needs a whole number from 1"},
      {{"--samples", "10"}, "need '--uncertainty'"},
      {{"--uncertainty-report", dir + "/u.txt"}, "need '--uncertainty'"},
      {{"--uncertainty", u, "--set", "KA(*)=*0.9"}, "does not go with"},
      {{"--uncertainty", u, "--samples", "100000000"}, "more than the 100000000 an analysis keeps"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--uncertainty-report", dir + "/u.txt", "--csv", dir + "/r.csv", kTidal, dir + "/r.lst"});
    if (c.args[0] == "--uncertainty-report") args.erase(args.begin(), args.begin() + 2);
    const ProcessResult p = run_binary(args);
    EXPECT_EQ(p.status, 2) << c.said;
    EXPECT_NE(p.err.find(c.said), std::string::npos) << p.err;
    for (const char* f : {"/u.txt", "/r.csv", "/r.lst"}) EXPECT_FALSE(std::filesystem::exists(dir + f)) << f;
  }
  // An existing file that is no uncertainty report is not replaced by one.
  write_file(dir + "/u.txt", "notes\n");
  const ProcessResult p =
      run_binary({"--uncertainty", u, "--uncertainty-report", dir + "/u.txt", kTidal, dir + "/r.lst"});
  EXPECT_EQ(p.status, 2);
  EXPECT_NE(p.err.find("an uncertainty report"), std::string::npos) << p.err;
  EXPECT_EQ(read_file(dir + "/u.txt"), "notes\n");
  // An earlier report is.
  std::filesystem::remove(dir + "/u.txt");
  for (int i = 0; i < 2; ++i) {
    const ProcessResult again = run_binary(
        {"--uncertainty", u, "--uncertainty-report", dir + "/u.txt", "--samples", "20", kTidal, dir + "/r.lst"});
    EXPECT_EQ(again.status, 0) << again.err;
  }
}

// An interrupt in the middle of the samples ends the program as it ends a
// run: every output of the run before left as it was, no temporary left.
TEST(Uncertainty, AnInterruptDuringTheSamplesReplacesNoOutput) {
  const std::string dir = temp_dir();
  write_file(dir + "/u.csv", "field,sections,distribution,cv\nKA,*,lognormal,10\n");
  const auto args = [&](const char* samples) {
    return std::vector<std::string>{"--uncertainty", "",          "--uncertainty-report",
                                    dir + "/u.txt",  "--samples", samples,
                                    "--threads",     "2",         "--csv",
                                    dir + "/r.csv",  kTidal,      dir + "/r.lst"};
  };
  std::vector<std::string> first = args("20");
  first[1] = dir + "/u.csv";
  ASSERT_EQ(run_binary(first).status, 0);
  const std::string report = read_file(dir + "/u.txt"), csv = read_file(dir + "/r.csv"),
                    lst = read_file(dir + "/r.lst");
  std::vector<std::string> long_run = args("2000000");
  long_run[1] = dir + "/u.csv";
  const pid_t pid = start(long_run, -1, -1, dir + "/err");
  ASSERT_FALSE(wait_for_temporary(dir, pid)) << read_file(dir + "/err");
  // Into the samples, past the second after which a terminal would be shown progress.
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  kill(pid, SIGINT);
  EXPECT_EQ(finish(pid), 128 + SIGINT);
  EXPECT_TRUE(temporaries(dir).empty());
  EXPECT_TRUE(read_file(dir + "/u.txt") == report);
  EXPECT_TRUE(read_file(dir + "/r.csv") == csv);
  EXPECT_TRUE(read_file(dir + "/r.lst") == lst);
  const std::string err = read_file(dir + "/err");
  // Nothing of the progress line reaches a file.
  EXPECT_EQ(err, "estmod: interrupted by SIGINT; no output file was replaced: each is left as it was\n");
}

// A person at the terminal is told, per table, the lowest mean DO, its 5th
// percentile and the probability that the table meets the standard, as the
// CSV file gives them.
TEST(Uncertainty, TheSummaryGivesALinePerTable) {
  const std::string dir = temp_dir();
  write_file(dir + "/u.csv", "field,run,distribution,cv\nWLOAD,card 54,normal,30\n");
  const std::vector<std::string> args = {"--uncertainty", dir + "/u.csv", "--samples", "100",         "--standard", "5",
                                         "--csv",         dir + "/r.csv", kNitrogen,   dir + "/r.lst"};
  Console console(args, true);
  const ProcessResult p = console.finish();
  ASSERT_EQ(p.status, 0) << p.err;
  const auto rows = uncertainty_rows(dir + "/r.csv");
  char line[256];
  std::snprintf(line, sizeof line,
                "estmod: uncertainty, combined table after run 5: lowest mean DO %.2f mg/L in section 4, its 5th "
                "percentile %.2f mg/L, probability the target is met in every section %.3f\r\n",
                rows.at("monte carlo/dissolved oxygen mean/5/4"),
                rows.at("monte carlo/dissolved oxygen 5th percentile/5/4"),
                rows.at("monte carlo/probability every section meets standard/5/0"));
  EXPECT_NE(console.screen().find(line), std::string::npos) << console.screen() << "\n" << line;
  EXPECT_NE(console.screen().find("estmod: uncertainty, dissolved-oxygen table after run 3: lowest mean DO "),
            std::string::npos);
}

}  // namespace
}  // namespace estmod::testing
