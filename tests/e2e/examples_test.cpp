// The bundled example decks, which the README runs first: each one ends
// normally and writes the listing kept beside it (NAME.lst, numbers checked
// by hand as the README's Examples section says).
#include <gtest/gtest.h>

#include <filesystem>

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

}  // namespace
}  // namespace estmod::testing
