// The drawing parts the picture's panels share: the page's measures and
// colours, coordinates written by hand, the element writer, a plot's frame
// and axes, the legend, the series, a survey's markers and placed labels.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "estmod/report/axes.h"
#include "estmod/report/placement.h"
#include "estmod/report/svg.h"

namespace estmod::report::draw {

// The page, panels stacked below the heading.
constexpr double kWidth = 900;
constexpr double kPlotLeft = 84;
constexpr double kPlotRight = 876;
constexpr double kPlotTop = 52;  // from the panel's top
// The tables, where the dissolved-oxygen sag is read, get the taller plots.
constexpr double kResultsPlot = 160;
constexpr double kTablePlot = 220;
constexpr double kBelowPlot = 68;  // section labels, axis title, the note of values not drawn
constexpr double kMargin = 24;
constexpr double kLabelSpacing = 28;  // between section labels, pixels

const char* const kOxygen = "#1f5fa8";
const char* const kSaturation = "#2e8b57";
const char* const kDeficitFill = "#d5e4f4";
const char* const kMinimum = "#c62828";
const char* const kAfter = "#e07800";
const char* const kAfterText = "#b35c00";  // the allocation's minimum: its orange, dark enough to read
const char* const kStandard = "#b0004a";
const char* const kTarget = "#d6336c";

struct Series {
  const char* name;
  const char* colour;
};

inline Series series_of(Constituent c, bool nitrogenous) {
  switch (c) {
    case Constituent::Chlorides:
      return {"Chlorides", "#00838f"};
    case Constituent::BOD:
      return {nitrogenous ? "Nitrogenous BOD" : "BOD", "#a0522d"};
    case Constituent::Deficit:
      break;
  }
  return {nitrogenous ? "Nitrogenous deficit" : "DO deficit", "#6a3d9a"};
}

const char* const kLoad = "#444444";
const char* const kObserved = "#202020";
const char* const kObservedDeficit = "#8e24aa";

inline int index_of(Constituent c) { return static_cast<int>(c); }

// A coordinate with two decimals, appended. Written by hand: a picture of
// a hundred sections holds tens of thousands of them, and the run should not
// wait for the picture.
inline void put(std::string& out, double v) {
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

inline std::string num(double v) {
  std::string s;
  put(s, v);
  return s;
}

// The sections listed as ranges, "3, 5-7, 9", cut short with a count of the
// rest so that the note stays on one line.
inline std::string section_list(const std::vector<int>& s) {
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

// The document as it is written, one element a call.
class Writer {
 public:
  std::string out;

  void text(double x, double y, std::string_view content, std::string_view attrs) {
    open("text", {{"x", x}, {"y", y}});
    if (!attrs.empty()) out += ' ', out += attrs;
    out += '>';
    out += content;
    out += "</text>\n";
  }
  void line(double x1, double y1, double x2, double y2, std::string_view attrs) {
    open("line", {{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}});
    close(attrs);
  }
  void rect(double x, double y, double w, double h, std::string_view attrs) {
    open("rect", {{"x", x}, {"y", y}, {"width", w}, {"height", h}});
    close(attrs);
  }
  void circle(double cx, double cy, double r, std::string_view attrs) {
    open("circle", {{"cx", cx}, {"cy", cy}, {"r", r}});
    if (!attrs.empty()) out += ' ', out += attrs;
    out += "/>\n";
  }

 private:
  // An element's tag and its coordinates, name="value" each.
  void open(const char* tag, std::initializer_list<std::pair<const char*, double>> coordinates) {
    out += '<';
    out += tag;
    for (const auto& [name, v] : coordinates) {
      out += ' ';
      out += name;
      out += "=\"";
      put(out, v);
      out += '"';
    }
  }
  // The rest of the attributes, the element empty.
  void close(std::string_view attrs) {
    out += ' ';
    out += attrs;
    out += "/>\n";
  }
};

// A point of a path: "x y".
inline void put_point(std::string& d, double x, double y) {
  put(d, x);
  d += ' ';
  put(d, y);
}

struct Point {
  double x, y;
};

// A closed outline through the points: "M x y L x y ... Z".
inline void put_polygon(std::string& d, std::initializer_list<Point> points) {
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
  double x(int section) const { return kPlotLeft + (section - 0.5) * (kPlotRight - kPlotLeft) / sections; }
  double y(double v) const { return to_pixel(v, axis, bottom, top); }
};

// A legend entry: a swatch and a name.
enum class Swatch {
  Line,
  DashedLine,
  LineWithPoints,
  TargetLine,
  Fill,
  Ring,
  Load,
  Observed,
  ObservedDeficit,
  Below,
  BelowTarget
};

struct Entry {
  Swatch swatch;
  const char* colour;
  std::string name;  // plain text
};

constexpr double kLegendRow = 18;  // from one row of a legend to the next

// How far an entry takes its row.
inline double entry_width(const Entry& e) { return 28 + 7.0 * static_cast<double>(e.name.size()) + 22; }

// The entries in rows from the plot's left edge, an entry that would run
// past the page's margin starting the next row: at(entry, x, row) for each.
// Returns the number of rows.
template <typename At>
inline int lay_out(const std::vector<Entry>& entries, At at) {
  double x = kPlotLeft;
  int row = 0;
  for (const Entry& e : entries) {
    if (x > kPlotLeft && x + entry_width(e) - 22 > kWidth - kMargin) ++row, x = kPlotLeft;
    at(e, x, row);
    x += entry_width(e);
  }
  return row + 1;
}

inline int legend_rows(const std::vector<Entry>& entries) {
  return lay_out(entries, [](const Entry&, double, int) {});
}

// An observation's marker at (x, y): a square, or a diamond for a deficit.
inline void observed_marker(Writer& w, double x, double y, const char* colour, bool diamond) {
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
inline void observed_bar(Writer& w, double x, double y1, double y2, const char* colour) {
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
  w.out +=
      "<path class=\"observed-range\" d=\"" + d + "\" fill=\"none\" stroke=\"" + colour + "\" stroke-width=\"1.6\"/>\n";
}

// The mark under a section whose dissolved oxygen is below the standard
// (solid), or below the target only (outlined); band: the section's width.
inline void below_mark(Writer& w, double x, double bottom, double band, bool solid) {
  const double half = std::min(band * 0.4, 24.0);
  w.rect(x - half, bottom - 7, 2 * half, 6, solid ? "" : "fill=\"#ffffff\" stroke-width=\"1.4\"");
}

inline void swatch(Writer& w, const Entry& e, double x, double y) {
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
      w.out +=
          std::string("<g ") + (e.swatch == Swatch::Below ? paint : std::string("stroke=\"") + e.colour + "\"") + ">\n";
      below_mark(w, x + 11, y + 2, 22, e.swatch == Swatch::Below);
      w.out += "</g>\n";
      return;
  }
}

// The legend of a panel, its first row's baseline at y.
inline void legend(Writer& w, double y, const std::vector<Entry>& entries) {
  lay_out(entries, [&](const Entry& e, double x, int row) {
    const double at = y + kLegendRow * row;
    swatch(w, e, x, at);
    w.text(x + 28, at, e.name, "font-size=\"12\" fill=\"#333\"");
  });
}

inline void axes(Writer& w, const Frame& f, const std::string& quantity) {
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
inline std::string line_path(const Frame& f, const std::vector<double>& v) {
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
inline void points(Writer& w, const Frame& f, const std::vector<double>& v, const char* colour, const char* cls) {
  const double r = f.sections <= 50 ? 3.2 : 2.2;
  w.out +=
      std::string("<g class=\"") + cls + "-points\" fill=\"" + colour + "\" stroke=\"#ffffff\" stroke-width=\"0.8\">\n";
  for (size_t i = 0; i < v.size(); ++i)
    if (std::isfinite(v[i])) w.circle(f.x(static_cast<int>(i) + 1), f.y(v[i]), r, "");
  w.out += "</g>\n";
}

inline void series(Writer& w, const Frame& f, const std::vector<double>& v, const char* colour, const char* cls) {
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

inline std::vector<int> not_finite(const std::vector<double>& v) {
  std::vector<int> s;
  for (size_t i = 0; i < v.size(); ++i)
    if (!std::isfinite(v[i])) s.push_back(static_cast<int>(i) + 1);
  return s;
}

// The note under a panel of the sections whose values are not finite.
inline void finite_note(Writer& w, const Frame& f, std::initializer_list<Missing> missing) {
  std::string note;
  for (const Missing& m : missing) {
    if (m.sections.empty()) continue;
    note += note.empty() ? "No finite " : "; no finite ";
    note += m.what;
    note += static_cast<int>(m.sections.size()) == f.sections ? " at any section"
            : m.sections.size() == 1                          ? " at section " + section_list(m.sections)
                                                              : " at sections " + section_list(m.sections);
  }
  if (note.empty()) return;
  note += " (infinity or not-a-number: not drawn)";
  w.text(kPlotLeft, f.bottom + 54, note, "class=\"nonfinite\" font-size=\"12\" fill=\"#a33\"");
}

// The quantity `want` of a survey held against the run, if any.
inline const ObservedQuantity* observed_on_table(const std::vector<ObservedQuantity>& observed, Observable want,
                                                 int run) {
  for (const ObservedQuantity& q : observed)
    if (q.quantity == want && q.run == run && q.held()) return &q;
  return nullptr;
}

// The quantity of a survey held against this run's results block, if any.
inline const ObservedQuantity* observed_on(const std::vector<ObservedQuantity>& observed, const Picture::Panel& p) {
  if (p.constituent == Constituent::Deficit) return nullptr;  // observed deficits are drawn on the table
  const Observable want = p.constituent == Constituent::Chlorides ? Observable::Chlorides
                          : p.nitrogenous                         ? Observable::NitrogenousBOD
                                                                  : Observable::BOD;
  return observed_on_table(observed, want, p.run);
}

// An observation drawn at its own value.
inline double as_observed(int, double value) { return value; }

// The observations of one quantity at the heights `at` gives them on the
// panel (NaN: not drawn): each section's bar from the lowest to the highest
// and its marker at the mean. Their extremes join the values the axis is chosen from.
template <typename At>
inline void observed_range(std::vector<double>& values, const ObservedQuantity* q, At at) {
  if (q == nullptr) return;
  for (const ObservedSection& s : q->sections) {
    values.push_back(at(s.section, s.lowest));
    values.push_back(at(s.section, s.highest));
  }
}

// Where an observation of section s is drawn across: at a section `beside`
// observes too, this one 16 pixels to the right, so that both are seen.
inline double observed_x(const Frame& f, int section, const ObservedQuantity* beside) {
  bool shared = false;
  if (beside != nullptr)
    for (const ObservedSection& b : beside->sections) shared = shared || b.section == section;
  return f.x(section) + (shared ? 16 : 0);
}

// Calls drawn(section's observation, x, mean, low, high) for each observation
// of q the panel can draw, at the heights `at` gives them.
template <typename At, typename Drawn>
inline void each_observed(const Frame& f, const ObservedQuantity* q, At at, const ObservedQuantity* beside,
                          Drawn drawn) {
  if (q == nullptr) return;
  for (const ObservedSection& s : q->sections) {
    const double mean = at(s.section, s.mean), low = at(s.section, s.lowest), high = at(s.section, s.highest);
    if (s.section > f.sections || !std::isfinite(mean) || !std::isfinite(low) || !std::isfinite(high)) continue;
    drawn(observed_x(f, s.section, beside), f.y(mean), f.y(low), f.y(high));
  }
}

// beside: a quantity drawn on the same panel (observed_x).
template <typename At>
inline void observed_series(Writer& w, const Frame& f, const ObservedQuantity* q, const char* colour, bool diamond,
                            At at, const ObservedQuantity* beside = nullptr) {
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
inline void avoid_series(Placement& at, const Frame& f, const std::vector<double>& v) {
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
inline void avoid_observed(Placement& place, const Frame& f, const ObservedQuantity* q, At at,
                           const ObservedQuantity* beside = nullptr) {
  each_observed(f, q, at, beside, [&](double x, double mean, double low, double high) {
    place.avoid({x - 6, mean - 6, x + 6, mean + 6});
    place.avoid({x - kCap, std::min(low, high) - 1, x + kCap, std::max(low, high) + 1});
  });
}

// The characters a reader sees in XML text: a reference or a UTF-8 sequence
// is one.
inline size_t shown_chars(std::string_view xml) {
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
inline const char* anchor_attribute(Anchor a) {
  switch (a) {
    case Anchor::Start:
      break;
    case Anchor::Middle:
      return " text-anchor=\"middle\"";
    case Anchor::End:
      return " text-anchor=\"end\"";
  }
  return "";
}

// A label at the best of its places.
inline void label(Writer& w, Placement& at, const std::vector<Place>& places, const std::string& xml, double size,
                  bool bold, const std::string& attrs) {
  const Place p = at.place(places, shown_chars(xml), size, bold);
  w.text(p.x, p.y, xml, attrs + anchor_attribute(p.anchor));
}

inline void panel_title(Writer& w, double top, const std::string& title) {
  w.text(kPlotLeft - 60, top + 20, title, "font-size=\"15\" font-weight=\"bold\" fill=\"#1a1a1a\"");
}

// The plot's top in a panel whose legend takes `rows` rows.
inline double plot_top(double top, int rows) { return top + kPlotTop + kLegendRow * (rows - 1); }

}  // namespace estmod::report::draw
