// DATA: not built yet; reads no card and writes nothing.
#include "estmod/routines.h"

namespace estmod {

void DATA() {}

}  // namespace estmod
