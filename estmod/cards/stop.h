// The stop: how a run ends early. A routine throws it; only the driver catches
// it, writes the diagnostic, completes the listing and returns the exit status.
#pragma once

#include <string>

#include "estmod/status.h"

namespace estmod {

struct Stop {
  int status = 0;       // exit status of the program
  std::string message;  // the fixed words of the diagnostic
  std::string detail;   // where in the deck it happened, for the user; may be empty

  // A network that cannot be computed: the listing has said why before the
  // stop, and the diagnostic only says where.
  bool explained_by_listing() const;
};

// Exit statuses of the program, as the routines throw them.
constexpr int kExitNormal = exit_status(Status::Normal);
constexpr int kExitNetwork = exit_status(Status::Network);
constexpr int kExitEndOfFile = exit_status(Status::EndOfFile);
constexpr int kExitConversion = exit_status(Status::Conversion);
constexpr int kExitSubscript = exit_status(Status::Subscript);
constexpr int kExitFiles = exit_status(Status::Files);
constexpr int kExitInternal = exit_status(Status::Internal);

inline bool Stop::explained_by_listing() const { return status == kExitNetwork; }

}  // namespace estmod
