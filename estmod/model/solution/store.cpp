// STORE: ends every run. Keeps the solution in XK1, prints it, and carries the
// dissolved-oxygen bookkeeping of the run sequence: the chlorides CL and the
// saturation CS of the first run, the dissolved-oxygen table of the deficit
// run, the kept carbonaceous deficit R and the combined table.
#include "estmod/cards/fieldlist.h"
#include "estmod/model/program.h"
#include "estmod/model/sequence.h"

namespace estmod {
namespace {

constexpr const FieldList& kChloridesHead = field_list<"('1 SECTION     CHLORIDES(MG/L)')">;
constexpr const FieldList& kBodHead = field_list<"('1 SECTION        BOD(MG/L)')">;
constexpr const FieldList& kDeficitHead = field_list<"('1 SECTION      DEFICIT(MG/L)')">;
// By constituent: chlorides, BOD, deficit.
constexpr const FieldList* kHeads[3] = {&kChloridesHead, &kBodHead, &kDeficitHead};
constexpr const FieldList& kResult = field_list<"(3X,I4,3X,F14.3)">;
constexpr const FieldList& kOxygenHead =
    field_list<"('1       SECTION   CHLORIDES    TEMPERATURE    DEFICITSATURATION       DO'//)">;
constexpr const FieldList& kCombinedTitle =
    field_list<"('1','                     RESULTS FOR COMBINED (CARBONACEOUS AND NITROGENOUS ) RUN'//)">;
constexpr const FieldList& kCombinedHead = field_list<
    "('        SECTION   CHLORIDES    TEMPERATURE    DEFICITSATURATION       DO'/19X,"
    "'(MG/L)          (C)         (MG/L)   (MG/L)       (MG/L)')">;
constexpr const FieldList& kOxygenLine = field_list<"(10X,I3,5(4X,F9.2))">;

}  // namespace

// Dissolved-oxygen saturation of section I from its temperature and chlorides.
float Program::saturation(int I) {
  const float P = T(I) * T(I);
  const double t = T(I);
  const float Q = static_cast<float>(t * t * t);
  const float S = ((14.652f - 0.41022f * T(I)) + 0.007991f * P) - 7.7774E-5f * Q;
  return (1.0f - 9.0E-6f * CL(I)) * S;
}

void Program::results_block() {
  RunResults& results = stored_.results;
  results.constituent = constituent_of(KRUN);
  results.nitrogenous = KRUN >= 0 && sequence::in_nitrogenous_pair(IPASS);
  write(*kHeads[static_cast<int>(results.constituent)]);
  results.values.clear();
  for (int I = 1; I <= NSEC; ++I) results.values.push_back(XK1(I));
  // One statement for all sections: the list reverts to a new line per
  // section, and with no sections it still writes its one empty line.
  Out lines(listing(), kResult);
  for (int I = 1; I <= NSEC; ++I) lines << I << results.values[I - 1];
  lines.done();
}

// The table of the run; its rows are added by oxygen_line.
OxygenTable& Program::start_table(TableKind kind) {
  OxygenTable& table = stored_.table.emplace();
  table.kind = kind;
  return table;
}

// The table line of section I, XK1 its deficit. W takes the dissolved oxygen,
// saturation minus deficit, unbounded below.
void Program::oxygen_line(OxygenTable& table, int I) {
  W(I) = CS(I) - XK1(I);
  const OxygenRow& row = table.rows.emplace_back(OxygenRow{I, CL(I), T(I), XK1(I), CS(I), W(I)});
  write(kOxygenLine, I, row.chlorides, row.temperature, row.deficit, row.saturation, row.oxygen);
}

void Program::STORE() {
  for (int I = 1; I <= NSEC; ++I) XK1(I) = B(I);
  stored_.table.reset();
  results_block();

  switch (IPASS) {
    case 1:
      // Sequences 1 and 2 start with the BOD run: no chlorides are known.
      if (sequence::starts_with_bod(JCON)) {
        for (int I = 1; I <= NSEC; ++I) {
          CL(I) = 0.0f;
          CS(I) = saturation(I);
        }
        IPASS = IPASS + 2;
      } else {
        for (int I = 1; I <= NSEC; ++I) {
          CL(I) = XK1(I);
          CS(I) = saturation(I);
        }
        IPASS = IPASS + 1;
      }
      break;
    case 2:
    case 4:
      IPASS = IPASS + 1;
      break;
    case 3:
      write(kOxygenHead);
      {
        OxygenTable& table = start_table(TableKind::DissolvedOxygen);
        for (int I = 1; I <= NSEC; ++I) oxygen_line(table, I);
      }
      // Nitrogenous runs follow: keep the carbonaceous deficit for the
      // combined table.
      if (sequence::nitrogenous(JCON)) {
        for (int I = 1; I <= NSEC; ++I) R(I) = XK1(I);
        IPASS = IPASS + 1;
      }
      break;
    case 5:
      write(kCombinedTitle);
      write(kCombinedHead);
      // The total deficit: this run's nitrogenous one plus the kept one.
      {
        OxygenTable& table = start_table(TableKind::Combined);
        for (int I = 1; I <= NSEC; ++I) {
          XK1(I) = XK1(I) + R(I);
          oxygen_line(table, I);
        }
      }
      break;
  }
}

}  // namespace estmod
