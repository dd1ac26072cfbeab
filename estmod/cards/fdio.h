// Writing to a descriptor: every byte, or the error that stopped it. A
// descriptor that would block (a non-blocking pipe or terminal handed to the
// program) is waited for rather than taken as failed.
#pragma once

#include <cstddef>

namespace estmod {

// 0 once all n bytes are written; otherwise the errno of the failure
// (ENOSPC for a write that takes nothing).
int write_all(int fd, const char* p, size_t n);

}  // namespace estmod
