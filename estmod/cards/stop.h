// The stop: how a run ends early. A routine throws it; only the driver catches
// it, writes the diagnostic, completes the listing and returns the exit status.
#pragma once

#include <string>

namespace estmod {

struct Stop {
  int status = 0;       // exit status of the program
  std::string message;  // the fixed words of the diagnostic
  std::string detail;   // where in the deck it happened, for the user; may be empty

  // A network that cannot be computed: the listing has said why before the
  // stop, and the diagnostic only says where.
  bool explained_by_listing() const;
};

// Exit statuses of the program.
constexpr int kExitNormal = 0;
constexpr int kExitNetwork = 3;      // the deck describes a network that cannot be computed
constexpr int kExitEndOfFile = 24;
constexpr int kExitConversion = 64;
constexpr int kExitSubscript = 408;  // the shell sees 152, the low 8 bits
constexpr int kExitFiles = 2;        // a file could not be named, opened, created, read or written
constexpr int kExitInternal = 70;    // a fault of the program itself, not of the deck

inline bool Stop::explained_by_listing() const { return status == kExitNetwork; }

}  // namespace estmod
