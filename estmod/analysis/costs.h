// The cost of removing each discharger's load, read from a CSV file: a cost
// per lb/day removed, or piecewise-linear segments of the removal, with the
// least and greatest removal each discharger may be given.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace estmod::analysis {

// Removals from `from` to `to` % of the card's load cost `cost` per lb/day removed.
struct CostSegment {
  double from = 0.0;
  double to = 100.0;
  double cost = 0.0;
};

struct CardCosts {
  int card = 0;                       // the load card's number in the deck
  long long line = 0;                 // the file's line of its first row
  std::vector<CostSegment> segments;  // in order of removal, each beginning where the one before ends
  double least = 0.0;                 // % of the card's load
  double greatest = 100.0;
};

struct CostTable {
  std::string name;              // the file, as given
  std::vector<CardCosts> cards;  // in the file's order
  const CardCosts* find(int card) const;
};

// Reads the cost file. Nothing, with a diagnostic naming the line and the
// column appended to err, when it cannot be read or holds a bad row.
std::optional<CostTable> read_costs(const std::string& path, std::string& err);
// The same from the file's text; name is used in diagnostics.
std::optional<CostTable> parse_costs(std::string_view text, const std::string& name, std::string& err);

// The cost of removing `removed` lb/day of a card whose load is `load`;
// not a number beyond the removals the segments price.
double removal_cost(const CardCosts& c, double load, double removed);

}  // namespace estmod::analysis
