// --observed through the binary: a survey held against the runs, its three
// tables in the CSV file read back by Python's csv module, the summary on a
// terminal, the warnings, and every kind of bad survey file refused with
// status 2 before any file is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/console.h"
#include "tests/support/csv_rows.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

const std::string kTidal = ESTMOD_SOURCE_DIR "/examples/tidal.dat";
const std::string kJcon4 = ESTMOD_TESTDATA "/acceptance/jcon4.dat";

// The row of a table for a quantity (and a section); a failure when there is none.
const Row* find(const std::vector<Row>& rows, const std::string& table, const std::string& quantity, int section = 0) {
  for (const Row& r : rows)
    if (r.table == table && r.quantity == quantity && r.section == section) return &r;
  ADD_FAILURE() << "no row " << table << ", " << quantity << ", section " << section;
  static const Row kNone{};
  return &kNone;
}

std::string fixed(double v, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

// A survey of the deck's own values as its listing prints them (F14.3 for a
// results block, F9.2 for a table), taken from the CSV file of a plain run:
// the last run of each kind, the deficit and dissolved oxygen of the last
// combined table, else of the last dissolved-oxygen table.
struct OwnValues {
  std::string survey = "section,quantity,value\n";
  std::map<std::string, int> run;  // the run each quantity must be held against
  int sections = 0;
};

OwnValues own_values(const std::vector<Row>& rows) {
  std::map<std::pair<std::string, int>, std::string> last;
  OwnValues o;
  for (const std::string table : {"results", "dissolved oxygen", "combined"})
    for (const Row& r : rows) {
      if (r.table != table) continue;
      std::string q = r.quantity == "total deficit" ? "deficit" : r.quantity;
      const bool of_table = table != "results";
      if (of_table && q != "deficit" && q != "dissolved oxygen") continue;
      if (!of_table && q.find("deficit") != std::string::npos) continue;
      last[{q, r.section}] = fixed(r.value, of_table ? 2 : 3);
      o.run[q] = r.run;
      o.sections = std::max(o.sections, r.section);
    }
  for (const auto& [key, value] : last) o.survey += std::to_string(key.second) + "," + key.first + "," + value + "\n";
  return o;
}

TEST(Survey, TheListingsOwnValuesFitToWithinItsRounding) {
  for (const std::string& deck : {kTidal, kJcon4}) {
    SCOPED_TRACE(deck);
    const std::string dir = temp_dir();
    const ProcessResult plain = run_binary({"--csv", dir + "/plain.csv", deck, dir + "/plain.lst"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const OwnValues own = own_values(read_back(dir + "/plain.csv"));
    write_file(dir + "/own.csv", own.survey);
    const ProcessResult held =
        run_binary({"--observed", dir + "/own.csv", "--csv", dir + "/held.csv", deck, dir + "/held.lst"});
    ASSERT_EQ(held.status, 0) << held.err;
    EXPECT_EQ(held.err, plain.err);
    EXPECT_TRUE(read_file(dir + "/held.lst") == read_file(dir + "/plain.lst")) << "the listing moved";
    // The runs' rows are as before; the survey's tables follow them.
    const std::string before = read_file(dir + "/plain.csv"), after = read_file(dir + "/held.csv");
    EXPECT_EQ(after.substr(0, before.size()), before);
    const std::vector<Row> rows = read_back(dir + "/held.csv");
    const int quantities = deck == kJcon4 ? 5 : 4;  // tidal has no nitrogenous BOD
    ASSERT_EQ(static_cast<int>(own.run.size()), quantities);
    for (const auto& [q, run] : own.run) {
      SCOPED_TRACE(q);
      const double rounding = q == "deficit" || q == "dissolved oxygen" ? 0.005 : 0.0005;
      EXPECT_EQ(find(rows, "fit", q + " sections")->value, own.sections);
      for (const char* stat : {" mean error", " mean absolute error", " root mean square error"}) {
        const Row* r = find(rows, "fit", q + stat);
        EXPECT_EQ(r->run, run);
        EXPECT_LE(std::abs(r->value), rounding * 1.0001) << stat;
      }
      EXPECT_GE(find(rows, "fit", q + " mean absolute error")->value,
                std::abs(find(rows, "fit", q + " mean error")->value));
    }
  }
}

// Worked by hand from the listing of examples/tidal.dat (BOD of run 2: 1.475,
// 1.316 and 1.171 in sections 1, 2 and 4; dissolved oxygen of the table after
// run 3: 6.98 in section 1, 6.60 in section 4), its values good to its rounding.
//   BOD errors: 1.475 - 1.6 = -0.125, 1.316 - 1.2 = 0.116, 1.171 - 1.1 = 0.071;
//     mean 0.062/3 = 0.020667, absolute 0.312/3 = 0.104,
//     root mean square sqrt(0.034122/3) = 0.106649, relative 100 x 0.312/3.9 = 8 %.
//   DO errors: 6.98 - 7.1 = -0.12, 6.60 - 6.5 = 0.10; mean -0.01, absolute 0.11,
//     root mean square sqrt(0.0244/2) = 0.110454, relative 100 x 0.22/13.6 = 1.6176 %.
const char kHandSurvey[] =
    "date,section,station,quantity,value\n"
    "2026-07-14,1,mouth,BOD,1.5\n"
    "2026-07-14,1,mouth,BOD,1.7\n"
    "2026-07-14,2,mill,BOD,1.2\n"
    "2026-07-14,4,outfall,BOD,1.0\n"
    "2026-07-15,4,outfall,BOD,1.1\n"
    "2026-07-16,4,outfall,BOD,1.2\n"
    "2026-07-14,1,mouth,dissolved oxygen,7.1\n"
    "2026-07-14,4,outfall,dissolved oxygen,6.4\n"
    "2026-07-15,4,outfall,dissolved oxygen,6.6\n";

TEST(Survey, StatisticsWorkedByHand) {
  const std::string dir = temp_dir();
  write_file(dir + "/s.csv", kHandSurvey);
  const ProcessResult p = run_binary({"--observed", dir + "/s.csv", "--csv", dir + "/r.csv", kTidal, dir + "/l.lst"});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_EQ(p.err, "");
  const std::vector<Row> rows = read_back(dir + "/r.csv");
  const struct {
    const char* quantity;
    double value, tolerance;
    int run;
  } fit[] = {
      {"BOD mean error", 0.020667, 0.0006, 2},
      {"BOD mean absolute error", 0.104, 0.0006, 2},
      {"BOD root mean square error", 0.106649, 0.0006, 2},
      {"BOD relative error", 8.0, 0.04, 2},
      {"BOD sections", 3, 0, 2},
      {"dissolved oxygen mean error", -0.01, 0.0051, 3},
      {"dissolved oxygen mean absolute error", 0.11, 0.0051, 3},
      {"dissolved oxygen root mean square error", 0.110454, 0.0051, 3},
      {"dissolved oxygen relative error", 1.6176, 0.08, 3},
      {"dissolved oxygen sections", 2, 0, 3},
  };
  for (const auto& f : fit) {
    SCOPED_TRACE(f.quantity);
    const Row* r = find(rows, "fit", f.quantity);
    EXPECT_NEAR(r->value, f.value, f.tolerance);
    EXPECT_EQ(r->run, f.run);
  }
  const struct {
    int section;
    const char* quantity;
    float value;
  } observed[] = {
      {1, "BOD", 1.6f},
      {1, "BOD lowest", 1.5f},
      {1, "BOD highest", 1.7f},
      {1, "BOD observations", 2},
      {4, "BOD", 1.1f},
      {4, "BOD observations", 3},
      {2, "BOD lowest", 1.2f},
      {4, "dissolved oxygen", 6.5f},
      {4, "dissolved oxygen lowest", 6.4f},
      {4, "dissolved oxygen highest", 6.6f},
      {4, "dissolved oxygen observations", 2},
  };
  for (const auto& o : observed) {
    SCOPED_TRACE(o.quantity);
    EXPECT_EQ(find(rows, "observed", o.quantity, o.section)->value, o.value);
  }
  // Residuals, section by section: the model's value as its own rows give it (the BOD of run 2,
  // the dissolved oxygen of the table after run 3), the observed mean, and model minus mean.
  const struct {
    int section;
    const char* quantity;
    const char* model_table;
    double residual;
    int run;
  } residuals[] = {
      {1, "BOD", "results", -0.125, 2},
      {2, "BOD", "results", 0.116, 2},
      {4, "BOD", "results", 0.071, 2},
      {1, "dissolved oxygen", "dissolved oxygen", -0.12, 3},
      {4, "dissolved oxygen", "dissolved oxygen", 0.10, 3},
  };
  int residual_rows = 0;
  for (const Row& r : rows) residual_rows += r.table == "residuals";
  EXPECT_EQ(residual_rows, 3 * 5);
  for (const auto& e : residuals) {
    SCOPED_TRACE(std::string(e.quantity) + " in section " + std::to_string(e.section));
    const Row* model = find(rows, "residuals", std::string(e.quantity) + " model", e.section);
    const Row* mean = find(rows, "residuals", std::string(e.quantity) + " observed mean", e.section);
    const Row* residual = find(rows, "residuals", std::string(e.quantity) + " residual", e.section);
    for (const Row* r : {model, mean, residual}) {
      EXPECT_EQ(r->run, e.run);
      EXPECT_EQ(r->unit, "mg/L");
    }
    EXPECT_EQ(model->text, find(rows, e.model_table, e.quantity, e.section)->text);
    EXPECT_EQ(mean->value, find(rows, "observed", e.quantity, e.section)->value);
    EXPECT_NEAR(residual->value, e.residual, e.run == 2 ? 0.0006 : 0.0051);
    EXPECT_NEAR(residual->value, double(model->value) - double(mean->value), 1e-6);
  }
  // Sections without observations have no rows; no quantity the survey lacks has a fit.
  for (const Row& r : rows) {
    if (r.table == "observed" || r.table == "residuals") {
      EXPECT_TRUE(r.section == 1 || r.section == 2 || r.section == 4) << r.section;
    }
    if (r.table == "residuals") {
      EXPECT_TRUE(r.quantity.starts_with("BOD ") || r.quantity.starts_with("dissolved oxygen ")) << r.quantity;
    }
    if (r.table == "fit") {
      EXPECT_TRUE(r.quantity.starts_with("BOD ") || r.quantity.starts_with("dissolved oxygen ")) << r.quantity;
    }
  }
}

TEST(Survey, TheSummaryGivesALinePerQuantity) {
  const std::string dir = temp_dir();
  write_file(dir + "/s.csv", std::string(kHandSurvey) + "2026-07-14,3,outfall,nitrogenous BOD,0.4\n");
  Console console({"--observed", dir + "/s.csv", kTidal, dir + "/l.lst"}, true);
  const ProcessResult p = console.finish();
  EXPECT_EQ(p.status, 0);
  const std::string& screen = console.screen();
  EXPECT_NE(screen.find("estmod: BOD: 6 observations in 3 sections; RMSE 0.11 mg/L, mean error 0.02 mg/L\r\n"),
            std::string::npos)
      << screen;
  EXPECT_NE(
      screen.find("estmod: dissolved oxygen: 3 observations in 2 sections; RMSE 0.11 mg/L, mean error -0.01 mg/L\r\n"),
      std::string::npos)
      << screen;
  EXPECT_NE(screen.find("estmod: nitrogenous BOD: 1 observation; no run of the deck computed it\r\n"),
            std::string::npos)
      << screen;
}

TEST(Survey, RowsTheDeckCannotUseAreWarnedOfNotCounted) {
  const std::string dir = temp_dir();
  write_file(dir + "/s.csv",
             "section,quantity,value\n"
             "1,BOD,1.5\n"
             "9,BOD,1.0\n"       // line 3: the tidal network has 6 sections
             "0,chlorides,10\n"  // line 4
             "7,dissolved oxygen,6\n"
             "3,nitrogenous BOD,0.5\n");
  const ProcessResult p = run_binary({"--observed", dir + "/s.csv", "--csv", dir + "/r.csv", kTidal, dir + "/l.lst"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, "estmod: warning: the survey \"" + dir +
                       "/s.csv\" line 3: section 9 is not one of the deck's 6 sections "
                       "(NSEC, columns 41-43 of card 1); the row is not used, nor are 2 more rows for sections the "
                       "deck does not have\n"
                       "estmod: warning: the survey \"" +
                       dir +
                       "/s.csv\" observes nitrogenous BOD (1 row) but the deck gave "
                       "no nitrogenous BOD run to hold it against\n");
  const std::vector<Row> rows = read_back(dir + "/r.csv");
  EXPECT_EQ(find(rows, "fit", "BOD sections")->value, 1);
  EXPECT_FLOAT_EQ(find(rows, "fit", "BOD mean error")->value, find(rows, "results", "BOD", 1)->value - 1.5f);
  for (const Row& r : rows) EXPECT_FALSE(r.table == "observed" && r.section > 6);
  // The nitrogenous BOD is listed as observed, held against no run.
  EXPECT_EQ(find(rows, "observed", "nitrogenous BOD", 3)->run, 0);

  const ProcessResult quiet = run_binary({"--quiet", "--observed", dir + "/s.csv", kTidal, dir + "/q.lst"});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
}

// Observed means that sum to zero leave the relative error undefined: not a number.
TEST(Survey, ARelativeErrorOverObservedMeansSummingToZeroIsNotANumber) {
  const std::string dir = temp_dir();
  write_file(dir + "/s.csv", "section,quantity,value\n1,deficit,0.5\n2,deficit,-0.25\n2,deficit,-0.75\n");
  const ProcessResult p = run_binary({"--observed", dir + "/s.csv", "--csv", dir + "/r.csv", kTidal, dir + "/l.lst"});
  ASSERT_EQ(p.status, 0) << p.err;
  const std::vector<Row> rows = read_back(dir + "/r.csv");
  EXPECT_EQ(find(rows, "fit", "deficit relative error")->text, "nan");
  EXPECT_EQ(find(rows, "observed", "deficit", 2)->value, -0.5f);
  // The errors themselves are defined: 0.990 - 0.5 and 1.153 + 0.5, from the listing's table.
  EXPECT_NEAR(find(rows, "fit", "deficit mean error")->value, (0.490 + 1.653) / 2, 0.006);
}

// A deck of many runs draws the last run of each constituent: jcon4.dat with
// its last run card repeated twelve times more (32 panels) keeps the
// nitrogenous BOD run 4, not the carbonaceous BOD run 2 the survey's BOD is
// held against, and says so; the dissolved oxygen is drawn on the last table.
TEST(Survey, APanelThatIsNotDrawnIsNamed) {
  std::vector<std::string> cards;
  {
    const std::string deck = read_file(kJcon4);
    size_t at = 0;
    for (size_t end; (end = deck.find('\n', at)) != std::string::npos; at = end + 1)
      cards.push_back(deck.substr(at, end - at));
  }
  ASSERT_EQ(cards.back(), "   1");
  ASSERT_EQ(cards[cards.size() - 5], " 2 0");
  std::string deck;
  for (size_t i = 0; i + 1 < cards.size(); ++i) deck += cards[i] + "\n";
  for (int k = 0; k < 12; ++k)
    for (size_t i = cards.size() - 5; i + 1 < cards.size(); ++i) deck += cards[i] + "\n";
  deck += cards.back() + "\n";
  const std::string dir = temp_dir();
  write_file(dir + "/many.dat", deck);
  write_file(dir + "/s.csv", "section,quantity,value\n1,BOD,3\n2,dissolved oxygen,5\n");
  const ProcessResult p = run_binary({"--observed", dir + "/s.csv", "--svg", dir + "/p.svg", "--csv", dir + "/r.csv",
                                      dir + "/many.dat", dir + "/l.lst"});
  ASSERT_EQ(p.status, 0) << p.err;
  const std::string svg = read_file(dir + "/p.svg");
  EXPECT_NE(svg.find("drawn: the last run of each constituent"), std::string::npos);
  EXPECT_EQ(svg.find("id=\"run-2\""), std::string::npos);
  EXPECT_NE(svg.find(">The observed BOD is held against run 2, whose panel is not drawn; the CSV file holds its fit.<"),
            std::string::npos);
  EXPECT_EQ(svg.find("The observed dissolved oxygen"), std::string::npos);
  const size_t last_table = svg.find("id=\"table-18\"");
  ASSERT_NE(last_table, std::string::npos);
  EXPECT_NE(svg.find("<g class=\"observed\" data-quantity=\"dissolved oxygen\">", last_table), std::string::npos);
  const std::vector<Row> rows = read_back(dir + "/r.csv");
  EXPECT_EQ(find(rows, "fit", "BOD sections")->run, 2);
  EXPECT_EQ(find(rows, "fit", "dissolved oxygen sections")->run, 18);
}

// An allocation finishes the outputs after its own runs: the survey's tables
// still reach the CSV file, after the deck's rows, and the fit is the same.
TEST(Survey, BesideAnAllocationTheSurveyStillReachesTheOutputs) {
  const std::string dir = temp_dir();
  const std::string nitrogen = ESTMOD_SOURCE_DIR "/examples/nitrogen.dat";
  write_file(dir + "/s.csv", "section,quantity,value\n4,dissolved oxygen,5.3\n3,nitrogenous BOD,2.1\n");
  const ProcessResult alone =
      run_binary({"--observed", dir + "/s.csv", "--csv", dir + "/a.csv", nitrogen, dir + "/a.lst"});
  ASSERT_EQ(alone.status, 0) << alone.err;
  const ProcessResult both = run_binary({"--observed", dir + "/s.csv", "--csv", dir + "/b.csv", "--standard", "5",
                                         "--allocate", dir + "/b.alloc", nitrogen, dir + "/b.lst"});
  ASSERT_EQ(both.status, 0) << both.err;
  std::vector<Row> with_allocation;
  for (const Row& r : read_back(dir + "/b.csv"))
    if (r.table == "observed" || r.table == "fit") with_allocation.push_back(r);
  std::vector<Row> without;
  for (const Row& r : read_back(dir + "/a.csv"))
    if (r.table == "observed" || r.table == "fit") without.push_back(r);
  ASSERT_EQ(with_allocation.size(), without.size());
  ASSERT_FALSE(without.empty());
  for (size_t i = 0; i < without.size(); ++i) {
    EXPECT_EQ(with_allocation[i].quantity, without[i].quantity);
    EXPECT_EQ(with_allocation[i].text, without[i].text);
  }
  EXPECT_EQ(find(without, "fit", "dissolved oxygen sections")->run, 5);  // the combined table
  EXPECT_EQ(find(without, "fit", "nitrogenous BOD sections")->run, 4);
}

// A results file with the survey's tables, the nitrogenous runs and the
// total deficit is one of this program's: a later run may replace it.
TEST(Survey, AResultsFileWithTheSurveysTablesIsReplacedByTheNextRun) {
  const std::string dir = temp_dir();
  write_file(dir + "/s.csv", std::string(kHandSurvey) + "2026-07-14,3,outfall,nitrogenous BOD,0.4\n");
  for (const std::string& deck : {kJcon4, kTidal}) {
    SCOPED_TRACE(deck);
    const ProcessResult p = run_binary({"--observed", dir + "/s.csv", "--csv", dir + "/r.csv", deck, dir + "/l.lst"});
    EXPECT_EQ(p.status, 0) << p.err;
    EXPECT_NE(read_file(dir + "/r.csv").find(",fit,,"), std::string::npos);
    EXPECT_NE(read_file(dir + "/r.csv").find(",residuals,1,BOD residual,mg/L,"), std::string::npos);
  }
  EXPECT_NE(read_file(dir + "/r.csv").find("\r\n,observed,3,nitrogenous BOD,mg/L,0.4\r\n"), std::string::npos);
}

// What a survey file may hold besides the plain case: a byte-order mark,
// CR LF, quoted fields with doubled quotes, commas and line ends, the
// columns in any order and in capitals, empty lines and rows of empty fields.
TEST(Survey, QuotedFieldsMarksAndLineEndsAreRead) {
  const std::string dir = temp_dir();
  write_file(dir + "/s.csv",
             "\xEF\xBB\xBFValue,\"notes\",Quantity , SECTION\r\n"
             "\"1.25\",\"at the \"\"old\"\" mill, ebb\",BOD,\"2\"\r\n"
             "\r\n"
             ",,,\r\n"
             "1.35,\"two\r\nlines\",bod,2\r\n"
             "6.5,,Dissolved Oxygen,4");  // no line end after the last row
  const ProcessResult p = run_binary({"--observed", dir + "/s.csv", "--csv", dir + "/r.csv", kTidal, dir + "/l.lst"});
  ASSERT_EQ(p.status, 0) << p.err;
  const std::vector<Row> rows = read_back(dir + "/r.csv");
  EXPECT_EQ(find(rows, "observed", "BOD", 2)->value, 1.3f);
  EXPECT_EQ(find(rows, "observed", "BOD observations", 2)->value, 2);
  EXPECT_EQ(find(rows, "observed", "dissolved oxygen", 4)->value, 6.5f);

  // A line number after a quoted field of two lines counts both.
  write_file(dir + "/bad.csv", "section,notes,quantity,value\n1,\"a\nb\",BOD,1\n2,,BOD,x\n");
  const ProcessResult bad = run_binary({"--observed", dir + "/bad.csv", kTidal, dir + "/l.lst"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("line 4, column 4 (value): 'x' is not a number"), std::string::npos) << bad.err;
}

TEST(Survey, ABadFileIsRefusedBeforeAnyFileIsWritten) {
  const struct {
    const char* what;
    std::string text;
    std::string says;  // what the diagnostic says after the file's name
  } cases[] = {
      {"empty", "", "holds no header; its first line names the columns section, quantity and value"},
      {"no value column", "section,quantity,amount\n1,BOD,2\n",
       "line 1, the header (the first line) has no column value"},
      {"a column named twice", "section,value,quantity,Value\n",
       "line 1, the header names the column value twice (columns 2 and 4)"},
      {"value not a number", "section,quantity,value\n1,BOD,1.5\n2,BOD,1;5\n",
       "line 3, column 3 (value): '1;5' is not a number"},
      {"value blank", "section,quantity,value\n2,BOD, \n", "line 2, column 3 (value): ' ' is not a number"},
      {"value not finite", "section,quantity,value\n2,BOD,nan\n", "line 2, column 3 (value): 'nan' is not a number"},
      {"section not a number", "quantity,section,value\nBOD,two,1\n",
       "line 2, column 2 (section): 'two' is not a section number (a whole number)"},
      {"section not whole", "section,quantity,value\n2.5,BOD,1\n",
       "line 2, column 1 (section): '2.5' is not a section number"},
      {"unknown quantity", "section,quantity,value\n1,oxygen,7\n",
       "line 2, column 2 (quantity): 'oxygen' is not a quantity of a survey: chlorides, BOD, nitrogenous BOD, deficit "
       "or "
       "dissolved oxygen"},
      {"a row too short", "section,quantity,value\n1,BOD\n", "line 2, has 2 columns; its value is column 3"},
      {"a quote not closed", "section,quantity,value\n1,BOD,\"1.5\n",
       "line 2, the quoted field of column 3 is not closed before the end of the file"},
      {"text after a closing quote", "section,quantity,value\n1,\"BOD\"x,1\n",
       "line 2, column 2 has text after its closing quote"},
      {"a quote inside a field", "section,quantity,value\n1,B\"OD,1\n",
       "line 2, column 2 holds a quote but does not begin with one"},
      {"UTF-16", std::string("\xFF\xFEs\0e\0", 6), "line 1, is UTF-16 text; save it as UTF-8"},
      // Values the sums and squares of the statistics would take past the largest number.
      {"value past single precision", "section,quantity,value\n1,BOD,1e308\n1,BOD,1e308\n",
       "line 2, column 3 (value): '1e308' is past the range of the model's values (single precision: at most 3.4e38 "
       "in magnitude)"},
      {"negative value past single precision", "section,quantity,value\n2,chlorides,-3.5e38\n",
       "line 2, column 3 (value): '-3.5e38' is past the range"},
      {"bytes shown as they are safe", "section,quantity,value\n1,\x01\xE9t\xC3\xA9,1\n",
       "line 2, column 2 (quantity): '\\x01\\xE9t\\xC3\\xA9' is not a quantity"},
  };
  const std::string dir = temp_dir();
  const std::string listing = dir + "/old.lst";
  struct stat st {};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(dir + "/s.csv", c.text);
    write_file(listing, "an earlier listing\r\n");
    const ProcessResult p = run_binary(
        {"--observed", dir + "/s.csv", "--csv", dir + "/new.csv", "--svg", dir + "/new.svg", kTidal, listing});
    EXPECT_EQ(p.status, 2);
    EXPECT_EQ(p.err.rfind("estmod: the survey \"" + dir + "/s.csv\" " + c.says, 0), 0u) << p.err;
    EXPECT_NE(p.err.find("; nothing was written\n"), std::string::npos) << p.err;
    EXPECT_EQ(read_file(listing), "an earlier listing\r\n");
    EXPECT_NE(stat((dir + "/new.csv").c_str(), &st), 0) << "the CSV file was created";
    EXPECT_NE(stat((dir + "/new.svg").c_str(), &st), 0) << "the picture was created";
  }

  // Not there, a directory, and an output that is the survey itself.
  const ProcessResult missing = run_binary({"--observed", dir + "/none.csv", kTidal, listing});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err, "estmod: cannot open the survey \"" + dir + "/none.csv\": No such file or directory\n");
  const ProcessResult directory = run_binary({"--observed", dir, kTidal, listing});
  EXPECT_EQ(directory.status, 2);
  EXPECT_EQ(directory.err, "estmod: cannot read the survey \"" + dir + "\": Is a directory\n");
  write_file(dir + "/s.csv", kHandSurvey);
  const ProcessResult itself =
      run_binary({"--observed", dir + "/s.csv", "--csv", dir + "/./s.csv", kTidal, dir + "/new.lst"});
  EXPECT_EQ(itself.status, 2);
  EXPECT_EQ(itself.err, "estmod: the CSV file \"" + dir + "/./s.csv\" is the survey \"" + dir +
                            "/s.csv\" itself; nothing was written\n");
  EXPECT_EQ(read_file(dir + "/s.csv"), kHandSurvey);
  EXPECT_NE(stat((dir + "/new.lst").c_str(), &st), 0) << "the listing was created";
}

// The survey is read before the outputs are opened; a survey file removed in
// between (another run replacing it) frees its inode, and a file made then,
// as the CSV file here, may be given that number. The survey's identity stays
// its own file's for as long as the run holds the survey, so the CSV file is
// not taken for it.
TEST(Survey, AFileMadeAfterTheSurveyWasRemovedIsNotTakenForIt) {
  const std::string dir = temp_dir();
  const std::string survey = dir + "/s.csv", csv = dir + "/o.csv";
  write_file(survey, kHandSurvey);
  Console console({"--observed", survey, "--csv", csv, kTidal});
  ASSERT_TRUE(console.expect("UNIT 6? ")) << console.screen();
  ASSERT_EQ(std::remove(survey.c_str()), 0);
  write_file(csv, "");
  console.type(dir + "/l.lst\n");
  const ProcessResult p = console.finish();
  EXPECT_EQ(p.status, 0) << console.screen();
  EXPECT_EQ(console.screen().find("is the survey"), std::string::npos) << console.screen();
  // The CSV file holds the survey as it was read.
  EXPECT_EQ(find(read_back(csv), "observed", "BOD", 1)->value, 1.6f);
}

// A survey's name shown escaped in every diagnostic and warning of it, so
// that no name forges a line or moves the terminal's cursor.
TEST(Survey, ItsNameIsShownEscaped) {
  const std::string dir = temp_dir();
  const std::string forged = "/s\nestmod: wrote the listing ok.lst\x1b[2J";
  const std::string shown = dir + "/s\\x0Aestmod: wrote the listing ok.lst\\x1B[2J";
  const struct {
    const char* what;
    std::string text;  // empty: no such file
    int status;
    std::string err;
  } cases[] = {
      {"not there", "", 2, "estmod: cannot open the survey \"" + shown + "\": No such file or directory\n"},
      {"refused", "section,quantity,value\n1,oxygen,7\n", 2,
       "estmod: the survey \"" + shown +
           "\" line 2, column 2 (quantity): 'oxygen' is not a quantity of a survey: chlorides, BOD, nitrogenous BOD, "
           "deficit or dissolved oxygen; nothing was written\n"},
      {"warned of", "section,quantity,value\n9,BOD,1.0\n3,nitrogenous BOD,0.5\n", 0,
       "estmod: warning: the survey \"" + shown +
           "\" line 2: section 9 is not one of the deck's 6 sections (NSEC, columns 41-43 of card 1); the row is not "
           "used\nestmod: warning: the survey \"" +
           shown + "\" observes nitrogenous BOD (1 row) but the deck gave no nitrogenous BOD run to hold it against\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove((dir + forged).c_str());
    if (!c.text.empty()) write_file(dir + forged, c.text);
    const ProcessResult p = run_binary({"--observed", dir + forged, kTidal, dir + "/l.lst"});
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.err, c.err);
  }
}

// A survey of a million rows and a field of 16 MB that no column uses is read
// in the memory of a small one.
TEST(Survey, MemoryStaysBoundedWhateverTheFile) {
  const std::string dir = temp_dir();
  std::string big = "section,quantity,value,notes\n1,BOD,1.5,\"" + std::string(16u << 20, 'x') + "\"\n";
  for (int i = 0; i < 1000000; ++i)
    big += std::to_string(i % 6 + 1) + ",dissolved oxygen,6." + std::to_string(i % 10) + ",\n";
  write_file(dir + "/big.csv", big);
  big.clear();
  big.shrink_to_fit();
  write_file(dir + "/small.csv", "section,quantity,value\n1,BOD,1.5\n");
  const ProcessResult small = run_binary({"--observed", dir + "/small.csv", kTidal, dir + "/s.lst"});
  const ProcessResult p = run_binary({"--observed", dir + "/big.csv", "--csv", dir + "/r.csv", kTidal, dir + "/l.lst"});
  ASSERT_EQ(p.status, 0) << p.err;
  EXPECT_LT(p.peak_kib, small.peak_kib + 4096) << "small survey: " << small.peak_kib << " KiB";
  const std::vector<Row> rows = read_back(dir + "/r.csv");
  EXPECT_EQ(find(rows, "observed", "dissolved oxygen observations", 1)->value, 166667);
  EXPECT_EQ(find(rows, "observed", "dissolved oxygen lowest", 1)->value, 6.0f);
  EXPECT_EQ(find(rows, "observed", "dissolved oxygen highest", 1)->value, 6.8f);  // i a multiple of 6: i % 10 is even
}

// The runs of the nitrogenous pair by their own names, the combined table's
// deficit as the total: in the CSV, and in the deck map.
TEST(RunNames, TheNitrogenousPairAndTheTotalDeficitAreNamed) {
  const std::string dir = temp_dir();
  const ProcessResult p = run_binary({"--csv", dir + "/r.csv", "--explain", dir + "/m.map", kJcon4, dir + "/l.lst"});
  ASSERT_EQ(p.status, 0) << p.err;
  std::map<int, std::string> named;
  std::vector<std::string> combined;
  for (const Row& r : read_back(dir + "/r.csv")) {
    if (r.table == "results") named[r.run] = r.quantity;
    if (r.table == "combined" && r.section == 1) combined.push_back(r.quantity);
  }
  EXPECT_EQ(named, (std::map<int, std::string>{
                       {1, "chlorides"},
                       {2, "BOD"},
                       {3, "deficit"},
                       {4, "nitrogenous BOD"},
                       {5, "nitrogenous deficit"},
                       {6, "nitrogenous deficit"},  // a run after the sequence keeps its stage
                   }));
  const std::vector<std::string> table = {"chlorides", "temperature", "total deficit", "saturation",
                                          "dissolved oxygen"};
  ASSERT_EQ(combined.size(), 10u);  // the tables after runs 5 and 6
  EXPECT_EQ(std::vector<std::string>(combined.begin(), combined.begin() + 5), table);
  EXPECT_EQ(std::vector<std::string>(combined.begin() + 5, combined.end()), table);
  const std::string map = read_file(dir + "/m.map");
  for (const char* context : {"BCC, run 2 (BOD)", "RATE, run 3 (DO deficit)", "BCC, run 4 (nitrogenous BOD)",
                              "RATE, run 5 (nitrogenous deficit)"})
    EXPECT_NE(map.find("\n  " + std::string(context) + ": "), std::string::npos) << context;
  EXPECT_EQ(map.find("run 4 (BOD)"), std::string::npos);
}

}  // namespace
}  // namespace estmod::testing
