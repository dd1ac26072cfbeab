// Entry point: connects the deck and the listing, runs the deck, closes the
// listing, writes the diagnostics and returns the exit status. Whatever
// escapes (memory exhausted, a fault of the program) ends with status 70.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "estmod/connect.h"
#include "estmod/files.h"
#include "estmod/run.h"
#include "estmod/stop.h"

namespace {

std::string err;  // the diagnostics, written at the end

// Written without allocating: memory may be what ran out.
void say(const char* text, size_t n) {
  for (size_t done = 0; done < n;) {
    const ssize_t k = ::write(STDERR_FILENO, text + done, n - done);
    if (k <= 0) return;
    done += static_cast<size_t>(k);
  }
}

// The complete lines of the diagnostics so far (a line being built when the
// exception came is left out), then the line that says why the program ended.
int fault(const char* why) {
  say(err.data(), err.rfind('\n') + 1);  // npos + 1 is 0: no complete line
  say(why, std::strlen(why));
  return estmod::kExitInternal;
}

}  // namespace

// An exception that leaves the body has closed the listing on its way out,
// so the listing keeps its complete lines.
int main(int argc, char** argv) try {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<estmod::Connection> c = estmod::connect_files(args, err);
  if (!c) {
    std::fputs(err.c_str(), stderr);
    return estmod::kExitFiles;
  }
  int status;
  {
    estmod::Deck deck(c->deck_fd, c->deck_path);
    estmod::Listing listing(c->listing_fd);
    status = estmod::execute(deck, listing, err);
    if (!listing.close()) {
      err += "estmod: the listing (unit 6) \"" + c->listing_name +
             "\" could not be written: " + std::strerror(listing.error()) + "\n";
      if (status == estmod::kExitNormal) status = estmod::kExitFiles;
    }
  }
  std::fputs(err.c_str(), stderr);
  return status;
} catch (const std::bad_alloc&) {
  return fault("estmod: internal error: out of memory\n");
} catch (...) {
  return fault("estmod: internal error: an unexpected exception ended the program\n");
}
