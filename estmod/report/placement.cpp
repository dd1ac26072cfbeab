// Choosing among a label's places: labels over labels cost the most, then
// text outside the plot, then text over what is drawn.
#include "estmod/report/placement.h"

#include <algorithm>

namespace estmod::report {
namespace {

double overlap(const Box& a, const Box& b) {
  const double w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const double h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0.0;
}

double area(const Box& b) { return (b.right - b.left) * (b.bottom - b.top); }

}  // namespace

Box text_box(const Place& p, size_t chars, double size, bool bold) {
  // DejaVu Sans, the widest of the usual faces, averages about 0.6 of the
  // font size a character over digits and letters; bold about a tenth more.
  const double width = static_cast<double>(chars) * size * (bold ? 0.68 : 0.62);
  const double left = p.anchor == Anchor::Start ? p.x : p.anchor == Anchor::Middle ? p.x - width / 2 : p.x - width;
  return {left, p.y - 0.8 * size, left + width, p.y + 0.25 * size};
}

double Placement::cost(const Box& b) const {
  double on_labels = 0, on_marks = 0;
  for (const Box& l : labels_) on_labels += overlap(b, l);
  for (const Box& m : marks_) on_marks += overlap(b, m);
  const double outside = area(b) - overlap(b, area_);
  return 1e6 * on_labels + 1e3 * outside + on_marks;
}

Place Placement::place(const std::vector<Place>& places, size_t chars, double size, bool bold) {
  if (places.empty()) return {};
  const Place* best = nullptr;
  Box best_box;
  double best_cost = 0;
  for (const Place& p : places) {
    const Box b = text_box(p, chars, size, bold);
    const double c = cost(b);
    if (best == nullptr || c < best_cost) best = &p, best_box = b, best_cost = c;
    if (c == 0) break;
  }
  labels_.push_back(best_box);
  return *best;
}

// A leader is thin: it costs as a label only where a label would hide it.
constexpr double kLeaderGap = 3;  // a label this close to its point needs none

Placed Placement::place_over(const std::vector<Place>& places, size_t chars, double size, bool bold, double x,
                             double y) {
  Placed best;
  if (places.empty()) return best;
  double best_cost = 0;
  bool first = true;
  for (const Place& p : places) {
    const Box b = text_box(p, chars, size, bold);
    Placed here{p, b.bottom < y - kLeaderGap, {x - 1, b.bottom, x + 1, y}};
    const double c = cost(b) + (here.leader ? cost(here.line) : 0.0);
    if (first || c < best_cost) best = here, best_cost = c, first = false;
    if (c == 0) break;
  }
  labels_.push_back(text_box(best.at, chars, size, bold));
  if (best.leader) labels_.push_back(best.line);
  return best;
}

}  // namespace estmod::report
