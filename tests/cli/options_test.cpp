// The command line into Options: every option in both spellings, the file
// names in order, "--", and the errors that leave nothing parsed.
#include "estmod/cli/options.h"

#include <gtest/gtest.h>

namespace estmod {
namespace {

// The separate and the "=" spelling are mixed with file names, so an option that took the wrong
// argument would shift the fields after it.
TEST(ParseOptions, EveryOptionLandsInItsField) {
  std::string err;
  const std::optional<Options> o =
      parse_options({"--csv", "r.csv", "deck.dat", "--svg=p.svg", "--explain", "-", "--quiet", "out.lst"}, err);
  ASSERT_TRUE(o) << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(o->csv, "r.csv");
  EXPECT_EQ(o->svg, "p.svg");
  EXPECT_EQ(o->explain, "-");
  EXPECT_TRUE(o->quiet);
  EXPECT_FALSE(o->help);
  EXPECT_FALSE(o->version);
  // The "-" after --explain was consumed as its value, so it is not among the files.
  EXPECT_EQ(o->files, (std::vector<std::string>{"deck.dat", "out.lst"}));
}

// Only the first free-standing "--" is dropped: after it "-x.dat", "--csv" and a second "--" are
// all file names. Right after --csv it is that option's value and ends nothing.
TEST(ParseOptions, FileNamesAreTakenAsTheyAre) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> files;
  } cases[] = {
      {{}, {}},
      {{"", " deck.dat "}, {"", " deck.dat "}},  // blanks are the file-name rule's to trim
      {{"-", "out.lst"}, {"-", "out.lst"}},
      {{"--", "-x.dat", "--csv", "--"}, {"-x.dat", "--csv", "--"}},
      {{"--csv", "--", "deck.dat"}, {"deck.dat"}},         // an option's file may be anything
      {{"--explain=-x", "a", "b", "c"}, {"a", "b", "c"}},  // too many is the connection's to refuse
  };
  for (const auto& c : cases) {
    std::string err;
    const std::optional<Options> o = parse_options(c.args, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->files, c.files);
  }
}

TEST(ParseOptions, HelpAndVersionInAnyPlace) {
  std::string err;
  EXPECT_TRUE(parse_options({"deck.dat", "-h"}, err)->help);
  EXPECT_TRUE(parse_options({"--help"}, err)->help);
  EXPECT_TRUE(parse_options({"a", "b", "--version"}, err)->version);
  // After "--" the word is a file name, so the flag stays unset.
  EXPECT_FALSE(parse_options({"--", "--help"}, err)->help);
  EXPECT_EQ(err, "");
  EXPECT_EQ(version_text().rfind("estmod ", 0), 0u);
}

TEST(ParseOptions, AnErrorIsOneLineAndParsesNothing) {
  // The first element spells out its type so that the list's element type can be deduced. "--help"
  // before a bad option does not rescue the line, and a flag given a value is refused.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-x"},
                                               {"--help", "--bogus"},
                                               {"--csv"},
                                               {"--svg="},
                                               {"--help=yes"},
                                               {"--csv=a", "--quiet=1"}}) {
    std::string err;
    EXPECT_FALSE(parse_options(args, err));
    // The first newline must be the last character. An empty err would pass too, since npos equals
    // the wrapped size() - 1; the next check demands text.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find("try 'estmod --help'"), std::string::npos) << err;
  }
}

}  // namespace
}  // namespace estmod
