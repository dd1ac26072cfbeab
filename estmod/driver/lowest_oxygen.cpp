// The lowest dissolved oxygen of a result: every caller that judges a run
// against a standard needs it, from the tables the runs printed.
#include "estmod/estmod.h"

namespace estmod {

std::optional<LowestOxygen> lowest_oxygen(const Result& result) {
  std::optional<LowestOxygen> low;
  for (const RunRecord& run : result.runs) {
    if (!run.table) continue;
    for (const OxygenRow& row : run.table->rows)
      if (!low || row.oxygen < low->oxygen)
        low = LowestOxygen{row.oxygen, row.section, run.table->run, run.table->kind};
  }
  return low;
}

}  // namespace estmod
