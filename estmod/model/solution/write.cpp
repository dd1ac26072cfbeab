// WRITE: lists the run matrix AC, rows 1 to NSEC, once as formed for the run
// and once inverted. The driver calls it in pairs around MATN; IMAT tells the
// two listings apart and WRITE toggles it itself.
#include <cstring>
#include <stdexcept>

#include "estmod/cards/decimal.h"
#include "estmod/cards/fieldlist.h"
#include "estmod/cards/files.h"
#include "estmod/model/program.h"

namespace estmod {
namespace {

constexpr const FieldList& kInitialSystem = field_list<"('1',50X,'INITIAL SYSTEM MATRIX')">;
constexpr const FieldList& kInitialBod = field_list<"('1',51X,'INITIAL BOD MATRIX')">;
constexpr const FieldList& kInitialDeficit = field_list<"('1',48X,'INITIAL DO DEFICIT MATRIX')">;
constexpr const FieldList& kInvertedSystem = field_list<"(///48X,'INVERTED SYSTEM MATRIX')">;
constexpr const FieldList& kInvertedBod = field_list<"(///50X,'INVERTED BOD MATRIX')">;
constexpr const FieldList& kInvertedDeficit = field_list<"(///47X,'INVERTED DO DEFICIT MATRIX')">;
constexpr const FieldList& kColumns = field_list<"(/4X,9I13/)">;
constexpr const FieldList& kRow = field_list<"(I3,1X,9E13.5/(4X,9E13.5))">;

}  // namespace

// One row of the matrix, n >= 1 values, laid out in place in the listing byte
// for byte as kRow lays it out: the row number (I3), a blank and up to nine
// values on the first line, four blanks and up to nine values on each line
// after it. Exactly nine values end in an empty line: the list's slash starts
// a line that then takes no value. (The matrix listings are most of a long
// listing; the tests hold this to kRow.)
void Program::put_row(int I, const float* v, int n) {
  const int first = n < 9 ? n : 9;
  const int more = n - first;
  long lines = 1 + (more + 8) / 9;
  const size_t bytes = static_cast<size_t>(6 * lines + 13 * n + (n == 9 ? 2 : 0));
  Listing& l = listing();
  if (!l.keeps()) return;
  char* p = l.reserve(bytes);
  const char* const start = p;
  format_integer(p, 3, I);
  p[3] = ' ';
  p = format_exponent_13_5_lines(p + 4, v, n, "\r\n    ");
  *p++ = '\r';
  *p++ = '\n';
  if (n == 9) {
    *p++ = '\r';
    *p++ = '\n';
    ++lines;
  }
  if (static_cast<size_t>(p - start) != bytes)
    throw std::logic_error("matrix row laid out in other than its reserved length");
  l.commit(bytes, lines);
}

// The initial listing starts a page; the inverted one follows it after three
// empty lines.
const FieldList& heading(Constituent c, bool inverted) {
  if (c == Constituent::Chlorides) return inverted ? kInvertedSystem : kInitialSystem;
  if (c == Constituent::BOD) return inverted ? kInvertedBod : kInitialBod;
  return inverted ? kInvertedDeficit : kInitialDeficit;
}

// The rows through the field list: a row that leaves the table stops the run
// at its first element beyond it.
void Program::list_rows(int N) {
  const int inside = N < AC.columns ? N : AC.columns;
  for (int I = 1; I <= N; ++I) {
    Out row(listing(), kRow);
    row << I;
    row.values(AC.row(I), inside);
    for (int J = inside + 1; J <= N; ++J) row << AC(I, J);
    row.done();
  }
}

void Program::WRITE() {
  const int N = NSEC;
  const bool inverted = IMAT > 0;
  write(heading(constituent_of(KRUN), inverted));

  Out columns(listing(), kColumns);
  for (int J = 1; J <= N; ++J) columns << J;
  columns.done();

  // More sections than the table has columns is not reached once DATA has
  // read the sections.
  if (N <= AC.columns) {
    for (int I = 1; I <= N; ++I) put_row(I, AC.row(I), N);
  } else {
    list_rows(N);
  }

  if (inverted)
    IMAT = 0;
  else
    IMAT = IMAT + 1;
}

}  // namespace estmod
