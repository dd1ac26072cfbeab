// The tests of what an existing file holds, each read whole: every listing,
// results file, picture and deck map this program wrote passes for its kind
// and for no other; no deck passes, nor a file cut short or with a line out
// of place.
#include "estmod/report/kinds.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/corpus.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

using report::is_csv;
using report::is_listing;
using report::is_map;
using report::is_svg;

// A survey beside an example deck (--observed): a CSV file of the field's
// making, not of this program's.
bool is_survey(const std::filesystem::path& p) { return p.filename().string().ends_with("-survey.csv"); }

// The corpus and the bundled map of the explain tests, surveys left out.
std::vector<std::filesystem::path> data_files(const std::string& extension) {
  std::vector<std::filesystem::path> files;
  for (const auto& p : corpus_files(extension))
    if (!is_survey(p)) files.push_back(p);
  for (const auto& e : std::filesystem::directory_iterator(ESTMOD_TESTDATA "/explain"))
    if (e.path().extension() == extension) files.push_back(e.path());
  return files;
}

std::string with_lf(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

// Each kind's test, by the extension of the files it is for.
struct Kind {
  const char* extension;
  bool (*test)(std::string_view);
};
const Kind kKinds[] = {
    {".lst", is_listing},
    {".csv", is_csv},
    {".svg", is_svg},
    {".map", is_map},
};

TEST(Kinds, EveryFileOfAKindPassesForItAndForNoOther) {
  int checked = 0;
  for (const Kind& kind : kKinds) {
    for (const auto& path : data_files(kind.extension)) {
      const std::string text = read_file(path.string());
      if (text.empty()) continue;  // a run that stopped before its first line
      SCOPED_TRACE(path.filename().string());
      for (const Kind& other : kKinds) EXPECT_EQ(other.test(text), &other == &kind) << other.extension;
      ++checked;
    }
  }
  EXPECT_GT(checked, 200);
  // A survey is none of them: an output named as one is refused.
  int surveys = 0;
  for (const auto& path : corpus_files(".csv")) {
    if (!is_survey(path)) continue;
    SCOPED_TRACE(path.filename().string());
    const std::string text = read_file(path.string());
    for (const Kind& kind : kKinds) EXPECT_FALSE(kind.test(text)) << kind.extension;
    ++surveys;
  }
  EXPECT_GT(surveys, 0);
}

TEST(Kinds, NoDeckPassesForAnyKind) {
  const auto decks = data_files(".dat");
  ASSERT_GT(decks.size(), 200u);
  for (const auto& path : decks) {
    SCOPED_TRACE(path.filename().string());
    const std::string text = read_file(path.string());
    for (const Kind& kind : kKinds) EXPECT_FALSE(kind.test(text)) << kind.extension;
  }
}

TEST(ListingKind, EveryListingPassesWithLfLineEnds) {
  for (const auto& path : data_files(".lst")) {
    const std::string text = read_file(path.string());
    if (!text.empty()) {
      EXPECT_TRUE(is_listing(with_lf(text))) << path.filename();
    }
  }
}

TEST(ListingKind, ALineOutOfPlaceFails) {
  const std::string listing = read_file(ESTMOD_TESTDATA "/acceptance/est3.lst");
  const std::string head = listing.substr(0, listing.find("**SYSTEM") + 23);
  ASSERT_TRUE(is_listing(head));
  ASSERT_TRUE(is_listing(listing));
  std::string title_short = head, heading_moved = head, mixed_ends = head, mixed_later = listing;
  title_short.erase(50, 1);
  heading_moved.insert(head.find("**SYSTEM"), " ");
  mixed_ends.erase(head.find("\r\n\r\n\r\n"), 1);
  mixed_later.erase(listing.rfind("\r\n", listing.size() - 3), 1);
  for (const std::string& text :
       {title_short, heading_moved, mixed_ends, mixed_later, head.substr(0, 120), listing.substr(0, listing.size() - 1),
        std::string("1\r\n"), std::string(), with_lf(head).substr(1)})
    EXPECT_FALSE(is_listing(text)) << text.substr(0, 200);
}

TEST(CsvKind, EveryRowHasTheSixColumnsOfThisProgram) {
  const std::string header = "run,table,section,quantity,unit,value";
  const std::string rows =
      "1,results,1,chlorides,mg/L,1\r\n2,combined,12,dissolved oxygen,mg/L,-3.4028235e+38\r\n"
      "2,dissolved oxygen,3,temperature,C,nan\r\n3,results,100,BOD,mg/L,inf\r\n"
      "3,residuals,4,dissolved oxygen residual,mg/L,0.20486984\r\n";
  EXPECT_TRUE(is_csv(header + "\r\n" + rows));
  EXPECT_TRUE(is_csv(header + "\r\n"));
  EXPECT_TRUE(is_csv(header + "\n"));
  EXPECT_TRUE(is_csv(with_lf(header + "\r\n" + rows)));
  const std::string ok = header + "\r\n";
  for (const std::string& text : {
           header, header + ",extra\r\n", std::string("run,table\r\n"),
           std::string("\"run\",table,section,quantity,unit,value\r\n"), std::string("section,value\r\n1,2\r\n"),
           std::string(),
           ok + " 0 1\r\n",                                   // a run card after the header: a deck that runs
           ok + " 0 1",                                       //   the same without its line end
           ok + "1,results,1,chlorides,mg/L\r\n",             // five columns
           ok + "1,results,1,chlorides,mg/L,1,2\r\n",         // seven
           ok + "0,results,1,chlorides,mg/L,1\r\n",           // run 0
           ok + "1,results,1,nitrate,mg/L,1\r\n",             // a quantity of no table
           ok + "1,residuals,1,nitrate residual,mg/L,1\r\n",  //   nor of the survey's
           ok + "1,results,1,chlorides,g,1\r\n",              // a unit
           ok + "1,results,1,chlorides,mg/L,1.2.3\r\n",       // a value
           ok + "1,results,1,chlorides,mg/L,\r\n",            // no value
           ok + "1,results,1,chlorides,mg/L,1\n",             // an LF row in a CR LF file
           ok + "1,results,1,chlorides,mg/L,1",               // a row cut short
       })
    EXPECT_FALSE(is_csv(text)) << text;
}

TEST(SvgKind, ADocumentCutShortOrWithMoreAfterItFails) {
  const std::string doc = read_file(ESTMOD_SOURCE_DIR "/examples/tidal.svg");
  ASSERT_TRUE(is_svg(doc));
  for (const std::string& text : {doc.substr(0, doc.size() / 2), doc.substr(0, doc.size() - 1), doc + "x\n",
                                  doc.substr(doc.find('\n') + 1), std::string("<?xml version=\"1.0\"?>\n</svg>\n")})
    EXPECT_FALSE(is_svg(text)) << text.substr(0, 120);
}

TEST(MapKind, AMapCutShortOrWithALineOutOfPlaceFails) {
  const std::string map = read_file(ESTMOD_SOURCE_DIR "/examples/tidal.map");
  ASSERT_TRUE(is_map(map));
  const size_t card2 = map.find("\ncard 2\n");
  ASSERT_NE(card2, std::string::npos);
  std::string unindented = map, two_blanks = map;
  unindented.insert(card2 + 8, "DATA: a line that is not indented\n");
  two_blanks.insert(card2, "\n");
  for (const std::string& text :
       {map.substr(0, card2), map.substr(0, map.size() - 1), map + "x\n", unindented, two_blanks,
        map.substr(0, map.find("Every")), std::string("ESTMOD deck map of x.dat\n"),
        std::string(" ESTMOD deck map of x\n"), std::string(), std::string("ESTMOD deck map"),
        std::string("estmod deck map of x.dat\n"), std::string("run,table,section,quantity,unit,value\r\n")})
    EXPECT_FALSE(is_map(text)) << text.substr(0, 120);
}

}  // namespace
}  // namespace estmod::testing
