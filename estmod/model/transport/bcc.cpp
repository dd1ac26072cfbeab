// BCC: the boundary list of a run (count card, boundary cards, the listing
// block for the constituent) and the boundary forcing FRCBC, the load that
// the outside concentration at each section's boundary interface contributes.
#include <cmath>
#include <cstdint>

#include "estmod/cards/fieldlist.h"
#include "estmod/cards/files.h"
#include "estmod/model/program.h"
#include "estmod/model/units.h"

namespace estmod {
namespace {

constexpr const FieldList& kCount = field_list<"(I2)">;
constexpr const FieldList& kBoundaryCards = field_list<"(6(F8.0,I4))">;
constexpr const FieldList& kZero = field_list<"('1',40X,'ZERO BOUNDARY CONCENTRATIONS')">;
constexpr const FieldList& kChlorides = field_list<"('1SEGMENT',5X,'CL  BOUNDARY CONDITION(MG/L) '/(I4,19X,F10.2))">;
constexpr const FieldList& kBod = field_list<"('1SEGMENT',5X,'BOD BOUNDARY CONDITION(MG/L) '/(I4,19X,F10.2))">;
constexpr const FieldList& kDeficit = field_list<"('1SEGMENT',5X,'DEF BOUNDARY CONDITION(MG/L) '/(I4,19X,F10.2))">;

const FieldList& heading(Constituent c) {
  if (c == Constituent::Chlorides) return kChlorides;
  if (c == Constituent::BOD) return kBod;
  return kDeficit;
}

}  // namespace

// The forcing of section I from the concentration of list entry K: the
// exchange and weight of its boundary slot, as SETUP forms them for a
// boundary, times the outside concentration, in pounds per day.
void Program::boundary_forcing(int I, int K) {
  // A section without a boundary slot runs the search past slot 6 and stops
  // the run at IARAY(I,7).
  int J = 1;
  while (IARAY(I, J) != I) ++J;
  float length = 0.0f;
  for (int L = 1; L <= 6; ++L) {
    if (NLA(I, L) == I) {
      length = LA(I, L);
      break;
    }
  }
  const float AREA = ARRAY(I, 3 * J - 2);
  const float E = ARRAY(I, 3 * J - 1);
  const float Q = ARRAY(I, 3 * J);
  EPRIM(J) = ((AREA * E) * kExchangeMgd) / (length + length);
  ALPHA(J) = 0.5f;
  if (Q != 0.0f && EPRIM(J) / std::fabs(Q) - 0.5f < 0.0f) ALPHA(J) = 1.0f - EPRIM(J) / (2.0f * std::fabs(Q));
  if (Q >= 0.0f)
    FRCBC(I) = (kPounds * BC(K)) * (EPRIM(J) - (1.0f - ALPHA(J)) * Q);
  else
    FRCBC(I) = (kPounds * BC(K)) * (EPRIM(J) - ALPHA(J) * Q);
}

void Program::BCC() {
  int32_t NBC = 0;
  read(kCount, {"the count card of the boundary list"}, into(NBC, Field::NBC));
  if (NBC <= 0) {
    write(kZero);
    for (int N = 1; N <= ICOL.extent; ++N) {
      ICOL(N) = 0;
      BC(N) = 0.0f;
    }
  } else {
    // Entries above NBC keep what an earlier run left there. Entry 101
    // stops the run at BC(101).
    In cards(source(), kBoundaryCards, {"boundary entr{ies} {r}", 0, 0, 1, NBC, 6});
    for (int N = 1; N <= NBC; ++N) cards >> into(BC(N), Field::BC, N) >> into(ICOL(N), Field::ICOL, N);
    cards.done();
    Out block(listing(), heading(constituent_of(KRUN)));
    for (int N = 1; N <= NBC; ++N) block << ICOL(N) << BC(N);
    block.done();
    // Six entries to a card, after the count card.
    const int first_card = deck().cards_read() - (NBC - 1) / 6;
    for (int N = 1; N <= NBC; ++N)
      if (ICOL(N) > NSEC) notes.boundaries.add(ICOL(N), first_card + (N - 1) / 6, (N - 1) % 6 + 1);
  }

  // One ascending pass over the sections, taking the list strictly in order:
  // an entry is used when the pass reaches its section, and an entry out of
  // order or out of range holds up every entry after it. Only this run's
  // entries 1 to NBC take part: an entry left beyond them by an earlier run
  // with a longer list belongs to another constituent (a chloride boundary
  // in a BOD run, say) and must not force this one.
  int K = 1;
  for (int I = 1; I <= NSEC; ++I) {
    FRCBC(I) = 0.0f;
    if (K > NBC || ICOL(K) != I) continue;
    boundary_forcing(I, K);
    K = K + 1;
  }
}

}  // namespace estmod
