// Label placement: a clear place is taken as offered, a taken one passed
// over, text kept inside the plot, the least covering place when none is
// clear, and a leader only for a label raised above its point.
#include "estmod/report/placement.h"

#include <gtest/gtest.h>

namespace estmod::report {
namespace {

const Box kPlot{100, 100, 500, 300};

TEST(Placement, EachLabelTakesTheFirstPlaceThatIsClear) {
  const std::vector<Place> places{{200, 200}, {200, 180}, {200, 160}};
  Placement at(kPlot);
  // Ten characters at 12 pixels: the first label takes the first place, the
  // next two the places above it, in turn.
  for (double y : {200.0, 180.0, 160.0}) EXPECT_EQ(at.place(places, 10, 12, false).y, y);
  // All three are taken: the fourth covers one of them, the first offered
  // of those that cover least.
  EXPECT_EQ(at.place(places, 10, 12, false).y, 200);
}

TEST(Placement, TextStaysInsideThePlotAndOffWhatIsDrawn) {
  const struct {
    const char* what;
    Place first, second;
    Box drawn;  // an empty box for nothing drawn
    double want_x;
  } cases[] = {
      {"past the right edge", {480, 200, Anchor::Start}, {480, 200, Anchor::End}, {}, 480},
      {"past the left edge", {110, 200, Anchor::End}, {110, 200, Anchor::Start}, {}, 110},
      {"across a line", {300, 200, Anchor::Middle}, {300, 230, Anchor::Middle}, {100, 195, 500, 198}, 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Placement at(kPlot);
    if (c.drawn.right > c.drawn.left) at.avoid(c.drawn);
    const Place p = at.place({c.first, c.second}, 20, 12, false);
    EXPECT_EQ(p.x, c.want_x);
    EXPECT_EQ(p.anchor, c.second.anchor);
    EXPECT_EQ(p.y, c.second.y);
  }
  // A mark weighs less than another label: with both places covered, the
  // one over a mark is taken.
  Placement at(kPlot);
  at.place({{200, 200}}, 10, 12, false);
  at.avoid({200, 150, 260, 170});
  EXPECT_EQ(at.place({{200, 200}, {200, 165}}, 10, 12, false).y, 165);
}

TEST(Placement, ALabelRaisedAboveItsPointHasALeaderThatLaterLabelsKeepOff) {
  Placement at(kPlot);
  // Two points 60 pixels apart whose marks' apexes are at 291; twelve
  // characters at 10 pixels are about 74 wide. The first label sits beside
  // its point: no leader.
  const auto rows = [](double x) { return std::vector<Place>{{x, 287, Anchor::Middle}, {x, 275, Anchor::Middle}}; };
  const Placed first = at.place_over(rows(200), 12, 10, false, 200, 291);
  EXPECT_EQ(first.at.y, 287);
  EXPECT_FALSE(first.leader);
  // The second would meet it: raised a row, joined by a leader from its foot
  // down to its point.
  const Placed second = at.place_over(rows(260), 12, 10, false, 260, 291);
  EXPECT_EQ(second.at.y, 275);
  ASSERT_TRUE(second.leader);
  EXPECT_EQ(second.line.bottom, 291);
  EXPECT_NEAR(second.line.top, 277.5, 1e-9);
  EXPECT_NEAR(second.line.left, 259, 1e-9);
  // A label over the leader alone goes elsewhere.
  const Place over = at.place({{255, 287, Anchor::Start}, {400, 287, Anchor::Start}}, 1, 10, false);
  EXPECT_EQ(over.x, 400);
}

}  // namespace
}  // namespace estmod::report
