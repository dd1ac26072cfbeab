// SETUP: the transport matrix AB from the dispersive exchange EPRIM and the
// advective weight ALPHA of every interface slot; the table of both, the
// section table, the depths turned into reciprocal metres, and the stop when
// interfaces lack characteristic lengths.
#include <cmath>

#include "estmod/cards/fieldlist.h"
#include "estmod/model/network_stop.h"
#include "estmod/model/program.h"
#include "estmod/model/units.h"

namespace estmod {
namespace {

constexpr const FieldList& kAlphaHead =
    field_list<"('1',49X,'VALUES OF ALPHA AND EPRIM'///6(' INTRFC EPRIM ALPHA  ')/6(8X,'(MGD)',8X)//)">;
constexpr const FieldList& kMissing =
    field_list<"(///10X,'SEGMENT (',I3,'-',I3,') IS A BOUNDARY - BUT NO LENGTH WAS SPECIFIED')">;
constexpr const FieldList& kAlphaLine = field_list<"(6(I3,'-',I3,F6.0,F6.3,2X))">;
constexpr const FieldList& kEmptyLine = field_list<"(1X)">;
constexpr const FieldList& kSectionHead =
    field_list<"('1',3X,'SECTION TEMPERATURE  VOLUME     DEPTH'/15X,'(C)    (10**6GAL)    (FT)'//)">;
constexpr const FieldList& kSectionLine = field_list<"(4X,I7,3F10.2)">;
constexpr const FieldList& kTerminating =
    field_list<"(//10X,'PROGRAM TERMINATING DUE TO ',I3,' BOUNDARY CONDITIONS WITH MISSING LENGTHS')">;

constexpr int kLinesPerBreak = 54;

}  // namespace

// The length of section I toward section J: the first entry that names J,
// whatever its value; 0 when section I names J nowhere.
float Program::length_toward(int I, int J) {
  for (int L = 1; L <= 6; ++L)
    if (NLA(I, L) == J) return LA(I, L);
  return 0.0f;
}

// EPRIM and ALPHA of slot K of section I, whose lengths on the two sides are
// XLI and XLJ. Where the downstream section's advective share would reach
// the exchange, the weight moves upstream so that it carries half of it.
void Program::exchange_and_weight(int I, int K, float XLI, float XLJ) {
  const float AREA = ARRAY(I, 3 * K - 2);
  const float E = ARRAY(I, 3 * K - 1);
  const float Q = ARRAY(I, 3 * K);
  EPRIM(K) = ((AREA * E) * kExchangeMgd) / (XLJ + XLI);
  if (Q >= 0.0f)
    ALPHA(K) = XLJ / (XLI + XLJ);
  else
    ALPHA(K) = XLI / (XLI + XLJ);
  if (Q != 0.0f && (ALPHA(K) - 1.0f) + EPRIM(K) / std::fabs(Q) <= 0.0f)
    ALPHA(K) = 1.0f - EPRIM(K) / (2.0f * std::fabs(Q));
}

// The terms of slot K in row I: the diagonal accumulates over the slots, the
// neighbour's term is assigned (a later slot toward the same neighbour
// replaces it). A boundary slot adds to the diagonal only; its outside
// concentration goes to the right-hand side through BCC.
void Program::matrix_terms(int I, int K, int J) {
  const float Q = ARRAY(I, 3 * K);
  if (Q >= 0.0f) {
    AB(I, I) = (AB(I, I) + ALPHA(K) * Q) + EPRIM(K);
    if (J != I) AB(I, J) = (1.0f - ALPHA(K)) * Q - EPRIM(K);
  } else {
    AB(I, I) = (AB(I, I) + EPRIM(K)) + (1.0f - ALPHA(K)) * Q;
    if (J != I) AB(I, J) = ALPHA(K) * Q - EPRIM(K);
  }
}

void Program::SETUP() {
  write(kAlphaHead);
  int NMISS = 0;
  struct {
    int section = 0, slot = 0, toward = 0;
  } first;  // the first slot without lengths
  int LINE = 0;
  for (int I = 1; I <= NSEC; ++I) {
    for (int K = 1; K <= NSEC; ++K) AB(I, K) = 0.0f;
    for (int K = 1; K <= 6; ++K) {
      EPRIM(K) = 0.0f;
      ALPHA(K) = 0.0f;
      const int J = IARAY(I, K);
      if (J <= 0) continue;
      const float XLI = length_toward(I, J);
      const float XLJ = length_toward(J, I);
      if (XLI + XLJ > 0.0f) {
        exchange_and_weight(I, K, XLI, XLJ);
      } else {
        // Counted and reported, then formed with zero exchange and weight so
        // that both tables are complete before the program ends.
        write(kMissing, I, J);
        if (NMISS == 0) first = {I, K, J};
        NMISS = NMISS + 1;
      }
      matrix_terms(I, K, J);
    }
    Out line(listing(), kAlphaLine);
    for (int K = 1; K <= 6; ++K) line << I << IARAY(I, K) << EPRIM(K) << ALPHA(K);
    line.done();
    LINE = LINE + 1;
    if (LINE == kLinesPerBreak) {
      write(kEmptyLine);
      LINE = 0;
    }
  }

  write(kSectionHead);
  LINE = 0;
  for (int I = 1; I <= NSEC; ++I) {
    write(kSectionLine, I, T(I), VOL(I), H(I));
    LINE = LINE + 1;
    if (LINE == kLinesPerBreak) {
      write(kSectionHead);
      LINE = 0;
    }
  }

  // The rates of a run use the reciprocal depth in metres.
  for (int I = 1; I <= NSEC; ++I) H(I) = 3.281f / H(I);

  if (NMISS > 0) {
    write(kTerminating, NMISS);
    throw missing_lengths(NSEC, NMISS, first.section, first.slot, first.toward);
  }
}

}  // namespace estmod
