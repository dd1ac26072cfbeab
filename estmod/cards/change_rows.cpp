// A table row's field and values put in the --set notation.
#include "estmod/cards/change_rows.h"

namespace estmod {

// The table is held by reference and must outlive this object. A column the header lacks is -1,
// which cell() reads as empty, the same as a blank cell.
ChangeColumns::ChangeColumns(const CsvTable& t)
    : table(t),
      field(t.column("field")),
      sections(t.column("sections")),
      slot(t.column("slot")),
      run(t.column("run")) {}

std::string ChangeColumns::change_text(const CsvTable::Row& row, std::string_view prefix,
                                       std::string_view value) const {
  std::string change(table.cell(row, field));
  const std::string_view s = table.cell(row, sections), k = table.cell(row, slot), r = table.cell(row, run);
  // Field KA with blank sections, slot 3, run 2, prefix * and value 0.8 gives KA(*,3)@2=*0.8.
  if (!s.empty() || !k.empty()) {
    change += "(";
    change += s.empty() ? std::string_view("*") : s;
    if (!k.empty()) change += "," + std::string(k);
    change += ")";
  }
  if (!r.empty()) change += "@" + std::string(r);
  change += "=";
  change += prefix;
  change += value;
  return change;
}

}  // namespace estmod
