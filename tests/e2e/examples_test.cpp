// The bundled example decks, which the README runs first: each one ends
// normally and writes the listing kept beside it (NAME.lst, numbers checked
// by hand as the README's Examples section says).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

TEST(Examples, EveryBundledDeckEndsNormally) {
  int decks = 0;
  for (const auto& f : std::filesystem::directory_iterator(ESTMOD_SOURCE_DIR "/examples")) {
    if (f.path().extension() != ".dat") continue;
    ++decks;
    SCOPED_TRACE(f.path().filename().string());
    const std::string listing = temp_dir() + "/example.lst";
    ProcessResult p = run_binary({f.path().string(), listing});
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    const std::string text = read_file(listing);
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(0, 1), "1");  // the network listing starts a page
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    std::filesystem::path expected = f.path();
    expected.replace_extension(".lst");
    ASSERT_TRUE(std::filesystem::exists(expected)) << expected;
    EXPECT_TRUE(text == read_file(expected.string())) << "listing differs from " << expected;
  }
  EXPECT_GT(decks, 0);
}

// examples/tidal.map is the whole deck map of tidal.dat as the program writes
// it today, and the README's excerpt is taken from it line for line.
TEST(Examples, TheTidalMapIsCurrentAndTheReadmeQuotesIt) {
  const std::string dir = temp_dir();
  ProcessResult p =
      run_binary({"--explain", dir + "/tidal.map", ESTMOD_SOURCE_DIR "/examples/tidal.dat", dir + "/tidal.lst"});
  EXPECT_EQ(p.status, 0);
  const std::string map = read_file(ESTMOD_SOURCE_DIR "/examples/tidal.map");
  ASSERT_FALSE(map.empty());
  EXPECT_TRUE(read_file(dir + "/tidal.map") == map) << "examples/tidal.map is not the map the program writes";

  size_t at = 0;  // the excerpt follows the map's order
  int quoted = 0;
  for (const std::string& line :
       quoted_block(read_file(ESTMOD_SOURCE_DIR "/README.md"), "Explaining a deck", "From `examples/tidal.map`")) {
    const size_t found = map.find("\n" + line + "\n", at == 0 ? 0 : at - 1);
    EXPECT_NE(found, std::string::npos) << "not in the map, or out of order: " << line;
    if (found != std::string::npos) at = found + 1;
    ++quoted;
  }
  EXPECT_GT(quoted, 10);
}

}  // namespace
}  // namespace estmod::testing
