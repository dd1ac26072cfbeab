// The load changes of the run at hand and how many BOD load cards it has taken.
#include "estmod/loadchange.h"

#include <cstddef>

namespace estmod {
namespace {
const LoadChanges* g_changes = nullptr;
size_t g_taken = 0;
}  // namespace

void bind_load_changes(const LoadChanges* changes) {
  g_changes = changes;
  g_taken = 0;
}

float changed_load(float punched) {
  const size_t k = g_taken++;
  if (g_changes == nullptr || k >= g_changes->value.size() || !g_changes->value[k]) return punched;
  return *g_changes->value[k];
}

}  // namespace estmod
