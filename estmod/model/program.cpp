// Connecting a program to the units its routines read and write.
#include "estmod/model/program.h"

namespace estmod {

void Program::connect(Deck& deck, Listing& listing) {
  deck_ = &deck;
  listing_ = &listing;
  IN = 5;
  IOUT = 6;
}

}  // namespace estmod
