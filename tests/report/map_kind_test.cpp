// The test of an existing deck map: a map this program wrote passes, and no
// deck, listing or other text does, so --explain never replaces one of them.
#include <gtest/gtest.h>

#include <filesystem>

#include "estmod/report/kinds.h"
#include "tests/support/corpus.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

TEST(MapKind, OnlyAMapOfThisProgramPasses) {
  EXPECT_TRUE(report::is_map_head(read_file(ESTMOD_SOURCE_DIR "/examples/tidal.map")));
  EXPECT_TRUE(report::is_map_head(read_file(ESTMOD_TESTDATA "/explain/river.map")));
  int others = 0;
  for (const char* extension : {".dat", ".lst"})
    for (const auto& path : corpus_files(extension)) {
      EXPECT_FALSE(report::is_map_head(read_file(path.string()))) << path;
      ++others;
    }
  EXPECT_GT(others, 400);
  for (const char* text : {"", "ESTMOD deck map", "estmod deck map of x.dat\n", " ESTMOD deck map of x.dat\n",
                           "run,table,section,quantity,unit,value\r\n"})
    EXPECT_FALSE(report::is_map_head(text)) << text;
}

}  // namespace
}  // namespace estmod::testing
