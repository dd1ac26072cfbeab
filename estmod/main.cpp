// Entry point: connects the deck and the listing, runs the deck, closes the
// listing, writes the diagnostics and returns the exit status.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "estmod/connect.h"
#include "estmod/files.h"
#include "estmod/run.h"
#include "estmod/stop.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string err;
  std::optional<estmod::Connection> c = estmod::connect_files(args, err);
  if (!c) {
    std::fputs(err.c_str(), stderr);
    return estmod::kExitFiles;
  }
  int status;
  {
    estmod::Deck deck(std::move(c->deck_text), c->deck_path);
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
}
