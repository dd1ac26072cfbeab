// The panels of the picture: one for a run's results block, with its load
// cards' marks and names, and one for a dissolved-oxygen or combined table,
// with the standard, the target, the allocation's profile and the survey.
#pragma once

#include <vector>

#include "estmod/report/svg_draw.h"

namespace estmod::report::draw {

void results_panel(Writer& w, double top, const Picture::Panel& p, const Picture::Allocated& allocated,
                   const std::vector<ObservedQuantity>& observed);
void table_panel(Writer& w, double top, const Picture::Panel& p, const Picture::Allocated& allocated,
                 const std::vector<ObservedQuantity>& observed);
// The rows of the legend a panel draws.
int panel_legend_rows(const Picture::Panel& p, const Picture::Allocated& allocated,
                      const std::vector<ObservedQuantity>& observed);

}  // namespace estmod::report::draw
