// What an uncertainty analysis draws on a panel: the 5-95% band of the
// values behind the deck's own line, and under each section of a table the
// probability that its dissolved oxygen is below the standard.
#pragma once

#include <vector>

#include "estmod/report/svg_draw.h"

namespace estmod::report::draw {

const char* const kBand = "#8d99ae";

// The band of the panel, if the analysis gave one.
const Picture::Band* band_of(const Picture::Allocated& allocated, const Picture::Panel& p);
// The band's ends, for the panel's axis to take in.
void band_range(std::vector<double>& all, const Picture::Band* band);
// The legend's entries for the band and the probabilities.
void band_entries(std::vector<Entry>& e, const Picture::Band* band);
// The band between the percentiles, one quadrilateral for each pair of
// neighbouring sections where both are finite.
void band(Writer& w, const Frame& f, const Picture::Band* band);
// A bar rising from the plot's floor under each section, its height the
// probability of being below the standard (the full height 1), its value
// written above it where the sections leave room.
void violation_bars(Writer& w, const Frame& f, const Picture::Band* band);

}  // namespace estmod::report::draw
