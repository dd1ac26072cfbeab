// The tests of what an existing file holds: every listing this program wrote
// passes for a listing (stopped runs, LF line ends), no deck does; only a
// file that starts with the CSV header passes for a results file.
#include <gtest/gtest.h>

#include <filesystem>

#include "estmod/report/kinds.h"
#include "tests/support/corpus.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

std::vector<std::filesystem::path> data_files(const std::string& extension) { return corpus_files(extension); }

std::string with_lf(std::string text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
  return out;
}

TEST(ListingKind, EveryListingPassesWithEitherLineEnd) {
  const auto listings = data_files(".lst");
  ASSERT_GT(listings.size(), 200u);
  int checked = 0;
  for (const auto& path : listings) {
    const std::string text = read_file(path.string());
    if (text.empty()) continue;  // a run that stopped before its first line
    SCOPED_TRACE(path.filename().string());
    const std::string head = text.substr(0, 4096);
    EXPECT_TRUE(report::is_listing_head(head));
    EXPECT_TRUE(report::is_listing_head(with_lf(head)));
    ++checked;
  }
  EXPECT_GT(checked, 200);
}

TEST(ListingKind, NoDeckPasses) {
  const auto decks = data_files(".dat");
  ASSERT_GT(decks.size(), 200u);
  for (const auto& path : decks) {
    SCOPED_TRACE(path.filename().string());
    EXPECT_FALSE(report::is_listing_head(read_file(path.string()).substr(0, 4096)));
  }
}

TEST(ListingKind, ALineOutOfPlaceFails) {
  const std::string listing = read_file(ESTMOD_TESTDATA "/acceptance/est3.lst");
  const std::string head = listing.substr(0, 200);
  ASSERT_TRUE(report::is_listing_head(head));
  std::string title_short = head, heading_moved = head, mixed_ends = head;
  title_short.erase(50, 1);
  heading_moved.insert(head.find("**SYSTEM"), " ");
  mixed_ends.erase(head.find("\r\n\r\n\r\n"), 1);
  for (const std::string& text : {title_short, heading_moved, mixed_ends, head.substr(0, 120), std::string("1\r\n"),
                                  std::string(), with_lf(head).substr(1)})
    EXPECT_FALSE(report::is_listing_head(text)) << text;
}

TEST(CsvKind, OnlyTheHeaderOfThisProgramPasses) {
  const std::string header = "run,table,section,quantity,unit,value";
  EXPECT_TRUE(report::is_csv_head(header + "\r\n1,results,1,chlorides,mg/L,1\r\n"));
  EXPECT_TRUE(report::is_csv_head(header + "\r\n"));
  EXPECT_TRUE(report::is_csv_head(header + "\n"));
  for (const std::string& text : {header, header + ",extra\r\n", std::string("run,table\r\n"), std::string("\"run\",table,section,quantity,unit,value\r\n"),
                                  std::string("section,value\r\n1,2\r\n"), std::string()})
    EXPECT_FALSE(report::is_csv_head(text)) << text;
}

}  // namespace
}  // namespace estmod::testing
