// The picture's two kinds of panel, drawn from the records a panel keeps;
// labels are placed after everything else is drawn, clear of each other.
#include "estmod/report/svg_panels.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "estmod/report/svg_band.h"
#include "estmod/report/xmltext.h"

namespace estmod::report::draw {
namespace {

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
    if (same == by_section.end())
      by_section.emplace_back(n.section, n.text);
    else
      same->second += ", " + n.text;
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

std::vector<Entry> results_entries(const Picture::Panel& p, const ObservedQuantity* q, const Picture::Band* band) {
  const Series s = series_of(p.constituent, p.nitrogenous);
  std::vector<Entry> e{{Swatch::LineWithPoints, s.colour, s.name}};
  if (!p.loaded.empty()) e.push_back({Swatch::Load, kLoad, "load card"});
  if (q != nullptr) e.push_back({Swatch::Observed, kObserved, "observed"});
  band_entries(e, band);
  return e;
}

}  // namespace

void results_panel(Writer& w, double top, const Picture::Panel& p, const Picture::Allocated& allocated,
                   const std::vector<ObservedQuantity>& observed) {
  const Series s = series_of(p.constituent, p.nitrogenous);
  std::vector<double> v(p.values.begin(), p.values.end());
  const ObservedQuantity* q = observed_on(observed, p);
  const Picture::Band* spread = band_of(allocated, p);
  std::vector<double> range = v;
  observed_range(range, q, as_observed);
  band_range(range, spread);
  const std::vector<Entry> entries = results_entries(p, q, spread);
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
  band(w, f, spread);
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

namespace {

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
  bool below_standard = false;          // a section's dissolved oxygen is below the standard
  bool below_target = false;            // ... below the target and not the standard
  const Picture::Band* band = nullptr;  // an uncertainty analysis's spread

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
  t.band = band_of(allocated, p);
  t.observed_oxygen = observed_on_table(observed, Observable::DissolvedOxygen, p.run);
  t.observed_deficit = observed_on_table(observed, Observable::Deficit, p.run);
  const std::optional<float> target = target_of(allocated);
  for (double v : t.oxygen) {
    if (allocated.standard && v < *allocated.standard)
      t.below_standard = true;
    else if (target && v < *target)
      t.below_target = true;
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
  band_range(all, t.band);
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
  band_entries(e, t.band);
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
    put_polygon(d, {{f.x(a), f.y(t.saturation[i])},
                    {f.x(b), f.y(t.saturation[i + 1])},
                    {f.x(b), f.y(t.oxygen[i + 1])},
                    {f.x(a), f.y(t.oxygen[i])}});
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

}  // namespace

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
  band(w, f, t.band);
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
  violation_bars(w, f, t.band);
  minimum_ring(w, f, at, t.oxygen, "minimum", kMinimum);
  if (!t.after.empty()) minimum_ring(w, f, at, t.after, "minimum-after", kAfter);
  const auto below_saturation = [&t](int s, double v) { return t.below_saturation(s, v); };
  observed_series(w, f, t.observed_deficit, kObservedDeficit, true, below_saturation, t.observed_oxygen);
  observed_series(w, f, t.observed_oxygen, kObserved, false, as_observed);
  avoid_observed(at, f, t.observed_deficit, below_saturation, t.observed_oxygen);
  avoid_observed(at, f, t.observed_oxygen, as_observed);

  if (target) level_label(w, f, at, *target, "Target " + value_label(*target) + " mg/L", "target-label", kTarget);
  if (allocated.standard)
    level_label(w, f, at, *allocated.standard, "Standard " + value_label(*allocated.standard) + " mg/L",
                "standard-label", kStandard);
  minimum_label(w, f, at, t.oxygen, "Minimum ", "minimum-label", kMinimum);
  if (!t.after.empty())
    minimum_label(w, f, at, t.after, allocated.after_name + ": minimum ", "minimum-after-label", kAfterText);
  finite_note(w, f, {{"dissolved oxygen", not_finite(t.oxygen)}, {"saturation", not_finite(t.saturation)}});
  w.out += "</g>\n";
}

int panel_legend_rows(const Picture::Panel& p, const Picture::Allocated& allocated,
                      const std::vector<ObservedQuantity>& observed) {
  if (p.is_table) return legend_rows(table_entries(p, table_data(p, allocated, observed), allocated));
  return legend_rows(results_entries(p, observed_on(observed, p), band_of(allocated, p)));
}

}  // namespace estmod::report::draw
