// --svg through the real binary: the listing is the same byte for byte, the
// bundled pictures are what the binary draws, a stop still gives a whole
// picture, and a picture file that cannot be written is refused.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/deck_fixture.h"
#include "tests/support/xml_check.h"

namespace estmod::testing {
namespace {

namespace fs = std::filesystem;

std::vector<fs::path> decks() {
  std::vector<fs::path> all;
  for (const char* dir : {ESTMOD_SOURCE_DIR "/examples", ESTMOD_TESTDATA "/acceptance"})
    for (const auto& f : fs::directory_iterator(dir))
      if (f.path().extension() == ".dat") all.push_back(f.path());
  std::sort(all.begin(), all.end());
  return all;
}

TEST(SvgOption, TheListingIsUnchangedAndThePictureWhole) {
  int stops = 0, explained = 0;
  for (const fs::path& deck : decks()) {
    SCOPED_TRACE(deck.filename().string());
    const std::string dir = temp_dir();
    const ProcessResult plain = run_binary({deck.string(), dir + "/plain.lst"});
    const ProcessResult drawn = run_binary({"--svg", dir + "/p.svg", deck.string(), dir + "/drawn.lst"});
    EXPECT_EQ(drawn.status, plain.status);
    EXPECT_EQ(drawn.err, plain.err);
    EXPECT_TRUE(read_file(dir + "/drawn.lst") == read_file(dir + "/plain.lst")) << "the listing moved";
    const std::string svg = read_file(dir + "/p.svg");
    EXPECT_EQ(xml_fault(svg), "");
    EXPECT_EQ(svg.rfind("</svg>\n"), svg.size() - 7);
    // A stop with a diagnostic, and a network the listing explains (status 3).
    const size_t stop = svg.find(">The deck stopped after ");
    if (plain.status == 3) {
      EXPECT_NE(stop, std::string::npos);
      EXPECT_NE(svg.find(": its network cannot be computed; the listing says why.<", stop), std::string::npos);
      ++explained;
    } else if (plain.status != 0) {
      EXPECT_NE(stop, std::string::npos);
      EXPECT_NE(svg.find(": severe (", stop), std::string::npos);
      ++stops;
    } else {
      EXPECT_EQ(stop, std::string::npos);
    }
  }
  EXPECT_EQ(explained, 2);  // misslen, zeroseg
  EXPECT_EQ(stops, 7);  // eofnet, conv, load101, loadneg, nbr150, nobdy, nsec101
}

// The pictures beside the example listings are what the binary draws now;
// tidal-observed.svg with the example survey.
TEST(SvgOption, BundledPicturesAreCurrent) {
  const struct {
    const char* picture;
    const char* deck;
    const char* survey;
  } bundled[] = {{"tidal", "tidal", nullptr}, {"nitrogen", "nitrogen", nullptr}, {"tidal-observed", "tidal", "tidal-survey.csv"}};
  for (const auto& b : bundled) {
    SCOPED_TRACE(b.picture);
    const std::string dir = temp_dir();
    const std::string examples = ESTMOD_SOURCE_DIR "/examples/";
    std::vector<std::string> args{"--svg=" + dir + "/p.svg", examples + b.deck + ".dat", dir + "/l.lst"};
    if (b.survey != nullptr) args.insert(args.begin(), {"--observed", examples + b.survey});
    const ProcessResult p = run_binary(args);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    EXPECT_TRUE(read_file(dir + "/p.svg") == read_file(examples + b.picture + ".svg"))
        << "regenerate: estmod " << (b.survey ? "--observed examples/" + std::string(b.survey) + " " : "")
        << "--svg examples/" << b.picture << ".svg examples/" << b.deck << ".dat LISTING";
  }
}

// A deck that stops once its system card is read keeps its title; one that
// stops on the system card itself says so. The sections of each run's load
// cards are marked on its panel, and only those.
TEST(SvgOption, AStoppedDeckKeepsItsTitleAndLoadsAreMarked) {
  const std::string dir = temp_dir();
  std::string on_card_1 = read_file(ESTMOD_TESTDATA "/acceptance/conv.dat");
  on_card_1.replace(41, 2, "1O");  // NSEC, columns 41-43, not a number
  write_file(dir + "/card1.dat", on_card_1);
  const struct {
    std::string deck;
    int status;
    const char* title;
  } stops[] = {{ESTMOD_TESTDATA "/acceptance/conv.dat", 64, ">CONVERSION ERROR STOP</text>"},
               {ESTMOD_TESTDATA "/acceptance/nsec101.dat", 152, ">TOO MANY SECTIONS</text>"},
               {ESTMOD_TESTDATA "/acceptance/eofnet.dat", 24, ">END OF DECK STOP</text>"},
               {dir + "/card1.dat", 64, ">(the deck stopped before its system card was read)</text>"}};
  for (const auto& s : stops) {
    SCOPED_TRACE(s.deck);
    const ProcessResult p = run_binary({"--svg", dir + "/p.svg", s.deck, dir + "/l.lst"});
    EXPECT_EQ(p.status, s.status);
    const std::string svg = read_file(dir + "/p.svg");
    EXPECT_EQ(xml_fault(svg), "");
    EXPECT_NE(svg.find(s.title), std::string::npos);
  }
  // examples/tidal.dat: the BOD run has load cards for sections 4 and 2; the others none.
  const ProcessResult p = run_binary({"--svg", dir + "/t.svg", ESTMOD_SOURCE_DIR "/examples/tidal.dat", dir + "/t.lst"});
  ASSERT_EQ(p.status, 0);
  const std::string svg = read_file(dir + "/t.svg");
  const auto panel = [&svg](const std::string& id) {
    const size_t at = svg.find("id=\"" + id + "\"");
    return at == std::string::npos ? std::string() : svg.substr(at, svg.find("</g>\n</g>", at) - at);
  };
  const std::string bod = panel("run-2");
  const size_t loads = bod.find("<g class=\"loads\"");
  ASSERT_NE(loads, std::string::npos);
  // Sections 2 and 4 of six across 84-876: centres at 84 + (s - 0.5) x 132.
  EXPECT_EQ(bod.substr(loads, bod.find("</g>", loads) - loads),
            "<g class=\"loads\" fill=\"#444444\">\n"
            "<path d=\"M277.00 576.00 L287.00 576.00 L282.00 567.00 Z\"/>\n"
            "<path d=\"M541.00 576.00 L551.00 576.00 L546.00 567.00 Z\"/>\n");
  EXPECT_NE(bod.find(">load card</text>"), std::string::npos);
  for (const char* other : {"run-1", "run-3", "table-3"}) {
    EXPECT_NE(panel(other), "") << other;
    EXPECT_EQ(panel(other).find("loads"), std::string::npos) << other;
  }
}

TEST(SvgOption, AnEarlierPictureIsReplacedAnyOtherFileRefused) {
  const std::string dir = temp_dir();
  const std::string deck = ESTMOD_SOURCE_DIR "/examples/tidal.dat";
  const std::string svg = dir + "/p.svg", lst = dir + "/l.lst";
  ASSERT_EQ(run_binary({"--svg", svg, ESTMOD_SOURCE_DIR "/examples/nitrogen.dat", lst}).status, 0);
  ASSERT_NE(read_file(svg).find("CARBONACEOUS"), std::string::npos);
  EXPECT_EQ(run_binary({"--svg", svg, deck, lst}).status, 0);
  EXPECT_TRUE(read_file(svg) == read_file(ESTMOD_SOURCE_DIR "/examples/tidal.svg"));

  const struct {
    std::string existing;  // what the picture file holds before the run
  } refused[] = {{"notes of the survey\n"},
                 {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n"}};
  for (const auto& c : refused) {
    const std::string d = temp_dir();
    write_file(d + "/p.svg", c.existing);
    const ProcessResult p = run_binary({"--svg", d + "/p.svg", deck, d + "/l.lst"});
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find("is not an SVG picture"), std::string::npos) << p.err;
    EXPECT_EQ(read_file(d + "/p.svg"), c.existing);
    EXPECT_FALSE(fs::exists(d + "/l.lst"));
  }
}

TEST(SvgOption, APictureThatCannotBeWrittenIsRefused) {
  const std::string dir = temp_dir();
  const std::string deck = dir + "/d.dat";
  write_file(deck, read_file(ESTMOD_SOURCE_DIR "/examples/tidal.dat"));
  const std::string text = read_file(deck);
  const struct {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--svg", deck, deck, dir + "/l.lst"}, "is the deck (unit 5)"},
      {{"--svg", dir + "/l.lst", deck, dir + "/l.lst"}, "is the listing (unit 6)"},
      {{"--svg", dir + "/o", "--csv", dir + "/o", deck, dir + "/l.lst"}, "\"" + dir + "/o\""},
      {{"--svg", dir + "/none/p.svg", deck, dir + "/l.lst"}, "cannot open or create the SVG file"},
      {{"--svg"}, "--svg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.says);
    const ProcessResult p = run_binary(c.args);
    EXPECT_EQ(p.status, 2);
    EXPECT_NE(p.err.find(c.says), std::string::npos) << p.err;
    EXPECT_EQ(read_file(deck), text);
    EXPECT_FALSE(fs::exists(dir + "/l.lst"));
    EXPECT_FALSE(fs::exists(dir + "/o"));
  }
  // A device that takes nothing: the run ends, the failure is told, status 2.
  const ProcessResult full = run_binary({"--svg", "/dev/full", deck, dir + "/l.lst"});
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "estmod: the SVG file \"/dev/full\" could not be written: No space left on device\n");
}

}  // namespace
}  // namespace estmod::testing
