// A first read of the deck with its changes, keeping nothing: what it finds
// decides whether the changes can be made before any output is opened.
#include "estmod/cards/changeset.h"
#include "estmod/cards/stop.h"
#include "estmod/driver/run.h"

namespace estmod {

std::string refuse_changes(std::string_view deck, std::string_view deck_path, const Changes& changes) {
  ChangeSet set(changes);
  Deck d{std::string(deck), std::string(deck_path)};
  Listing none{Listing::KeepNothing{}};
  std::string err;
  const int status = execute(d, none, err, {.quiet = true, .hook = &set});
  return set.refusal(status == kExitNormal);
}

}  // namespace estmod
