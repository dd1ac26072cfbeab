// The picture's document from hand-made records: where the values land, the
// break at a value that is not finite, the many-runs rule, the document after
// a stop, and titles of any bytes.
#include "estmod/report/svg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "estmod/report/axes.h"
#include "estmod/report/kinds.h"
#include "tests/support/xml_check.h"

namespace estmod::report {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// The elements of the document with this class, as their text.
std::vector<std::string> elements(const std::string& doc, const std::string& cls) {
  std::vector<std::string> all;
  for (size_t at = doc.find("class=\"" + cls + "\""); at != std::string::npos;
       at = doc.find("class=\"" + cls + "\"", at + 1)) {
    const size_t start = doc.rfind('<', at);
    all.push_back(doc.substr(start, doc.find('>', at) - start + 1));
  }
  return all;
}

std::string element(const std::string& doc, const std::string& cls) {
  const auto all = elements(doc, cls);
  return all.empty() ? "" : all.front();
}

// The circles of the group with this class.
std::vector<std::string> circles(const std::string& doc, const std::string& cls) {
  std::vector<std::string> all;
  const size_t start = doc.find("<g class=\"" + cls + "\"");
  if (start == std::string::npos) return all;
  const size_t end = doc.find("</g>", start);
  for (size_t at = doc.find("<circle", start); at < end; at = doc.find("<circle", at + 1))
    all.push_back(doc.substr(at, doc.find('>', at) - at + 1));
  return all;
}

double attr(const std::string& elem, const std::string& name) {
  const size_t at = elem.find(" " + name + "=\"");
  if (at == std::string::npos) return NAN;
  return std::stod(elem.substr(at + name.size() + 3));
}

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// The part of the document inside the panel with this id.
std::string panel(const std::string& doc, const std::string& id) {
  const size_t start = doc.find("id=\"" + id + "\"");
  if (start == std::string::npos) return "";
  const size_t next = doc.find("<g class=\"panel", start);
  return doc.substr(start, next == std::string::npos ? std::string::npos : next - start);
}

RunRecord results(int run, Constituent c, std::vector<float> v) {
  RunRecord r;
  r.results.run = run;
  r.results.constituent = c;
  r.results.values = std::move(v);
  return r;
}

// A deficit run with its dissolved-oxygen table: deficit d, saturation s.
RunRecord table_run(int run, const std::vector<float>& d, const std::vector<float>& s,
                    TableKind kind = TableKind::DissolvedOxygen) {
  RunRecord r = results(run, Constituent::Deficit, d);
  OxygenTable t;
  t.run = run;
  t.kind = kind;
  for (size_t i = 0; i < d.size(); ++i)
    t.rows.push_back({static_cast<int>(i) + 1, 0.0f, 20.0f, d[i], s[i], s[i] - d[i]});
  r.table = t;
  return r;
}

std::string tidal_like(Picture& p) {
  p.network({"TIDAL ESTUARY", 6});
  p.run_ended(results(1, Constituent::Chlorides, {653.85f, 2208.69f, 4144.95f, 7286.02f, 10860.15f, 14866.33f}));
  p.run_ended(results(2, Constituent::BOD, {5.1f, 6.2f, 8.4f, 9.9f, 7.0f, 4.4f}));
  p.run_ended(table_run(3, {0.99f, 1.15f, 1.15f, 1.11f, 0.90f, 0.59f}, {7.97f, 7.94f, 7.87f, 7.71f, 7.52f, 7.29f}));
  return p.document();
}

TEST(Svg, TheMinimumLiesWhereItsValueMaps) {
  Picture p;
  const std::string doc = tidal_like(p);
  ASSERT_EQ(testing::xml_fault(doc), "");
  const std::string table = panel(doc, "table-3");
  ASSERT_NE(table, "");
  const std::string plot = element(table, "plot");
  const double top = attr(plot, "y"), bottom = top + attr(plot, "height");
  const double left = attr(plot, "x"), width = attr(plot, "width");
  // DO 7.97-0.99 ... 7.29-0.59; the lowest is section 4, 7.71 - 1.11 = 6.60.
  const float low = 7.71f - 1.11f;
  std::vector<double> all;
  for (float v : {7.97f - 0.99f, 7.94f - 1.15f, 7.87f - 1.15f, low, 7.52f - 0.90f, 7.29f - 0.59f}) all.push_back(v);
  for (float v : {7.97f, 7.94f, 7.87f, 7.71f, 7.52f, 7.29f}) all.push_back(v);
  const ValueAxis axis = value_axis(all);
  EXPECT_EQ(axis.high, 9.0);  // saturation up to 7.97: 0 to 9 at 1
  const std::string ring = element(table, "minimum");
  EXPECT_NEAR(attr(ring, "cy"), to_pixel(low, axis, bottom, top), 0.006);
  EXPECT_NEAR(attr(ring, "cx"), left + 3.5 * width / 6, 0.006);
  EXPECT_NE(table.find(">Minimum 6.60 mg/L at section 4</text>"), std::string::npos);
  // The dissolved-oxygen point of section 4 lies under the ring.
  const std::vector<std::string> points = circles(table, "oxygen-points");
  ASSERT_EQ(points.size(), 6u);
  EXPECT_EQ(attr(points[3], "cx"), attr(ring, "cx"));
  EXPECT_EQ(attr(points[3], "cy"), attr(ring, "cy"));
  // Axis labels with quantity and unit, the legend, ticks of the round step.
  EXPECT_NE(table.find(">Dissolved oxygen (mg/L)</text>"), std::string::npos);
  EXPECT_NE(table.find(">Section</text>"), std::string::npos);
  EXPECT_NE(table.find(">Saturation</text>"), std::string::npos);
  EXPECT_EQ(count(table, "class=\"ytick\""), 10);  // 0 to 9
  EXPECT_EQ(count(table, "class=\"xtick\""), 6);
  EXPECT_NE(panel(doc, "run-1").find(">Chlorides (mg/L)</text>"), std::string::npos);
  EXPECT_NE(doc.find(">Run 2: BOD (mg/L)</text>"), std::string::npos);
  EXPECT_NE(doc.find(">Dissolved oxygen after run 3 (mg/L)</text>"), std::string::npos);
  EXPECT_NE(doc.find("class=\"deck-title\" font-size=\"20\" font-weight=\"bold\" fill=\"#1a1a1a\">TIDAL ESTUARY<"),
            std::string::npos);
  EXPECT_TRUE(is_svg(doc));
  EXPECT_EQ(doc.find("<script"), std::string::npos);
  EXPECT_EQ(doc.find("href"), std::string::npos);
}

TEST(Svg, AValueThatIsNotFiniteBreaksTheLine) {
  Picture p;
  p.network({"GAP", 7});
  p.run_ended(results(1, Constituent::BOD, {1.0f, 2.0f, kNaN, 4.0f, 5.0f, kInf, -kInf}));
  const std::string doc = p.document();
  ASSERT_EQ(testing::xml_fault(doc), "");
  const std::string run = panel(doc, "run-1");
  const std::string path = element(run, "values");
  EXPECT_EQ(count(path, "M"), 2) << path;  // sections 1-2, then 4-5
  EXPECT_EQ(count(path, "L"), 2) << path;
  EXPECT_EQ(circles(run, "values-points").size(), 4u);  // a point for each finite value only
  EXPECT_NE(run.find("No finite value at sections 3, 6-7"), std::string::npos);
  // No coordinate of a value that is not a number: every number is finite.
  EXPECT_EQ(doc.find("nan"), std::string::npos);
  for (const char* bad : {"\"inf", " inf", "-inf"}) EXPECT_EQ(doc.find(bad), std::string::npos) << bad;
  // The finite values set the axis: 0 to 6 at 1.
  EXPECT_EQ(count(run, "class=\"ytick\""), 7);
}

TEST(Svg, ATableNamesWhatIsNotFiniteAndShadesOnlyBetweenFiniteSections) {
  Picture p;
  p.network({"GAPS", 5});
  RunRecord r = table_run(2, {1, 2, 3, 2, 1}, {8, 8, 8, 8, 8});
  r.table->rows[1].oxygen = kNaN;      // section 2
  r.table->rows[3].saturation = kInf;  // section 4: its oxygen is finite
  p.run_ended(r);
  const std::string doc = p.document();
  ASSERT_EQ(testing::xml_fault(doc), "");
  const std::string table = panel(doc, "table-2");
  EXPECT_NE(table.find("No finite dissolved oxygen at section 2; no finite saturation at section 4 ("),
            std::string::npos);
  EXPECT_EQ(circles(table, "oxygen-points").size(), 4u);
  EXPECT_EQ(count(element(table, "oxygen"), "M"), 1);  // 3-5; section 1 alone is its point
  EXPECT_EQ(count(element(table, "oxygen"), "L"), 2);
  EXPECT_EQ(count(element(table, "deficit"), "Z"), 0);  // no neighbours both finite
  // Saturation: sections 1-3 as a line, section 5 alone as a short level mark.
  EXPECT_EQ(count(element(table, "saturation"), "M"), 2);
  EXPECT_EQ(count(element(table, "saturation"), "L"), 3);
  // The minimum is the lowest finite dissolved oxygen: 8 - 3 at section 3.
  EXPECT_NE(table.find(">Minimum 5.00 mg/L at section 3</text>"), std::string::npos);
}

TEST(Svg, AFlatOrEmptyProfileStillHasItsAxis) {
  Picture p;
  p.network({"FLAT", 3});
  p.run_ended(results(1, Constituent::Chlorides, {7.0f, 7.0f, 7.0f}));
  p.run_ended(results(2, Constituent::BOD, {kNaN, kNaN, kNaN}));
  const std::string doc = p.document();
  ASSERT_EQ(testing::xml_fault(doc), "");
  EXPECT_EQ(count(panel(doc, "run-1"), "class=\"ytick\""), 9);  // 0 to 8
  EXPECT_NE(panel(doc, "run-1").find(">8</text>"), std::string::npos);
  EXPECT_NE(panel(doc, "run-2").find("No finite value at any section"), std::string::npos);
  EXPECT_EQ(element(panel(doc, "run-2"), "values"), "");
}

TEST(Svg, AStopStillGivesTheWholeDocument) {
  Picture p;
  p.network({"STOPS IN RUN 2", 6});
  p.run_ended(results(1, Constituent::Chlorides, {1, 2, 3, 4, 5, 6}));
  p.stopped({24, "end-of-file during read, unit 5, file /tmp/a&b<c>.dat",
             "the deck ends after card 30; another card was needed for (3I2)", 30, 1});
  const std::string doc = p.document();
  ASSERT_EQ(testing::xml_fault(doc), "");
  EXPECT_EQ(doc.substr(doc.size() - 7), "</svg>\n");
  EXPECT_NE(panel(doc, "run-1"), "");
  EXPECT_EQ(count(doc, "class=\"panel"), 1);
  EXPECT_NE(doc.find(">The deck stopped after 1 run and 30 cards: severe (24)</text>"), std::string::npos);
  EXPECT_NE(doc.find(">end-of-file during read, unit 5, file /tmp/a&amp;b&lt;c&gt;.dat</text>"), std::string::npos);
  EXPECT_NE(doc.find(">the deck ends after card 30; another card was needed for (3I2)</text>"), std::string::npos);
  // The height holds the notes: the stop's last line ends inside the document.
  const double height = attr(doc.substr(doc.find("<svg")), "height");
  const size_t last = doc.rfind("class=\"stop\"");
  EXPECT_LT(attr(doc.substr(doc.rfind('<', last)), "y"), height);
}

TEST(Svg, AStopBeforeTheNetworkAndAStopTheListingExplains) {
  Picture early;
  early.stopped({64, "input conversion error, unit 5, file deck", "card 1, columns 41-43: \"1O\x01\xFF\"", 1, 0});
  const std::string a = early.document();
  ASSERT_EQ(testing::xml_fault(a), "");
  EXPECT_NE(a.find("(the deck stopped before its system card was read)"), std::string::npos);
  EXPECT_NE(a.find("No run ended"), std::string::npos);
  EXPECT_NE(a.find("card 1, columns 41-43: &quot;1O^A\xC3\xBF&quot;"), std::string::npos);

  Picture listed;
  listed.network({"", 3});
  listed.stopped(
      {3, "the deck describes a network that cannot be computed", "section 2, interface slot 4", 12, 0, true});
  const std::string b = listed.document();
  ASSERT_EQ(testing::xml_fault(b), "");
  EXPECT_NE(
      b.find(">The deck stopped after 0 runs and 12 cards: its network cannot be computed; the listing says why.<"),
      std::string::npos);
  EXPECT_NE(b.find("(deck without a title)"), std::string::npos);
}

TEST(Svg, ATitleOfAnyBytesGivesAWellFormedDocument) {
  std::string title;
  for (int b = 0; b < 256; ++b) title += static_cast<char>(b);
  for (const std::string& t : {title.substr(0, 40), title.substr(40, 40), title.substr(120, 40), title.substr(216)}) {
    Picture p;
    p.network({t, 2});
    p.run_ended(table_run(1, {1, 2}, {8, 8}));
    const std::string doc = p.document();
    EXPECT_EQ(testing::xml_fault(doc), "") << ::testing::PrintToString(t);
  }
  // Forty control characters show as eighty: the title's font shrinks to keep
  // them inside the page.
  Picture controls;
  controls.network({std::string(40, '\x01'), 2});
  const std::string c = controls.document();
  EXPECT_NE(c.find("font-size=\"10.7\" font-weight=\"bold\" fill=\"#1a1a1a\">^A^A"), std::string::npos);
  Picture p;
  p.network({"RIVER <A> & \"B\"  ", 2});
  EXPECT_NE(p.document().find("<title>RIVER &lt;A&gt; &amp; &quot;B&quot;</title>"), std::string::npos);
}

// Hundreds of run cards: the last run of each constituent and the last
// tables, with a note of what was left out; the document stays small.
TEST(Svg, HundredsOfRunsDrawTheLastOfEachAndTheLastTables) {
  Picture p;
  p.network({"MANY", 100});
  std::vector<float> v(100, 1.0f), s(100, 9.0f);
  p.run_ended(results(1, Constituent::Chlorides, v));
  p.run_ended(results(2, Constituent::BOD, v));
  for (int run = 3; run <= 400; ++run) p.run_ended(table_run(run, v, s));
  const std::string doc = p.document();
  ASSERT_EQ(testing::xml_fault(doc), "");
  EXPECT_EQ(count(doc, "class=\"panel table\""), kTablesKept);
  EXPECT_EQ(count(doc, "class=\"panel results\""), 3);
  EXPECT_NE(panel(doc, "run-1"), "");
  EXPECT_NE(panel(doc, "run-2"), "");
  EXPECT_NE(panel(doc, "run-400"), "");
  EXPECT_NE(panel(doc, "table-377"), "");
  EXPECT_EQ(panel(doc, "table-376"), "");
  EXPECT_NE(doc.find("400 runs gave 798 panels; drawn: the last run of each constituent and the last 24 of 398 "
                     "tables. The listing holds every run."),
            std::string::npos);
  EXPECT_LT(doc.size(), 2000000u);
  // Up to kEveryPanel panels, every one is drawn.
  Picture few;
  few.network({"FEW", 2});
  for (int run = 1; run <= kEveryPanel; ++run) few.run_ended(results(run, Constituent::BOD, {1, 2}));
  EXPECT_EQ(count(few.document(), "class=\"panel results\""), kEveryPanel);
  EXPECT_EQ(few.document().find("left out"), std::string::npos);
}

TEST(Svg, OwnKind) {
  EXPECT_TRUE(is_svg(Picture().document()));
  EXPECT_FALSE(is_svg("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
  EXPECT_FALSE(is_svg(""));
  EXPECT_FALSE(is_svg(std::string(kSvgHead).substr(0, 30)));
}

}  // namespace
}  // namespace estmod::report
