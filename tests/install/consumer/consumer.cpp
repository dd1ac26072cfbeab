// Runs the deck named on the command line and prints its status, its runs and
// the size of its listing.
#include <fstream>
#include <iostream>
#include <sstream>

#include "estmod/estmod.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const estmod::Result r = estmod::run(text.str(), argv[1]);
  std::cout << "status " << r.status << ", " << r.runs.size() << " runs, " << r.listing.size()
            << " listing bytes\n";
  return 0;
}
