// Plain records of what a run gives beside the listing: the network's title,
// a run's results block, the dissolved-oxygen or combined table it printed,
// and where a deck stopped. They know nothing of the routines or the state.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace estmod {

// The constituent of a run, by the sign of KRUN.
enum class Constituent { Chlorides, BOD, Deficit };

// Negative KRUN chlorides, zero BOD, positive the DO deficit.
constexpr Constituent constituent_of(int krun) noexcept {
  return krun < 0 ? Constituent::Chlorides : krun == 0 ? Constituent::BOD : Constituent::Deficit;
}

// The name a run's results go by in the outputs: "chlorides", "BOD",
// "deficit", and for the runs of the nitrogenous pair "nitrogenous BOD" and
// "nitrogenous deficit".
[[nodiscard]] std::string_view quantity_name(Constituent c, bool nitrogenous) noexcept;

// Once DATA has read the network; or, for a deck that stopped inside DATA,
// once it has read the system card (whole false, sections 0).
struct NetworkRecord {
  std::string title;  // columns 1-40 of the system card, as punched (any bytes)
  int sections = 0;   // NSEC
  bool whole = true;  // the whole network was read
};

// The words a load card carries in columns no field reads, when they are not
// a number: the name of its discharger ("HARBOR CITY STP"), as punched.
struct LoadName {
  int section = 0;   // the section the card names
  std::string text;  // any bytes
};

// The results block of one run: the concentration of every section, mg/L.
struct RunResults {
  int run = 0;  // 1 for the first run card
  Constituent constituent = Constituent::Chlorides;
  // A BOD or deficit run of the nitrogenous pair: run after the
  // dissolved-oxygen table that kept the carbonaceous deficit.
  bool nitrogenous = false;
  std::vector<float> values;         // values[I - 1] is section I
  std::vector<int> loaded;           // the sections a load card of the run names, ascending
  std::vector<LoadName> load_names;  // of its load cards that carry words, in deck order
};

// One line of a dissolved-oxygen or combined table.
struct OxygenRow {
  int section = 0;
  float chlorides = 0.0f;    // mg/L
  float temperature = 0.0f;  // C
  float deficit = 0.0f;      // mg/L
  float saturation = 0.0f;   // mg/L
  float oxygen = 0.0f;       // dissolved oxygen, mg/L
};

enum class TableKind { DissolvedOxygen, Combined };

struct OxygenTable {
  int run = 0;  // the run whose STORE printed the table
  TableKind kind = TableKind::DissolvedOxygen;
  std::vector<OxygenRow> rows;  // in section order
};

// What one run that ended gave: its results block, and the table STORE
// printed after it, if any.
struct RunRecord {
  RunResults results;
  std::optional<OxygenTable> table;
  bool meaningless = false;  // a singular run matrix, or a solution that is not finite
  // A warning was given before the run's results were complete: its cards
  // may not be read as they were meant (--quiet or not).
  bool after_warning = false;
};

// A deck that did not end normally.
struct StopRecord {
  int status = 0;                 // the exit status, as exit_status(Result::status)
  std::string message;            // the diagnostic's fixed words
  std::string where;              // where in the deck it happened, as the diagnostic says it
  int cards_read = 0;             // cards taken from the deck before the stop
  int runs_ended = 0;             // runs whose results were complete before the stop
  bool listing_explains = false;  // a network that cannot be computed: the listing says why
};

}  // namespace estmod
