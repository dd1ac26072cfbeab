// Runs the deck named on the command line and prints its status, its runs and
// the size of its listing, and whether the run left the process's umask and
// SIGPIPE disposition as they were: a library must not change either; then
// whether halving every rate of the first rate cards lowers the lowest
// dissolved oxygen, through a change and the lowest-DO helper, and whether
// the deck prepared with KA(*)@*=*0.8 and replayed with 0.5 gives that run.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <vector>

#include "estmod/estmod.h"
#include "estmod/prepared.h"

namespace {

// The umask can only be read by setting it: set it back at once.
mode_t current_umask() {
  const mode_t m = umask(0);
  umask(m);
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();

  // A mask the command line would never set, and the default disposition of
  // SIGPIPE, which the command line replaces by ignoring it.
  umask(0037);
  signal(SIGPIPE, SIG_DFL);
  struct sigaction before {};
  sigaction(SIGPIPE, nullptr, &before);

  const estmod::Result r = estmod::run(text.str(), argv[1]);

  struct sigaction after {};
  sigaction(SIGPIPE, nullptr, &after);
  const bool kept =
      current_umask() == 0037 && after.sa_handler == before.sa_handler && after.sa_flags == before.sa_flags;
  std::cout << "status " << estmod::exit_status(r.status) << ", " << r.runs.size() << " runs, " << r.listing.size()
            << " listing bytes; umask and SIGPIPE " << (kept ? "as they were" : "changed by the run");
  std::string why;
  estmod::RunOptions halved;
  halved.changes.push_back(*estmod::parse_change("KA(*)@*=*0.5", why));
  const std::optional<estmod::LowestOxygen> before_low = estmod::lowest_oxygen(r);
  const std::optional<estmod::LowestOxygen> after_low = estmod::lowest_oxygen(estmod::run(text.str(), argv[1], halved));
  const bool lower = before_low && after_low && after_low->oxygen < before_low->oxygen;
  std::cout << "; KA(*)@*=*0.5 " << (lower ? "lowers" : "does not lower") << " the lowest DO";
  estmod::RunOptions shape;
  shape.changes.push_back(*estmod::parse_change("KA(*)@*=*0.8", why));
  const estmod::PreparedDeck prepared(text.str(), argv[1], shape);
  const std::optional<estmod::LowestOxygen> replayed = estmod::lowest_oxygen(prepared.run(std::vector<double>{0.5}));
  const bool same = replayed && after_low && replayed->oxygen == after_low->oxygen &&
                    replayed->section == after_low->section && replayed->run == after_low->run;
  std::cout << "; prepared and replayed with 0.5 " << (same ? "the same" : "not the same") << "\n";
  return 0;
}
