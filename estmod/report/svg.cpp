// The picture's document: the heading, one panel per results block and per
// dissolved-oxygen or combined table, the notes of what was left out and of
// a stop. Positions come from the exact values; labels carry a few digits.
#include "estmod/report/svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "estmod/report/axes.h"
#include "estmod/report/placement.h"
#include "estmod/report/xmltext.h"

namespace estmod::report {

const std::string_view kSvgHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
    "<!-- estmod: results picture";

namespace {

// The page, panels stacked below the heading.
constexpr double kWidth = 900;
constexpr double kHeading = 84;
constexpr double kPlotLeft = 84;
constexpr double kPlotRight = 876;
constexpr double kPlotTop = 52;  // from the panel's top
// The tables, where the dissolved-oxygen sag is read, get the taller plots.
constexpr double kResultsPlot = 160;
constexpr double kTablePlot = 220;
constexpr double kBelowPlot = 68;  // section labels, axis title, the note of values not drawn
constexpr double kNoteLine = 20;
constexpr double kMargin = 24;
constexpr double kLabelSpacing = 28;  // between section labels, pixels
constexpr size_t kLineChars = 110;    // of a 12-pixel note line

const char* const kOxygen = "#1f5fa8";
const char* const kSaturation = "#2e8b57";
const char* const kDeficitFill = "#d5e4f4";
const char* const kMinimum = "#c62828";
const char* const kStopColour = "#8a1c1c";
const char* const kAfter = "#e07800";
const char* const kAfterText = "#b35c00";  // the allocation's minimum: its orange, dark enough to read
const char* const kStandard = "#b0004a";
const char* const kTarget = "#d6336c";

struct Series {
  const char* name;
  const char* colour;
};

Series series_of(Constituent c, bool nitrogenous) {
  switch (c) {
    case Constituent::Chlorides: return {"Chlorides", "#00838f"};
    case Constituent::BOD: return {nitrogenous ? "Nitrogenous BOD" : "BOD", "#a0522d"};
    case Constituent::Deficit: break;
  }
  return {nitrogenous ? "Nitrogenous deficit" : "DO deficit", "#6a3d9a"};
}

const char* const kLoad = "#444444";
const char* const kObserved = "#202020";
const char* const kObservedDeficit = "#8e24aa";

int index_of(Constituent c) { return static_cast<int>(c); }

// A coordinate with two decimals, appended. Written by hand: a picture of
// a hundred sections holds tens of thousands of them, and the run should not
// wait for the picture.
void put(std::string& out, double v) {
  if (!(std::abs(v) < 1e12)) {
    char buf[48];
    out.append(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%.2f", v)));
    return;
  }
  long long q = std::llround(v * 100.0);
  if (q < 0) out += '-', q = -q;
  char buf[24];
  char* e = buf + sizeof buf;
  char* p = e;
  *--p = static_cast<char>('0' + q % 10);
  *--p = static_cast<char>('0' + q / 10 % 10);
  *--p = '.';
  q /= 100;
  do *--p = static_cast<char>('0' + q % 10);
  while ((q /= 10) > 0);
  out.append(p, static_cast<size_t>(e - p));
}

std::string num(double v) {
  std::string s;
  put(s, v);
  return s;
}

// The sections listed as ranges, "3, 5-7, 9", cut short with a count of the
// rest so that the note stays on one line.
std::string section_list(const std::vector<int>& s) {
  std::string out;
  size_t i = 0;
  int listed = 0;
  while (i < s.size()) {
    size_t j = i;
    while (j + 1 < s.size() && s[j + 1] == s[j] + 1) ++j;
    std::string part = std::to_string(s[i]);
    if (j > i) part += "-" + std::to_string(s[j]);
    if (out.size() + part.size() > 70) {
      out += " and " + std::to_string(s.size() - static_cast<size_t>(listed)) + " more";
      return out;
    }
    if (!out.empty()) out += ", ";
    out += part;
    listed += static_cast<int>(j - i + 1);
    i = j + 1;
  }
  return out;
}

class Writer {
 public:
  std::string out;

  void text(double x, double y, std::string_view content, std::string_view attrs) {
    out += "<text x=\"";
    put(out, x);
    out += "\" y=\"";
    put(out, y);
    out += '"';
    if (!attrs.empty()) out += ' ', out += attrs;
    out += '>';
    out += content;
    out += "</text>\n";
  }
  void line(double x1, double y1, double x2, double y2, std::string_view attrs) {
    out += "<line x1=\"";
    put(out, x1);
    out += "\" y1=\"";
    put(out, y1);
    out += "\" x2=\"";
    put(out, x2);
    out += "\" y2=\"";
    put(out, y2);
    out += "\" ";
    out += attrs;
    out += "/>\n";
  }
  void rect(double x, double y, double w, double h, std::string_view attrs) {
    out += "<rect x=\"";
    put(out, x);
    out += "\" y=\"";
    put(out, y);
    out += "\" width=\"";
    put(out, w);
    out += "\" height=\"";
    put(out, h);
    out += "\" ";
    out += attrs;
    out += "/>\n";
  }
  void circle(double cx, double cy, double r, std::string_view attrs) {
    out += "<circle cx=\"";
    put(out, cx);
    out += "\" cy=\"";
    put(out, cy);
    out += "\" r=\"";
    put(out, r);
    out += '"';
    if (!attrs.empty()) out += ' ', out += attrs;
    out += "/>\n";
  }
};

// A point of a path: "x y".
void put_point(std::string& d, double x, double y) {
  put(d, x);
  d += ' ';
  put(d, y);
}

struct Point {
  double x, y;
};

// A closed outline through the points: "M x y L x y ... Z".
void put_polygon(std::string& d, std::initializer_list<Point> points) {
  const char* step = "M";
  for (const Point& p : points) {
    d += step;
    put_point(d, p.x, p.y);
    step = " L";
  }
  d += " Z";
}

// One plot area: sections across, values up.
struct Frame {
  double top, bottom;
  int sections;
  ValueAxis axis;
  double x(int section) const {
    return kPlotLeft + (section - 0.5) * (kPlotRight - kPlotLeft) / sections;
  }
  double y(double v) const { return to_pixel(v, axis, bottom, top); }
};

// A legend entry: a swatch and a name.
enum class Swatch {
  Line, DashedLine, LineWithPoints, TargetLine, Fill, Ring, Load, Observed, ObservedDeficit, Below, BelowTarget
};

struct Entry {
  Swatch swatch;
  const char* colour;
  std::string name;  // plain text
};

constexpr double kLegendRow = 18;  // from one row of a legend to the next

// How far an entry takes its row.
double entry_width(const Entry& e) { return 28 + 7.0 * static_cast<double>(e.name.size()) + 22; }

// The entries in rows from the plot's left edge, an entry that would run
// past the page's margin starting the next row: at(entry, x, row) for each.
// Returns the number of rows.
template <typename At>
int lay_out(const std::vector<Entry>& entries, At at) {
  double x = kPlotLeft;
  int row = 0;
  for (const Entry& e : entries) {
    if (x > kPlotLeft && x + entry_width(e) - 22 > kWidth - kMargin) ++row, x = kPlotLeft;
    at(e, x, row);
    x += entry_width(e);
  }
  return row + 1;
}

int legend_rows(const std::vector<Entry>& entries) {
  return lay_out(entries, [](const Entry&, double, int) {});
}

// An observation's marker at (x, y): a square, or a diamond for a deficit.
void observed_marker(Writer& w, double x, double y, const char* colour, bool diamond) {
  w.out += "<path class=\"observed-mean\" d=\"";
  if (diamond)
    put_polygon(w.out, {{x, y - 6}, {x + 6, y}, {x, y + 6}, {x - 6, y}});
  else
    put_polygon(w.out, {{x - 4.5, y - 4.5}, {x + 4.5, y - 4.5}, {x + 4.5, y + 4.5}, {x - 4.5, y + 4.5}});
  w.out += std::string("\" fill=\"") + colour + "\" stroke=\"#ffffff\" stroke-width=\"0.8\"/>\n";
}

// Half the width of the caps of an observation's bar: wider than its marker,
// so that a range narrower than the marker still shows both ends beside it.
constexpr double kCap = 8;

// A bar from y1 to y2 with caps at its ends, drawn over the marker.
void observed_bar(Writer& w, double x, double y1, double y2, const char* colour) {
  std::string d = "M";
  put_point(d, x - kCap, y1);
  d += " L";
  put_point(d, x + kCap, y1);
  d += " M";
  put_point(d, x, y1);
  d += " L";
  put_point(d, x, y2);
  d += " M";
  put_point(d, x - kCap, y2);
  d += " L";
  put_point(d, x + kCap, y2);
  w.out += "<path class=\"observed-range\" d=\"" + d + "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"1.6\"/>\n";
}

// The mark under a section whose dissolved oxygen is below the standard
// (solid), or below the target only (outlined); band: the section's width.
void below_mark(Writer& w, double x, double bottom, double band, bool solid) {
  const double half = std::min(band * 0.4, 24.0);
  w.rect(x - half, bottom - 7, 2 * half, 6, solid ? "" : "fill=\"#ffffff\" stroke-width=\"1.4\"");
}

void swatch(Writer& w, const Entry& e, double x, double y) {
  const std::string paint = std::string("fill=\"") + e.colour + "\"";
  switch (e.swatch) {
    case Swatch::Line:
    case Swatch::DashedLine:
    case Swatch::LineWithPoints:
      w.line(x, y - 4, x + 22, y - 4,
             std::string("stroke=\"") + e.colour + "\" stroke-width=\"2\"" +
                 (e.swatch == Swatch::DashedLine ? " stroke-dasharray=\"6 4\"" : ""));
      if (e.swatch == Swatch::LineWithPoints) w.circle(x + 11, y - 4, 3, paint);
      return;
    case Swatch::TargetLine:
      w.line(x, y - 4, x + 22, y - 4,
             std::string("stroke=\"") + e.colour + "\" stroke-width=\"1.6\" stroke-dasharray=\"8 3\"");
      return;
    case Swatch::Fill:
      w.rect(x, y - 10, 22, 12, paint);
      return;
    case Swatch::Ring:
      w.circle(x + 11, y - 4, 6, std::string("fill=\"none\" stroke=\"") + e.colour + "\" stroke-width=\"2\"");
      return;
    case Swatch::Load:
      w.out += "<path d=\"";
      put_polygon(w.out, {{x + 6, y + 1}, {x + 16, y + 1}, {x + 11, y - 8}});
      w.out += std::string("\" fill=\"") + e.colour + "\"/>\n";
      return;
    case Swatch::Observed:
    case Swatch::ObservedDeficit:
      observed_marker(w, x + 11, y - 4, e.colour, e.swatch == Swatch::ObservedDeficit);
      observed_bar(w, x + 11, y - 11, y + 3, e.colour);
      return;
    case Swatch::Below:
    case Swatch::BelowTarget:
      w.out += std::string("<g ") + (e.swatch == Swatch::Below ? paint : std::string("stroke=\"") + e.colour + "\"") +
               ">\n";
      below_mark(w, x + 11, y + 2, 22, e.swatch == Swatch::Below);
      w.out += "</g>\n";
      return;
  }
}

// The legend of a panel, its first row's baseline at y.
void legend(Writer& w, double y, const std::vector<Entry>& entries) {
  lay_out(entries, [&](const Entry& e, double x, int row) {
    const double at = y + kLegendRow * row;
    swatch(w, e, x, at);
    w.text(x + 28, at, e.name, "font-size=\"12\" fill=\"#333\"");
  });
}

void axes(Writer& w, const Frame& f, const std::string& quantity) {
  w.rect(kPlotLeft, f.top, kPlotRight - kPlotLeft, f.bottom - f.top,
         "class=\"plot\" fill=\"#ffffff\" stroke=\"#9a9a9a\" stroke-width=\"1\"");
  for (double t : f.axis.ticks()) {
    const double y = f.y(t);
    if (y > f.top + 0.5 && y < f.bottom - 0.5)
      w.line(kPlotLeft, y, kPlotRight, y, "stroke=\"#e4e4e4\" stroke-width=\"1\"");
    w.text(kPlotLeft - 7, y + 4, tick_label(t, f.axis.step),
           "class=\"ytick\" font-size=\"11\" fill=\"#444\" text-anchor=\"end\"");
  }
  if (f.axis.low < 0.0) w.line(kPlotLeft, f.y(0.0), kPlotRight, f.y(0.0), "stroke=\"#8c8c8c\" stroke-width=\"1\"");
  const double band = (kPlotRight - kPlotLeft) / f.sections;
  for (int s : section_ticks(f.sections, band, kLabelSpacing)) {
    w.line(f.x(s), f.bottom, f.x(s), f.bottom + 4, "stroke=\"#9a9a9a\" stroke-width=\"1\"");
    w.text(f.x(s), f.bottom + 17, std::to_string(s),
           "class=\"xtick\" font-size=\"11\" fill=\"#444\" text-anchor=\"middle\"");
  }
  w.text((kPlotLeft + kPlotRight) / 2, f.bottom + 35, "Section",
         "font-size=\"12\" fill=\"#333\" text-anchor=\"middle\"");
  const double mid = (f.top + f.bottom) / 2;
  w.text(22, mid, quantity,
         "font-size=\"12\" fill=\"#333\" text-anchor=\"middle\" transform=\"rotate(-90 22 " + num(mid) + ")\"");
}

// The polyline of the finite values, broken at every value that is not; a
// finite value alone between breaks has no line (its point shows it).
std::string line_path(const Frame& f, const std::vector<double>& v) {
  std::string d;
  for (size_t i = 0; i < v.size();) {
    size_t j = i;
    while (j < v.size() && std::isfinite(v[j])) ++j;
    if (j - i >= 2) {
      for (size_t k = i; k < j; ++k) {
        d += k > i ? " L" : d.empty() ? "M" : " M";
        put_point(d, f.x(static_cast<int>(k) + 1), f.y(v[k]));
      }
    }
    i = j == i ? i + 1 : j;
  }
  return d;
}

// The points of a series, in one group that carries their paint.
void points(Writer& w, const Frame& f, const std::vector<double>& v, const char* colour, const char* cls) {
  const double r = f.sections <= 50 ? 3.2 : 2.2;
  w.out += std::string("<g class=\"") + cls + "-points\" fill=\"" + colour +
           "\" stroke=\"#ffffff\" stroke-width=\"0.8\">\n";
  for (size_t i = 0; i < v.size(); ++i)
    if (std::isfinite(v[i])) w.circle(f.x(static_cast<int>(i) + 1), f.y(v[i]), r, "");
  w.out += "</g>\n";
}

void series(Writer& w, const Frame& f, const std::vector<double>& v, const char* colour, const char* cls) {
  const std::string d = line_path(f, v);
  if (!d.empty())
    w.out += std::string("<path class=\"") + cls + "\" d=\"" + d + "\" fill=\"none\" stroke=\"" + colour +
             "\" stroke-width=\"2\" stroke-linejoin=\"round\"/>\n";
  points(w, f, v, colour, cls);
}

// The note under a panel of the sections whose value is not finite.
struct Missing {
  const char* what;
  std::vector<int> sections;  // those whose value is not finite
};

std::vector<int> not_finite(const std::vector<double>& v) {
  std::vector<int> s;
  for (size_t i = 0; i < v.size(); ++i)
    if (!std::isfinite(v[i])) s.push_back(static_cast<int>(i) + 1);
  return s;
}

// The note under a panel of the sections whose values are not finite.
void finite_note(Writer& w, const Frame& f, std::initializer_list<Missing> missing) {
  std::string note;
  for (const Missing& m : missing) {
    if (m.sections.empty()) continue;
    note += note.empty() ? "No finite " : "; no finite ";
    note += m.what;
    note += static_cast<int>(m.sections.size()) == f.sections ? " at any section"
            : m.sections.size() == 1 ? " at section " + section_list(m.sections)
                                     : " at sections " + section_list(m.sections);
  }
  if (note.empty()) return;
  note += " (infinity or not-a-number: not drawn)";
  w.text(kPlotLeft, f.bottom + 54, note, "class=\"nonfinite\" font-size=\"12\" fill=\"#a33\"");
}

// The quantity `want` of a survey held against the run, if any.
const ObservedQuantity* observed_on_table(const std::vector<ObservedQuantity>& observed, Observable want, int run) {
  for (const ObservedQuantity& q : observed)
    if (q.quantity == want && q.run == run && q.held()) return &q;
  return nullptr;
}

// The quantity of a survey held against this run's results block, if any.
const ObservedQuantity* observed_on(const std::vector<ObservedQuantity>& observed, const Picture::Panel& p) {
  if (p.constituent == Constituent::Deficit) return nullptr;  // observed deficits are drawn on the table
  const Observable want = p.constituent == Constituent::Chlorides ? Observable::Chlorides
                          : p.nitrogenous                         ? Observable::NitrogenousBOD
                                                                  : Observable::BOD;
  return observed_on_table(observed, want, p.run);
}

// An observation drawn at its own value.
double as_observed(int, double value) { return value; }

// The observations of one quantity at the heights `at` gives them on the
// panel (NaN: not drawn): each section's bar from the lowest to the highest
// and its marker at the mean. Their extremes join the values the axis is chosen from.
template <typename At>
void observed_range(std::vector<double>& values, const ObservedQuantity* q, At at) {
  if (q == nullptr) return;
  for (const ObservedSection& s : q->sections) {
    values.push_back(at(s.section, s.lowest));
    values.push_back(at(s.section, s.highest));
  }
}

// Where an observation of section s is drawn across: at a section `beside`
// observes too, this one 16 pixels to the right, so that both are seen.
double observed_x(const Frame& f, int section, const ObservedQuantity* beside) {
  bool shared = false;
  if (beside != nullptr)
    for (const ObservedSection& b : beside->sections) shared = shared || b.section == section;
  return f.x(section) + (shared ? 16 : 0);
}

// Calls drawn(section's observation, x, mean, low, high) for each observation
// of q the panel can draw, at the heights `at` gives them.
template <typename At, typename Drawn>
void each_observed(const Frame& f, const ObservedQuantity* q, At at, const ObservedQuantity* beside, Drawn drawn) {
  if (q == nullptr) return;
  for (const ObservedSection& s : q->sections) {
    const double mean = at(s.section, s.mean), low = at(s.section, s.lowest), high = at(s.section, s.highest);
    if (s.section > f.sections || !std::isfinite(mean) || !std::isfinite(low) || !std::isfinite(high)) continue;
    drawn(observed_x(f, s.section, beside), f.y(mean), f.y(low), f.y(high));
  }
}

// beside: a quantity drawn on the same panel (observed_x).
template <typename At>
void observed_series(Writer& w, const Frame& f, const ObservedQuantity* q, const char* colour, bool diamond, At at,
                     const ObservedQuantity* beside = nullptr) {
  if (q == nullptr) return;
  w.out += std::string("<g class=\"observed\" data-quantity=\"") + std::string(observable_name(q->quantity)) + "\">\n";
  each_observed(f, q, at, beside, [&](double x, double mean, double low, double high) {
    observed_marker(w, x, mean, colour, diamond);
    if (low != high) observed_bar(w, x, low, high, colour);
  });
  w.out += "</g>\n";
}

// What labels keep clear of: the line and points of a series, the markers
// and bars of a survey.
void avoid_series(Placement& at, const Frame& f, const std::vector<double>& v) {
  for (size_t i = 0; i < v.size(); ++i) {
    if (!std::isfinite(v[i])) continue;
    const double x = f.x(static_cast<int>(i) + 1), y = f.y(v[i]);
    at.avoid({x - 4, y - 4, x + 4, y + 4});
    if (i + 1 >= v.size() || !std::isfinite(v[i + 1])) continue;
    const double x2 = f.x(static_cast<int>(i) + 2), y2 = f.y(v[i + 1]);
    const int steps = static_cast<int>(std::min(400.0, std::hypot(x2 - x, y2 - y) / 5)) + 1;
    for (int k = 1; k < steps; ++k) {
      const double u = x + (x2 - x) * k / steps, t = y + (y2 - y) * k / steps;
      at.avoid({u - 2.5, t - 2.5, u + 2.5, t + 2.5});
    }
  }
}

template <typename At>
void avoid_observed(Placement& place, const Frame& f, const ObservedQuantity* q, At at,
                    const ObservedQuantity* beside = nullptr) {
  each_observed(f, q, at, beside, [&](double x, double mean, double low, double high) {
    place.avoid({x - 6, mean - 6, x + 6, mean + 6});
    place.avoid({x - kCap, std::min(low, high) - 1, x + kCap, std::max(low, high) + 1});
  });
}

// The characters a reader sees in XML text: a reference or a UTF-8 sequence
// is one.
size_t shown_chars(std::string_view xml) {
  size_t n = 0;
  for (size_t i = 0; i < xml.size(); ++n) {
    if (xml[i] == '&') {
      const size_t semi = xml.find(';', i);
      i = semi == std::string_view::npos ? xml.size() : semi + 1;
    } else {
      ++i;
      while (i < xml.size() && (static_cast<unsigned char>(xml[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return n;
}

// The attribute that anchors a text as placed; none for its start, SVG's default.
const char* anchor_attribute(Anchor a) {
  switch (a) {
    case Anchor::Start: break;
    case Anchor::Middle: return " text-anchor=\"middle\"";
    case Anchor::End: return " text-anchor=\"end\"";
  }
  return "";
}

// A label at the best of its places.
void label(Writer& w, Placement& at, const std::vector<Place>& places, const std::string& xml, double size, bool bold,
           const std::string& attrs) {
  const Place p = at.place(places, shown_chars(xml), size, bold);
  w.text(p.x, p.y, xml, attrs + anchor_attribute(p.anchor));
}

// The sections a load card of the run names, marked on the section axis.
void load_marks(Writer& w, const Frame& f, const std::vector<int>& loaded) {
  if (loaded.empty()) return;
  w.out += std::string("<g class=\"loads\" fill=\"") + kLoad + "\">\n";
  for (int s : loaded) {
    if (s < 1 || s > f.sections) continue;
    const double x = f.x(s);
    w.out += "<path d=\"";
    put_polygon(w.out, {{x - 5, f.bottom}, {x + 5, f.bottom}, {x, f.bottom - 9}});
    w.out += "\"/>\n";
  }
  w.out += "</g>\n";
}

// The words of the load cards beside their marks: a discharger's name over
// its section's triangle, rows above where names would meet. Names of one
// section are joined.
constexpr size_t kLoadNameChars = 28;

void load_names(Writer& w, const Frame& f, Placement& at, const std::vector<LoadName>& names) {
  std::vector<std::pair<int, std::string>> by_section;
  for (const LoadName& n : names) {
    if (n.section < 1 || n.section > f.sections) continue;
    auto same = std::find_if(by_section.begin(), by_section.end(), [&](const auto& b) { return b.first == n.section; });
    if (same == by_section.end()) by_section.emplace_back(n.section, n.text);
    else same->second += ", " + n.text;
  }
  std::stable_sort(by_section.begin(), by_section.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (by_section.empty()) return;
  for (const auto& [s, text] : by_section) {
    const double x = f.x(s);
    at.avoid({x - 5, f.bottom - 9, x + 5, f.bottom});
  }
  w.out += "<g class=\"load-names\">\n";
  for (const auto& [s, text] : by_section) {
    const double x = f.x(s), apex = f.bottom - 9;
    std::vector<Place> places;
    for (int row = 0; row < 8; ++row) places.push_back({x, f.bottom - 13 - 12 * row, Anchor::Middle});
    for (int row = 0; row < 8; ++row) {
      places.push_back({x - 6, f.bottom - 13 - 12 * row, Anchor::Start});
      places.push_back({x + 6, f.bottom - 13 - 12 * row, Anchor::End});
    }
    const std::string xml = xml_text(text, kLoadNameChars);
    const Placed p = at.place_over(places, shown_chars(xml), 10, false, x, apex);
    if (p.leader)
      w.line(x, p.line.bottom - 1, x, p.line.top + 1, "class=\"load-leader\" stroke=\"#9a9a9a\" stroke-width=\"0.8\"");
    w.text(p.at.x, p.at.y, xml,
           std::string("class=\"load-name\" font-size=\"10\" fill=\"") + kLoad + "\"" + anchor_attribute(p.at.anchor));
  }
  w.out += "</g>\n";
}

void panel_title(Writer& w, double top, const std::string& title) {
  w.text(kPlotLeft - 60, top + 20, title, "font-size=\"15\" font-weight=\"bold\" fill=\"#1a1a1a\"");
}

// The plot's top in a panel whose legend takes `rows` rows.
double plot_top(double top, int rows) { return top + kPlotTop + kLegendRow * (rows - 1); }

std::vector<Entry> results_entries(const Picture::Panel& p, const ObservedQuantity* q) {
  const Series s = series_of(p.constituent, p.nitrogenous);
  std::vector<Entry> e{{Swatch::LineWithPoints, s.colour, s.name}};
  if (!p.loaded.empty()) e.push_back({Swatch::Load, kLoad, "load card"});
  if (q != nullptr) e.push_back({Swatch::Observed, kObserved, "observed"});
  return e;
}

void results_panel(Writer& w, double top, const Picture::Panel& p, const std::vector<ObservedQuantity>& observed) {
  const Series s = series_of(p.constituent, p.nitrogenous);
  std::vector<double> v(p.values.begin(), p.values.end());
  const ObservedQuantity* q = observed_on(observed, p);
  std::vector<double> range = v;
  observed_range(range, q, as_observed);
  const std::vector<Entry> entries = results_entries(p, q);
  const double plot = plot_top(top, legend_rows(entries));
  const Frame f{plot, plot + kResultsPlot, static_cast<int>(v.size()), value_axis(range)};
  w.out += "<g class=\"panel results\" id=\"run-" + std::to_string(p.run) + "\">\n";
  panel_title(w, top, "Run " + std::to_string(p.run) + ": " + s.name + " (mg/L)");
  if (f.sections == 0) {
    w.text(kPlotLeft, top + kPlotTop + 20, "No sections", "font-size=\"12\" fill=\"#555\"");
    w.out += "</g>\n";
    return;
  }
  legend(w, top + 40, entries);
  axes(w, f, std::string(s.name) + " (mg/L)");
  load_marks(w, f, p.loaded);
  series(w, f, v, s.colour, "values");
  observed_series(w, f, q, kObserved, false, as_observed);
  if (!p.load_names.empty()) {
    Placement at({kPlotLeft, f.top, kPlotRight, f.bottom});
    avoid_series(at, f, v);
    avoid_observed(at, f, q, as_observed);
    load_names(w, f, at, p.load_names);
  }
  finite_note(w, f, {{"value", not_finite(v)}});
  w.out += "</g>\n";
}

// The dissolved oxygen of the allocation's run for the table of the panel;
// empty when there is none.
std::vector<double> after_of(const Picture::Allocated& x, const Picture::Panel& p) {
  std::vector<double> v;
  for (const OxygenTable& t : x.after)
    if (t.run == p.run && t.kind == p.kind && t.rows.size() == p.rows.size())
      for (const OxygenRow& r : t.rows) v.push_back(r.oxygen);
  return v;
}

// The target an allocation is made against: the standard plus the margin,
// added in single precision as the allocation adds them. None without a margin.
std::optional<float> target_of(const Picture::Allocated& x) {
  if (!x.standard || !(x.margin > 0.0f)) return std::nullopt;
  return *x.standard + x.margin;
}

// What a table's panel draws: the table's two profiles, the allocation's
// profile for the same table (empty without one) and the survey held
// against the run (null without one).
struct TableData {
  std::vector<double> oxygen, saturation, after;
  const ObservedQuantity* observed_oxygen = nullptr;
  const ObservedQuantity* observed_deficit = nullptr;
  bool below_standard = false;  // a section's dissolved oxygen is below the standard
  bool below_target = false;    // ... below the target and not the standard

  // An observed deficit is drawn below the saturation, as the table's deficit is.
  double below_saturation(int section, double deficit) const {
    const size_t i = static_cast<size_t>(section) - 1;
    return i < saturation.size() ? saturation[i] - deficit : std::nan("");
  }
};

TableData table_data(const Picture::Panel& p, const Picture::Allocated& allocated,
                     const std::vector<ObservedQuantity>& observed) {
  TableData t;
  for (const OxygenRow& r : p.rows) {
    t.oxygen.push_back(r.oxygen);
    t.saturation.push_back(r.saturation);
  }
  t.after = after_of(allocated, p);
  t.observed_oxygen = observed_on_table(observed, Observable::DissolvedOxygen, p.run);
  t.observed_deficit = observed_on_table(observed, Observable::Deficit, p.run);
  const std::optional<float> target = target_of(allocated);
  for (double v : t.oxygen) {
    if (allocated.standard && v < *allocated.standard) t.below_standard = true;
    else if (target && v < *target) t.below_target = true;
  }
  return t;
}

// The axis takes in every value drawn: both profiles, the allocation's, the
// standard, the target and the survey's extremes.
ValueAxis table_axis(const TableData& t, const Picture::Allocated& allocated) {
  std::vector<double> all = t.oxygen;
  all.insert(all.end(), t.saturation.begin(), t.saturation.end());
  all.insert(all.end(), t.after.begin(), t.after.end());
  if (allocated.standard) all.push_back(*allocated.standard);
  if (const std::optional<float> target = target_of(allocated)) all.push_back(*target);
  observed_range(all, t.observed_oxygen, as_observed);
  observed_range(all, t.observed_deficit, [&t](int s, double v) { return t.below_saturation(s, v); });
  return value_axis(all);
}

std::vector<Entry> table_entries(const Picture::Panel& p, const TableData& t, const Picture::Allocated& allocated) {
  std::vector<Entry> e{{Swatch::LineWithPoints, kOxygen, "Dissolved oxygen"},
                       {Swatch::DashedLine, kSaturation, "Saturation"},
                       {Swatch::Fill, kDeficitFill, p.kind == TableKind::Combined ? "Total deficit" : "Deficit"},
                       {Swatch::Ring, kMinimum, "Minimum DO"}};
  if (!t.after.empty()) e.push_back({Swatch::LineWithPoints, kAfter, allocated.after_name});
  if (target_of(allocated)) e.push_back({Swatch::TargetLine, kTarget, "Target (standard + margin)"});
  if (t.below_standard) e.push_back({Swatch::Below, kStandard, "Below standard"});
  if (t.below_target) e.push_back({Swatch::BelowTarget, kTarget, "Below target"});
  if (t.observed_oxygen != nullptr) e.push_back({Swatch::Observed, kObserved, "observed"});
  if (t.observed_deficit != nullptr) e.push_back({Swatch::ObservedDeficit, kObservedDeficit, "observed deficit"});
  return e;
}

// The deficit: the band between saturation and dissolved oxygen, one
// quadrilateral for each pair of neighbouring sections that are finite.
void deficit_band(Writer& w, const Frame& f, const TableData& t) {
  std::string d;
  for (size_t i = 0; i + 1 < t.oxygen.size(); ++i) {
    const auto finite = [&](size_t k) { return std::isfinite(t.oxygen[k]) && std::isfinite(t.saturation[k]); };
    if (!finite(i) || !finite(i + 1)) continue;
    const int a = static_cast<int>(i) + 1, b = a + 1;
    if (!d.empty()) d += ' ';
    put_polygon(d, {{f.x(a), f.y(t.saturation[i])}, {f.x(b), f.y(t.saturation[i + 1])},
                    {f.x(b), f.y(t.oxygen[i + 1])}, {f.x(a), f.y(t.oxygen[i])}});
  }
  if (!d.empty()) w.out += "<path class=\"deficit\" d=\"" + d + "\" fill=\"" + kDeficitFill + "\" stroke=\"none\"/>\n";
}

// The saturation as a dashed line. A saturation with no finite neighbour (or
// a single section) would draw nothing as a line: a short level mark shows it.
void saturation_line(Writer& w, const Frame& f, const std::vector<double>& saturation) {
  std::string d = line_path(f, saturation);
  const double half = std::min(12.0, (kPlotRight - kPlotLeft) / f.sections / 3);
  for (size_t i = 0; i < saturation.size(); ++i) {
    const bool finite_before = i > 0 && std::isfinite(saturation[i - 1]);
    const bool finite_after = i + 1 < saturation.size() && std::isfinite(saturation[i + 1]);
    if (!std::isfinite(saturation[i]) || finite_before || finite_after) continue;
    const double cx = f.x(static_cast<int>(i) + 1), cy = f.y(saturation[i]);
    d += d.empty() ? "M" : " M";
    put_point(d, cx - half, cy);
    d += " L";
    put_point(d, cx + half, cy);
  }
  if (!d.empty())
    w.out += "<path class=\"saturation\" d=\"" + d + "\" fill=\"none\" stroke=\"" + kSaturation +
             "\" stroke-width=\"1.8\" stroke-dasharray=\"6 4\"/>\n";
}

// A mark under each section whose dissolved oxygen is below the standard,
// and with a margin an outlined one under each below the target only.
void below_marks(Writer& w, const Frame& f, const Picture::Allocated& allocated, const std::vector<double>& oxygen) {
  const double band = (kPlotRight - kPlotLeft) / f.sections;
  w.out += std::string("<g class=\"below-standard\" fill=\"") + kStandard + "\">\n";
  for (size_t i = 0; i < oxygen.size(); ++i)
    if (oxygen[i] < *allocated.standard) below_mark(w, f.x(static_cast<int>(i) + 1), f.bottom, band, true);
  w.out += "</g>\n";
  const std::optional<float> target = target_of(allocated);
  if (!target) return;
  w.out += std::string("<g class=\"below-target\" stroke=\"") + kTarget + "\">\n";
  for (size_t i = 0; i < oxygen.size(); ++i)
    if (oxygen[i] >= *allocated.standard && oxygen[i] < *target)
      below_mark(w, f.x(static_cast<int>(i) + 1), f.bottom, band, false);
  w.out += "</g>\n";
}

// A level across the plot: the standard, or the target above it.
void level_line(Writer& w, const Frame& f, Placement& at, float level, const char* cls, const char* colour,
                const char* dashes) {
  const double y = f.y(level);
  w.line(kPlotLeft, y, kPlotRight, y,
         std::string("class=\"") + cls + "\" stroke=\"" + colour + "\" stroke-width=\"1.6\" stroke-dasharray=\"" +
             dashes + "\"");
  at.avoid({kPlotLeft, y - 1.5, kPlotRight, y + 1.5});
}

// The label of a level: at the plot's right end above its line, else below
// it, else at the left end, else along the line where it is clear.
void level_label(Writer& w, const Frame& f, Placement& at, float level, const std::string& text, const char* cls,
                 const char* colour) {
  const double y = f.y(level);
  std::vector<Place> places{{kPlotRight - 4, y - 5, Anchor::End},
                            {kPlotRight - 4, y + 14, Anchor::End},
                            {kPlotLeft + 4, y - 5, Anchor::Start},
                            {kPlotLeft + 4, y + 14, Anchor::Start}};
  for (double dy : {-5.0, 14.0})
    for (double x = kPlotRight - 44; x > kPlotLeft + 40; x -= 40) places.push_back({x, y + dy, Anchor::End});
  label(w, at, places, text, 12, false, std::string("class=\"") + cls + "\" font-size=\"12\" fill=\"" + colour + "\"");
}

// The lowest finite value's index, the first where it recurs; -1 for none.
int lowest_at(const std::vector<double>& v) {
  int at = -1;
  for (size_t i = 0; i < v.size(); ++i)
    if (std::isfinite(v[i]) && (at < 0 || v[i] < v[static_cast<size_t>(at)])) at = static_cast<int>(i);
  return at;
}

// The ring round a profile's minimum.
void minimum_ring(Writer& w, const Frame& f, Placement& at, const std::vector<double>& v, const char* cls,
                  const char* colour) {
  const int i = lowest_at(v);
  if (i < 0) return;
  const double cx = f.x(i + 1), cy = f.y(v[static_cast<size_t>(i)]);
  w.circle(cx, cy, 7, std::string("class=\"") + cls + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"2\"");
  at.avoid({cx - 8, cy - 8, cx + 8, cy + 8});
}

// The label of a profile's minimum: its value and section, beside its ring,
// below it where there is room, then above, then further out.
void minimum_label(Writer& w, const Frame& f, Placement& at, const std::vector<double>& v, const std::string& lead,
                   const char* cls, const char* colour) {
  const int i = lowest_at(v);
  if (i < 0) return;
  const double cx = f.x(i + 1), cy = f.y(v[static_cast<size_t>(i)]);
  std::vector<Place> places;
  for (double dy : {22.0, -12.0})
    for (Anchor side : {Anchor::Start, Anchor::End})
      places.push_back({side == Anchor::Start ? cx + 11 : cx - 11, cy + dy, side});
  for (double step = 7; step <= 56; step += 7)
    for (double dy : {22.0 + step, -12.0 - step})
      for (Anchor side : {Anchor::Start, Anchor::End})
        places.push_back({side == Anchor::Start ? cx + 11 : cx - 11, cy + dy, side});
  label(w, at, places, lead + value_label(v[static_cast<size_t>(i)]) + " mg/L at section " + std::to_string(i + 1), 12,
        true, std::string("class=\"") + cls + "\" font-size=\"12\" font-weight=\"bold\" fill=\"" + colour + "\"");
}

void table_panel(Writer& w, double top, const Picture::Panel& p, const Picture::Allocated& allocated,
                 const std::vector<ObservedQuantity>& observed) {
  const TableData t = table_data(p, allocated, observed);
  const std::vector<Entry> entries = table_entries(p, t, allocated);
  const double plot = plot_top(top, legend_rows(entries));
  const Frame f{plot, plot + kTablePlot, static_cast<int>(p.rows.size()), table_axis(t, allocated)};
  const std::string run = std::to_string(p.run);
  w.out += "<g class=\"panel table\" id=\"table-" + run + "\">\n";
  panel_title(w, top,
              (p.kind == TableKind::Combined ? "Combined (carbonaceous and nitrogenous) dissolved oxygen after run "
                                             : "Dissolved oxygen after run ") +
                  run + " (mg/L)");
  if (f.sections == 0) {
    w.text(kPlotLeft, top + kPlotTop + 20, "No sections", "font-size=\"12\" fill=\"#555\"");
    w.out += "</g>\n";
    return;
  }
  legend(w, top + 40, entries);
  axes(w, f, "Dissolved oxygen (mg/L)");
  deficit_band(w, f, t);
  saturation_line(w, f, t.saturation);
  series(w, f, t.oxygen, kOxygen, "oxygen");
  if (!t.after.empty()) series(w, f, t.after, kAfter, "oxygen-after");

  // What the labels keep clear of, drawn first; the labels over all of it.
  Placement at({kPlotLeft, f.top, kPlotRight, f.bottom});
  avoid_series(at, f, t.oxygen);
  avoid_series(at, f, t.saturation);
  avoid_series(at, f, t.after);
  const std::optional<float> target = target_of(allocated);
  if (allocated.standard) {
    below_marks(w, f, allocated, t.oxygen);
    level_line(w, f, at, *allocated.standard, "standard", kStandard, "2 3");
    if (target) level_line(w, f, at, *target, "target", kTarget, "8 3");
  }
  minimum_ring(w, f, at, t.oxygen, "minimum", kMinimum);
  if (!t.after.empty()) minimum_ring(w, f, at, t.after, "minimum-after", kAfter);
  const auto below_saturation = [&t](int s, double v) { return t.below_saturation(s, v); };
  observed_series(w, f, t.observed_deficit, kObservedDeficit, true, below_saturation, t.observed_oxygen);
  observed_series(w, f, t.observed_oxygen, kObserved, false, as_observed);
  avoid_observed(at, f, t.observed_deficit, below_saturation, t.observed_oxygen);
  avoid_observed(at, f, t.observed_oxygen, as_observed);

  if (target)
    level_label(w, f, at, *target, "Target " + value_label(*target) + " mg/L", "target-label",
                kTarget);
  if (allocated.standard)
    level_label(w, f, at, *allocated.standard, "Standard " + value_label(*allocated.standard) + " mg/L",
                "standard-label", kStandard);
  minimum_label(w, f, at, t.oxygen, "Minimum ", "minimum-label", kMinimum);
  if (!t.after.empty())
    minimum_label(w, f, at, t.after, allocated.after_name + ": minimum ", "minimum-after-label", kAfterText);
  finite_note(w, f, {{"dissolved oxygen", not_finite(t.oxygen)}, {"saturation", not_finite(t.saturation)}});
  w.out += "</g>\n";
}

// A note for each quantity of a survey whose panel a deck of many panels
// leaves out.
std::vector<std::string> observed_not_drawn(const std::vector<const Picture::Panel*>& panels,
                                            const std::vector<ObservedQuantity>& observed) {
  std::vector<std::string> notes;
  for (const ObservedQuantity& q : observed) {
    if (!q.held()) continue;
    const bool on_table = q.quantity == Observable::Deficit || q.quantity == Observable::DissolvedOxygen;
    bool drawn = false;
    for (const Picture::Panel* p : panels)
      drawn = drawn || (p->run == q.run && p->is_table == on_table && (on_table || observed_on(observed, *p) == &q));
    if (!drawn)
      notes.push_back("The observed " + std::string(observable_name(q.quantity)) + " is held against run " +
                      std::to_string(q.run) + ", whose panel is not drawn; the CSV file holds its fit.");
  }
  return notes;
}

// The rows of the legend a panel draws.
int panel_legend_rows(const Picture::Panel& p, const Picture::Allocated& allocated,
                      const std::vector<ObservedQuantity>& observed) {
  if (p.is_table) return legend_rows(table_entries(p, table_data(p, allocated, observed), allocated));
  return legend_rows(results_entries(p, observed_on(observed, p)));
}

double panel_height(const Picture::Panel& p, int legend_rows) {
  return kPlotTop + kLegendRow * (legend_rows - 1) + (p.is_table ? kTablePlot : kResultsPlot) + kBelowPlot;
}

// The font size, at most `size`, at which n characters of at most `em` font
// sizes each fit across the page between the margins.
std::string fitted(double size, double em, size_t n) {
  const double room = kWidth - 2 * kMargin;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3g", n == 0 ? size : std::min(size, room / (em * static_cast<double>(n))));
  return buf;
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

// The deck's title, the line under it and the rule across the page.
void heading(Writer& w, const std::optional<NetworkRecord>& network, int runs, double height) {
  w.out += kSvgHead;
  w.out += " (SVG 1.1) -->\n";
  static_assert(kWidth == static_cast<int>(kWidth), "the page is a whole number of pixels wide");
  const std::string width = std::to_string(static_cast<int>(kWidth)), h = num(height);
  w.out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + width + "\" height=\"" + h +
           "\" viewBox=\"0 0 " + width + " " + h + "\" font-family=\"Helvetica, Arial, sans-serif\">\n";
  const std::string title = network ? trimmed(network->title) : std::string();
  const std::string shown = title.empty() ? std::string() : xml_text(title, 60);
  w.out += "<title>" + (shown.empty() ? std::string("estmod results") : shown) + "</title>\n";
  w.rect(0, 0, kWidth, height, "fill=\"#ffffff\"");

  // The widest bold capital is about one font size wide.
  if (!shown.empty())
    w.text(kMargin, 36, shown,
           "class=\"deck-title\" font-size=\"" + fitted(20, 1.0, shown_chars(shown)) +
               "\" font-weight=\"bold\" fill=\"#1a1a1a\"");
  else
    w.text(kMargin, 36, network ? "(deck without a title)" : "(the deck stopped before its system card was read)",
           "class=\"deck-title\" font-size=\"20\" font-style=\"italic\" fill=\"#666\"");
  std::string sub = "Steady-state results by section";
  if (network && network->whole)
    sub += ", " + std::to_string(network->sections) + (network->sections == 1 ? " section" : " sections");
  sub += ", " + std::to_string(runs) + (runs == 1 ? " run" : " runs");
  w.text(kMargin, 58, sub + " (estmod)", "font-size=\"13\" fill=\"#555\"");
  w.line(kMargin, 70, kWidth - kMargin, 70, "stroke=\"#cccccc\" stroke-width=\"1\"");
}

}  // namespace

void Picture::network(const NetworkRecord& r) { network_ = r; }

void Picture::stopped(const StopRecord& r) { stop_ = r; }

void Picture::add(Panel p) {
  ++panels_;
  if (p.is_table) {
    ++tables_;
    last_tables_.push_back(p);
    if (last_tables_.size() > static_cast<size_t>(kTablesKept)) last_tables_.pop_front();
  } else {
    last_[static_cast<size_t>(index_of(p.constituent))] = p;
  }
  if (panels_ <= kEveryPanel)
    every_.push_back(std::move(p));
  else
    every_.clear();
}

void Picture::run_ended(const RunRecord& r) {
  ++runs_;
  Panel results;
  results.run = r.results.run;
  results.constituent = r.results.constituent;
  results.nitrogenous = r.results.nitrogenous;
  results.values = r.results.values;
  results.loaded = r.results.loaded;
  results.load_names = r.results.load_names;
  add(std::move(results));
  if (r.table) {
    Panel table;
    table.run = r.table->run;
    table.is_table = true;
    table.kind = r.table->kind;
    table.rows = r.table->rows;
    add(std::move(table));
  }
}

std::vector<const Picture::Panel*> Picture::drawn() const {
  std::vector<const Panel*> d;
  if (panels_ <= kEveryPanel) {
    for (const Panel& p : every_) d.push_back(&p);
    return d;
  }
  for (const auto& p : last_)
    if (p) d.push_back(&*p);
  for (const Panel& p : last_tables_) d.push_back(&p);
  std::stable_sort(d.begin(), d.end(), [](const Panel* a, const Panel* b) {
    return a->run != b->run ? a->run < b->run : !a->is_table && b->is_table;
  });
  return d;
}

std::vector<Picture::Note> Picture::notes(const std::vector<const Panel*>& panels) const {
  std::vector<Note> notes;
  if (runs_ == 0) notes.push_back({"No run ended: there are no results to draw.", false});
  if (panels_ > kEveryPanel) {
    const int tables_drawn = static_cast<int>(last_tables_.size());
    notes.push_back({std::to_string(runs_) + " runs gave " + std::to_string(panels_) +
                         " panels; drawn: the last run of each constituent and the last " +
                         std::to_string(tables_drawn) + " of " + std::to_string(tables_) +
                         " tables. The listing holds every run.",
                     false});
  }
  for (std::string& line : observed_not_drawn(panels, observed_)) notes.push_back({std::move(line), false});
  if (stop_) {
    const int runs = stop_->runs_ended, cards = stop_->cards_read;
    std::string line = "The deck stopped after " + std::to_string(runs) + (runs == 1 ? " run" : " runs") + " and " +
                       std::to_string(cards) + (cards == 1 ? " card" : " cards");
    // A network that cannot be computed is explained in the listing; the
    // others carry the diagnostic's severity and words.
    const bool explained = stop_->listing_explains;
    line += explained ? ": its network cannot be computed; the listing says why."
                      : ": severe (" + std::to_string(stop_->status) + ")";
    for (const std::string& text : {line, explained ? std::string() : stop_->message, stop_->where})
      if (!text.empty()) notes.push_back({xml_text(text, kLineChars), true});
  }
  return notes;
}

std::string Picture::document() const {
  const std::vector<const Panel*> panels = drawn();
  const std::vector<Note> lines = notes(panels);
  // Each panel's top, from the heights of those above it.
  struct Laid {
    const Panel* panel;
    double top;
  };
  std::vector<Laid> laid;
  double notes_top = kHeading;
  for (const Panel* p : panels) {
    laid.push_back({p, notes_top});
    notes_top += panel_height(*p, panel_legend_rows(*p, allocated_, observed_));
  }
  const double height = notes_top + kNoteLine * static_cast<double>(lines.size()) + kMargin;

  Writer w;
  w.out.reserve(4096 + panels.size() * 12000);
  heading(w, network_, runs_, height);
  for (const Laid& l : laid) {
    if (l.panel->is_table)
      table_panel(w, l.top, *l.panel, allocated_, observed_);
    else
      results_panel(w, l.top, *l.panel, observed_);
  }
  // The stop's lines in its colour, the first of them bold.
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string size = "font-size=\"" + fitted(12, 0.95, shown_chars(lines[i].text)) + "\"";
    w.text(kMargin, notes_top + kNoteLine * static_cast<double>(i) + 14, lines[i].text,
           lines[i].stop ? "class=\"stop\" " + size + " fill=\"" + kStopColour + "\"" +
                               (i == 0 || !lines[i - 1].stop ? " font-weight=\"bold\"" : "")
                         : "class=\"note\" " + size + " fill=\"#555\"");
  }
  w.out += "</svg>\n";
  return std::move(w.out);
}

// The picture is written whole at the end, so a stop still gives a complete
// document.
bool SvgOutput::finish(std::string& err) {
  document_ = picture_.document();
  file_.append(document_);
  return file_.close(err);
}

}  // namespace estmod::report
