// The model state of one execution: every shared table and control scalar,
// plus the tables that one routine owns and keeps from call to call. Zero at
// the start; nothing is resized (the large tables are allocated once, with
// the state: see TableEntries). Names are the names of the rules; the
// program (program.h) is this state and its routines.
#pragma once

#include <cstdint>

#include "estmod/cards/arithmetic.h"
#include "estmod/cards/table.h"

namespace estmod {

struct State {
  // Control scalars.
  int IN = 0;     // unit of the input deck (5 once connected)
  int IOUT = 0;   // unit of the listing (6 once connected)
  int NSEC = 0;   // number of sections, at most 100
  int IPRNT = 0;  // 1 or more: list the run matrix before and after inversion
  int JCON = 0;   // run-sequence selector
  int NREV = 0;   // revision count: 2 flows, any other positive value dispersions
  int KRUN = 0;   // constituent by sign: negative chlorides, zero BOD, positive DO deficit
  int IPASS = 0;  // stage counter 1 to 5 of the run sequence
  int IMAT = 0;   // 0 or less: the next matrix listing is the initial one

  // Network tables.
  Table<float, 4> SCALE{"SCALE"};
  Table2<float, 100, 18> ARRAY{"ARRAY"};   // slot K: area 3K-2, dispersion 3K-1, flow 3K (MGD)
  Table2<int32_t, 100, 6> IARAY{"IARAY"};  // neighbour of slot K: <=0 empty, I boundary
  Table2<int32_t, 100, 6> NLA{"NLA"};      // section toward which length L applies
  Table2<float, 100, 6> LA{"LA"};          // characteristic lengths, ft
  Table<float, 100> H{"H"};                // depth in ft; reciprocal depth in 1/m after SETUP
  Table<float, 100> T{"T"};                // temperature, degrees C
  Table<float, 100> VOL{"VOL"};            // volume, millions of gallons

  // Transport tables.
  Table2<float, 100, 100> AB{"AB"};  // transport matrix, MGD
  Table<float, 6> EPRIM{"EPRIM"};    // exchange of each slot of the section at hand, MGD
  Table<float, 6> ALPHA{"ALPHA"};    // advective weight of each slot

  // Run tables.
  Table<float, 100> FRCBC{"FRCBC"};  // boundary forcing, lb/day then MGD x mg/L
  Table<float, 100> W{"W"};          // load of each section
  Table<float, 100> XK1{"XK1"};      // concentrations of the last run
  Table2<float, 100, 100> AC{"AC"};  // run matrix, then its inverse
  Table<float, 100> B{"B"};          // right-hand side, then the solution

  // Owned by DATA.
  Table<Word, 10> TITLE{"TITLE"};

  // Owned by BCC: the boundary list, kept from run to run.
  Table<int32_t, 100> ICOL{"ICOL"};
  Table<float, 100> BC{"BC"};

  // Owned by RATE, kept from call to call.
  Table<float, 100> KA{"KA"};
  Table<float, 100> KSTOR{"KSTOR"};
  Table<float, 100> KD{"KD"};
  Table<float, 100> PMR{"PMR"};
  Table<float, 100> BD{"BD"};
  Table<float, 100> Y{"Y"};
  float THKAS = 0.0f;
  float THBD = 0.0f;

  // Owned by MATN, rewritten at every call.
  Table<int32_t, 100> IPIVO{"IPIVO"};
  Table<float, 100> PIVOT{"PIVOT"};
  Table2<int32_t, 100, 2> INDEX{"INDEX"};
  int NOPIV = 0;  // steps of the last inversion that found no usable pivot

  // Owned by STORE.
  Table<float, 100> CL{"CL"};
  Table<float, 100> CS{"CS"};
  Table<float, 100> R{"R"};
};

}  // namespace estmod
