// WRITE: lists the run matrix AC, rows 1 to NSEC, once as formed for the run
// and once inverted. The driver calls it in pairs around MATN; IMAT tells the
// two listings apart and WRITE toggles it itself.
#include "estmod/fieldlist.h"
#include "estmod/routines.h"
#include "estmod/state.h"

namespace estmod {
namespace {

const FieldList kInitialSystem("('1',50X,'INITIAL SYSTEM MATRIX')");
const FieldList kInitialBod("('1',51X,'INITIAL BOD MATRIX')");
const FieldList kInitialDeficit("('1',48X,'INITIAL DO DEFICIT MATRIX')");
const FieldList kInvertedSystem("(///48X,'INVERTED SYSTEM MATRIX')");
const FieldList kInvertedBod("(///50X,'INVERTED BOD MATRIX')");
const FieldList kInvertedDeficit("(///47X,'INVERTED DO DEFICIT MATRIX')");
const FieldList kColumns("(/4X,9I13/)");
const FieldList kRow("(I3,1X,9E13.5/(4X,9E13.5))");

// The initial listing starts a page; the inverted one follows it after three
// empty lines.
const FieldList& heading(bool inverted) {
  if (KRUN < 0) return inverted ? kInvertedSystem : kInitialSystem;
  if (KRUN == 0) return inverted ? kInvertedBod : kInitialBod;
  return inverted ? kInvertedDeficit : kInitialDeficit;
}

}  // namespace

void WRITE() {
  const int N = NSEC;
  const bool inverted = IMAT > 0;
  write(heading(inverted));

  Out columns(kColumns);
  for (int J = 1; J <= N; ++J) columns << J;
  columns.done();

  // The columns of row I within the table go out in one call; a column
  // beyond the table still stops the run at its own element.
  const int inside = N < AC.columns ? N : AC.columns;
  for (int I = 1; I <= N; ++I) {
    Out row(kRow);
    row << I;
    row.values(AC.row(I), inside);
    for (int J = inside + 1; J <= N; ++J) row << AC(I, J);
    row.done();
  }

  if (inverted)
    IMAT = 0;
  else
    IMAT = IMAT + 1;
}

}  // namespace estmod
