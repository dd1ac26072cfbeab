// The version the library was built as: compiled here, so that a program can
// tell the library it links from the headers it was built against.
#include "estmod/version.h"

namespace estmod {

std::string_view version() noexcept { return ESTMOD_VERSION_STRING; }

}  // namespace estmod
