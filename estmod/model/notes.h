// What the routines notice on the way that the listing alone does not make
// plain: facts only, recorded where they happen. The driver reads them after
// the routine and writes the warnings; no routine writes one itself.
#pragma once

#include <array>
#include <cstddef>

namespace estmod {

// Entries of the deck for a section above NSEC: how many, and the first.
struct BeyondNetwork {
  int count = 0;
  int section = 0;  // of the first entry
  int card = 0;     // the card that holds the first entry
  int entry = 0;    // its place on the card, 1 for the first entry of the card

  void add(int section_, int card_, int entry_) {
    if (count++ > 0) return;
    section = section_;
    card = card_;
    entry = entry_;
  }
};

// The sections FLOW lists as out of balance: how many, and the largest excess.
struct Unbalanced {
  int count = 0;
  int section = 0;
  float excess = 0.0f;  // CFS, as listed

  void add(int section_, float excess_) {
    const float size = excess_ < 0.0f ? -excess_ : excess_;
    const float largest = excess < 0.0f ? -excess : excess;
    if (count++ == 0 || size > largest) {
      section = section_;
      excess = excess_;
    }
  }
};

// The sections of the network a load card names in the current run.
struct Loaded {
  std::array<bool, 100> section{};  // section[I - 1] for section I

  void add(int I) {
    if (I >= 1 && I <= static_cast<int>(section.size())) section[static_cast<size_t>(I) - 1] = true;
  }
};

struct Notes {
  Unbalanced flows;          // FLOW, once per program
  BeyondNetwork boundaries;  // BCC, the current run
  BeyondNetwork loads;       // RATE, the current run
  Loaded loaded;             // RATE, the current run
  bool system_card = false;  // DATA has read the system card
};

}  // namespace estmod
