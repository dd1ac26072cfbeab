// --svg through the real binary: the listing is the same byte for byte, the
// bundled pictures are what the binary draws, a stop still gives a whole
// picture, a load card's words name its mark, a margin draws the target, and
// a picture file that cannot be written is refused.
#include <gtest/gtest.h>

#include <cstring>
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
  EXPECT_EQ(stops, 7);      // eofnet, conv, load101, loadneg, nbr150, nobdy, nsec101
}

// The pictures beside the example listings are what the binary draws now;
// tidal-observed.svg with the example survey.
TEST(SvgOption, BundledPicturesAreCurrent) {
  const struct {
    const char* picture;
    const char* deck;
    const char* survey;
  } bundled[] = {
      {"tidal", "tidal", nullptr}, {"nitrogen", "nitrogen", nullptr}, {"tidal-observed", "tidal", "tidal-survey.csv"}};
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
  const ProcessResult p =
      run_binary({"--svg", dir + "/t.svg", ESTMOD_SOURCE_DIR "/examples/tidal.dat", dir + "/t.lst"});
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

// The texts of the elements of this class inside the panel with this id, as
// the document holds them (references unresolved).
std::vector<std::string> texts_of(const std::string& svg, const std::string& id, const std::string& cls) {
  std::vector<std::string> all;
  const size_t start = svg.find("id=\"" + id + "\"");
  if (start == std::string::npos) return all;
  const size_t end = svg.find("<g class=\"panel", start);
  for (size_t at = svg.find("class=\"" + cls + "\"", start); at < end; at = svg.find("class=\"" + cls + "\"", at + 1)) {
    const size_t open = svg.find('>', at) + 1;
    all.push_back(svg.substr(open, svg.find('<', open) - open));
  }
  return all;
}

// Words punched beside a load card's fields name its mark: from the cards as
// punched, made XML text, names of one section joined. A number there (a
// slipped value, warned of) and a sequence number in columns 73-80 name
// nothing. The words change neither the listing nor the error stream.
TEST(SvgOption, ALoadCardsWordsNameItsMark) {
  const std::string dir = temp_dir();
  const std::string deck = ESTMOD_TESTDATA "/picture/dischargers.dat";
  const ProcessResult p = run_binary({"--svg", dir + "/p.svg", deck, dir + "/l.lst"});
  ASSERT_EQ(p.status, 0) << p.err;
  const std::string svg = read_file(dir + "/p.svg");
  ASSERT_EQ(xml_fault(svg), "");
  EXPECT_EQ(texts_of(svg, "run-2", "load-name"),
            (std::vector<std::string>{"HARBOR CITY STP", "NORTH SHORE SANITARY DISTRIC\u2026",
                                      "&lt;R&amp;D&gt; &quot;LAB&quot; &apos;A&apos;", "KRAFT MILL OUTFALL NO. 2",
                                      "FISH CANNERY, ICE PLANT", "CAF\u00c9 ROYAL"}));
  EXPECT_EQ(texts_of(svg, "run-3", "load-name"), std::vector<std::string>{"AERATION BARGE"});
  EXPECT_EQ(texts_of(svg, "run-1", "load-name"), std::vector<std::string>{});
  EXPECT_EQ(svg.find("999<"), std::string::npos);
  EXPECT_EQ(svg.find("SEQ00123"), std::string::npos);
  EXPECT_NE(p.err.find("columns 17-19 '999': text that no field of the card reads"), std::string::npos) << p.err;

  // The same deck with its words blanked out.
  std::string blank = read_file(deck);
  for (const char* words :
       {"HARBOR CITY STP", "NORTH SHORE SANITARY DISTRICT", "<R&D> \"LAB\" 'A'", "KRAFT MILL OUTFALL NO. 2",
        "FISH CANNERY", "ICE PLANT", "CAF\xc9 ROYAL", "AERATION BARGE"}) {
    const size_t at = blank.find(words);
    ASSERT_NE(at, std::string::npos) << words;
    blank.replace(at, std::strlen(words), std::string(std::strlen(words), ' '));
  }
  write_file(dir + "/blank.dat", blank);
  const ProcessResult q = run_binary({"--svg", dir + "/q.svg", dir + "/blank.dat", dir + "/m.lst"});
  EXPECT_EQ(q.status, p.status);
  EXPECT_EQ(q.err, p.err);
  EXPECT_TRUE(read_file(dir + "/m.lst") == read_file(dir + "/l.lst")) << "the listing moved";
  EXPECT_EQ(read_file(dir + "/q.svg").find("load-name"), std::string::npos);
}

// A margin draws the target, standard + margin, as its own labelled line
// beside the standard's, with or without an allocation; the sections below
// the target only are marked apart. The listing does not move.
TEST(SvgOption, AMarginDrawsTheTarget) {
  const std::string deck = ESTMOD_SOURCE_DIR "/examples/tidal.dat";
  const struct {
    std::vector<std::string> options;
    std::vector<std::string> target_labels, legend_has, legend_lacks;
    size_t below_standard, below_target;  // marks
  } cases[] = {
      // The tidal table's dissolved oxygen: 6.98 6.79 6.72 6.60 6.62 6.70.
      {{"--standard", "6.7"}, {}, {"Below standard"}, {"Target (standard + margin)", "Below target"}, 3, 0},
      {{"--standard", "6.7", "--margin", "0"}, {}, {"Below standard"}, {"Target (standard + margin)"}, 3, 0},
      {{"--standard", "6.7", "--margin", "0.2"},
       {"Target 6.90 mg/L"},
       {"Below standard", "Below target", "Target (standard + margin)"},
       {},
       3,
       2},
      {{"--standard", "6.5", "--margin", "0.25"}, {"Target 6.75 mg/L"}, {"Below target"}, {"Below standard"}, 0, 4},
  };
  const std::string dir = temp_dir();
  ASSERT_EQ(run_binary({deck, dir + "/plain.lst"}).status, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options[1] + (c.options.size() > 2 ? " + " + c.options[3] : ""));
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"--svg", dir + "/p.svg", deck, dir + "/l.lst"});
    const ProcessResult p = run_binary(args);
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_TRUE(read_file(dir + "/l.lst") == read_file(dir + "/plain.lst"));
    const std::string svg = read_file(dir + "/p.svg");
    ASSERT_EQ(xml_fault(svg), "");
    EXPECT_EQ(texts_of(svg, "table-3", "target-label"), c.target_labels);
    EXPECT_EQ(texts_of(svg, "table-3", "standard-label"),
              std::vector<std::string>{"Standard " + c.options[1] + (c.options[1].size() == 3 ? "0" : "") + " mg/L"});
    const size_t table = svg.find("id=\"table-3\"");
    for (const std::string& name : c.legend_has)
      EXPECT_NE(svg.find(">" + name + "<", table), std::string::npos) << name;
    for (const std::string& name : c.legend_lacks)
      EXPECT_EQ(svg.find(">" + name + "<", table), std::string::npos) << name;
    const auto marks = [&](const std::string& group) {
      const size_t at = svg.find("<g class=\"" + group + "\"", table);
      if (at == std::string::npos) return size_t{0};
      const std::string g = svg.substr(at, svg.find("</g>", at) - at);
      size_t n = 0;
      for (size_t r = g.find("<rect"); r != std::string::npos; r = g.find("<rect", r + 1)) ++n;
      return n;
    };
    EXPECT_EQ(marks("below-standard"), c.below_standard);
    EXPECT_EQ(marks("below-target"), c.below_target);
    EXPECT_EQ(svg.find("class=\"target\"") != std::string::npos, !c.target_labels.empty());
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
