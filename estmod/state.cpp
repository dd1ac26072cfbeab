// Resetting the model state to the zeros of a fresh execution.
#include "estmod/state.h"

#include <new>

namespace estmod {

void reset_state() {
  S.~State();
  new (&S) State();
}

}  // namespace estmod
