// The network of a transport test, set directly in the model state as the
// network input leaves it: flows in MGD, lengths in feet, volumes in millions
// of gallons. Keeps these tests independent of the network input routines.
#pragma once

#include "tests/support/program_fixture.h"

namespace estmod::testing {

// A program whose network a test sets directly.
struct NetworkState : ProgramUnderTest {
  // Slot K of section I toward section J (I itself for a boundary).
  void slot(int I, int K, int J, float area, float e, float q) {
    IARAY(I, K) = J;
    ARRAY(I, 3 * K - 2) = area;
    ARRAY(I, 3 * K - 1) = e;
    ARRAY(I, 3 * K) = q;
  }

  // The L-th characteristic length of section I, toward section J.
  void length(int I, int L, int J, float feet) {
    NLA(I, L) = J;
    LA(I, L) = feet;
  }

  // Sections 1 to n, each with only a boundary slot of area 900, E 1.0 and
  // length 500 (EPRIM 375.405) and the given flows; temperature 20, volume
  // 7.48, depth 10.
  void boundary_sections(int n, float q = 0.0f) {
    NSEC = n;
    for (int I = 1; I <= n; ++I) {
      slot(I, 1, I, 900.0f, 1.0f, q);
      length(I, 1, I, 500.0f);
      T(I) = 20.0f;
      VOL(I) = 7.48f;
      H(I) = 10.0f;
    }
  }

  // Three sections in a chain with boundaries at both ends: 100 MGD through
  // interfaces of EPRIM 10 (area 100, E 1.0, lengths 2085.583 on both sides),
  // boundary slots of area 900 and length 500 (EPRIM 375.405).
  void three_section_chain() {
    NSEC = 3;
    slot(1, 1, 2, 100.0f, 1.0f, 100.0f);
    slot(1, 2, 1, 900.0f, 1.0f, -100.0f);
    slot(2, 1, 1, 100.0f, 1.0f, -100.0f);
    slot(2, 2, 3, 100.0f, 1.0f, 100.0f);
    slot(3, 1, 2, 100.0f, 1.0f, -100.0f);
    slot(3, 2, 3, 900.0f, 1.0f, 100.0f);
    length(1, 1, 2, 2085.583f);
    length(1, 2, 1, 500.0f);
    length(2, 1, 1, 2085.583f);
    length(2, 2, 3, 2085.583f);
    length(3, 1, 2, 2085.583f);
    length(3, 2, 3, 500.0f);
  }
};

}  // namespace estmod::testing
