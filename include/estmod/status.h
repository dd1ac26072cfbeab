// How a deck ended, as the program's exit status says it: each value is the
// status the program exits with for such a deck (the shell keeps the low 8
// bits, so Subscript is seen as 152).
#pragma once

namespace estmod {

enum class Status : int {
  Normal = 0,       // the deck ended normally; warnings, if any, do not change it
  Files = 2,        // the deck could not be read, or an output could not be written
  Network = 3,      // the deck describes a network that cannot be computed
  EndOfFile = 24,   // the deck ended while a card was still needed
  Conversion = 64,  // a field that is not a number
  Internal = 70,    // a fault of the program itself, not of the deck
  Subscript = 408,  // an index beyond a table
};

// The exit status the program gives a deck that ends so.
[[nodiscard]] constexpr int exit_status(Status s) noexcept { return static_cast<int>(s); }

}  // namespace estmod
