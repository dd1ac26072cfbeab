// One write loop for every file the program writes.
#include "estmod/cards/fdio.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace estmod {

int write_all(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd w = {fd, POLLOUT, 0};
      if (::poll(&w, 1, -1) < 0 && errno != EINTR) return errno;
      continue;
    }
    if (k < 0) return errno;
    if (k == 0) return ENOSPC;
    p += k;
    n -= static_cast<size_t>(k);
  }
  return 0;
}

}  // namespace estmod
