// The uncertainty band and the probabilities of violation on a panel.
#include "estmod/report/svg_band.h"

#include <cmath>
#include <cstdio>

namespace estmod::report::draw {
namespace {

// The height of a bar of probability 1, in pixels.
constexpr double kBarHeight = 40;
// Sections narrower than this leave no room to write the probability.
constexpr double kWrittenWidth = 24;

}  // namespace

// The first match wins. The pointer refers into allocated.bands, so it holds only while that
// vector is unchanged.
const Picture::Band* band_of(const Picture::Allocated& allocated, const Picture::Panel& p) {
  for (const Picture::Band& b : allocated.bands) {
    const size_t sections = p.is_table ? p.rows.size() : p.values.size();
    // Kind counts only for tables; a results block matches on its run alone. Equal lengths let
    // band() index both percentiles with one subscript.
    if (b.table == p.is_table && b.run == p.run && (!p.is_table || b.kind == p.kind) && b.low.size() == sections &&
        b.high.size() == sections)
      return &b;
  }
  return nullptr;
}

// Both ends go in unfiltered, NaN and infinities included, so the choice of axis has to cope with
// them.
void band_range(std::vector<double>& all, const Picture::Band* band) {
  if (band == nullptr) return;
  all.insert(all.end(), band->low.begin(), band->low.end());
  all.insert(all.end(), band->high.begin(), band->high.end());
}

void band_entries(std::vector<Entry>& e, const Picture::Band* band) {
  if (band == nullptr) return;
  e.push_back({Swatch::Fill, kBand, "5-95% (Monte Carlo)"});
  // The same test lets violation_bars draw, so the legend names the bars only when there are
  // probabilities.
  if (!band->below.empty()) e.push_back({Swatch::Below, kStandard, "P(below standard), full height 1"});
}

void band(Writer& w, const Frame& f, const Picture::Band* band) {
  if (band == nullptr) return;
  std::string d;
  const std::vector<double>& lo = band->low;
  const std::vector<double>& hi = band->high;
  // Written as i + 1 < size because size() - 1 would wrap round on an empty band.
  for (size_t i = 0; i + 1 < lo.size(); ++i) {
    const auto finite = [&](size_t k) { return std::isfinite(lo[k]) && std::isfinite(hi[k]); };
    // With section 3 of 5 not finite, only the pieces 1-2 and 4-5 remain.
    if (!finite(i) || !finite(i + 1)) continue;
    const int a = static_cast<int>(i) + 1, b = a + 1;
    if (!d.empty()) d += ' ';
    // Out along the high ends and back along the low ones, so the outline does not cross itself.
    put_polygon(d, {{f.x(a), f.y(hi[i])}, {f.x(b), f.y(hi[i + 1])}, {f.x(b), f.y(lo[i + 1])}, {f.x(a), f.y(lo[i])}});
  }
  // One section alone: a bar from its 5th to its 95th percentile.
  if (lo.size() == 1 && std::isfinite(lo[0]) && std::isfinite(hi[0]))
    put_polygon(
        d, {{f.x(1) - 6, f.y(hi[0])}, {f.x(1) + 6, f.y(hi[0])}, {f.x(1) + 6, f.y(lo[0])}, {f.x(1) - 6, f.y(lo[0])}});
  if (!d.empty())
    w.out += std::string("<path class=\"uncertainty-band\" d=\"") + d + "\" fill=\"" + kBand +
             "\" fill-opacity=\"0.45\" stroke=\"none\"/>\n";
}

void violation_bars(Writer& w, const Frame& f, const Picture::Band* band) {
  if (band == nullptr || band->below.empty()) return;
  const double width = (kPlotRight - kPlotLeft) / f.sections;
  // The plot is 792 pixels wide: 10 sections get the full 18, 60 sections 7.92. Values are written
  // up to 33 sections.
  const double bar = std::min(width * 0.6, 18.0);
  w.out += std::string("<g class=\"violation\" fill=\"") + kStandard + "\">\n";
  for (size_t i = 0; i < band->below.size(); ++i) {
    const double p = band->below[i];
    // Zero gets neither bar nor label; NaN is passed over too.
    if (!std::isfinite(p) || !(p > 0.0)) continue;
    const double x = f.x(static_cast<int>(i) + 1), h = p * kBarHeight;
    char value[32];
    // Two decimals would show 0.004 as 0.00. The sign is escaped here because Writer::text copies
    // its content as it stands.
    if (p < 0.01)
      std::snprintf(value, sizeof value, "&lt;0.01");
    else
      std::snprintf(value, sizeof value, "%.2f", p);
    // A rect starts at its upper edge: probability 0.25 starts 10 pixels above the floor. The
    // colour comes from the group.
    w.rect(x - bar / 2, f.bottom - h, bar, h, "fill-opacity=\"0.55\"");
    if (width >= kWrittenWidth) w.text(x, f.bottom - h - 3, value, "font-size=\"9\" text-anchor=\"middle\"");
  }
  w.out += "</g>\n";
}

}  // namespace estmod::report::draw
