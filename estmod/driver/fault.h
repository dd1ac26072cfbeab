// What is said when something escapes the driver (memory that ran out, a
// fault of the program itself): the program and the library's entry both end
// so, with status 70 and the diagnostics written here. Nothing here allocates:
// memory may be what ran out.
#pragma once

#include <exception>
#include <new>
#include <string_view>

namespace estmod {

// Inside a catch block: the words that name what is being handled.
inline std::string_view internal_error() noexcept {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    return "estmod: internal error: out of memory";
  } catch (...) {
    return "estmod: internal error: an unexpected exception ended the program";
  }
}

// Inside a catch block: the diagnostics as they are left, given to put piece
// by piece: the complete lines so far (a line being built when the exception
// came is left out; the piece is a prefix of diagnostics itself), then the
// line naming the cause, with after (what became of the outputs) before its
// line end.
template <class Put>
void fault(std::string_view diagnostics, std::string_view after, Put&& put) {
  put(diagnostics.substr(0, diagnostics.rfind('\n') + 1));  // npos + 1 is 0: no complete line
  put(internal_error());
  put(after);
  put(std::string_view("\n"));
}

}  // namespace estmod
