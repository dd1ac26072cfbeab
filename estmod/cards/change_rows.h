// The columns field, sections, slot and run of a table whose rows each name
// a change's field and values (the change, calibration and uncertainty
// files), written as the --set notation so every file takes the same rules.
#pragma once

#include <string>
#include <string_view>

#include "estmod/cards/csv_table.h"

namespace estmod {

struct ChangeColumns {
  explicit ChangeColumns(const CsvTable& table);
  // The row's change written FIELD(SECTIONS,SLOT)@RUN=PREFIX VALUE; a blank
  // sections with a slot stands for every section, a blank run for none.
  std::string change_text(const CsvTable::Row& row, std::string_view prefix, std::string_view value) const;

  const CsvTable& table;
  int field, sections, slot, run;  // -1: no such column
};

}  // namespace estmod
