// Runs the deck named on the command line and prints its status, its runs and
// the size of its listing, and whether the run left the process's umask and
// SIGPIPE disposition as they were: a library must not change either; then
// whether halving every rate of the first rate cards lowers the lowest
// dissolved oxygen, through a change and the lowest-DO helper, and whether
// the deck prepared with KA(*)@*=*0.8 and replayed with 0.5 gives that run.
// Given an allocating deck and a survey of the first deck too, it prints the
// allocation's loads by card and the survey's fit, as CSV lines.
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "estmod/allocation.h"
#include "estmod/estmod.h"
#include "estmod/prepared.h"
#include "estmod/survey.h"

namespace {

// The umask can only be read by setting it: set it back at once.
mode_t current_umask() {
  const mode_t m = umask(0);
  umask(m);
  return m;
}

std::string read(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The figures of the allocation of deck against 5 + 0.4 mg/L, and of the fit
// of result to the survey: one CSV line each.
void analyses(const char* deck, const estmod::Result& result, const char* survey) {
  const estmod::Allocation a = estmod::allocate(read(deck), deck, {5.0f, 0.4f});
  std::cout.precision(9);
  for (const estmod::DischargerAllocation& d : a.dischargers)
    std::cout << "allocation," << d.card << "," << d.run << "," << d.section << "," << d.allowed_load << ","
              << d.capacity_alone << "\n";
  if (a.lowest_after)
    std::cout << "lowest," << a.lowest_after->run << "," << a.lowest_after->section << "," << a.lowest_after->oxygen
              << "\n";
  const char* names[] = {"chlorides", "BOD", "nitrogenous BOD", "deficit", "dissolved oxygen"};
  const estmod::SurveyFitRecord fit = estmod::fit_survey_csv(result, read(survey), survey);
  for (const estmod::QuantityFit& q : fit.quantities)
    std::cout << "fit," << names[static_cast<int>(q.quantity)] << "," << q.run << "," << q.root_mean_square_error << ","
              << q.mean_error << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) return 2;
  std::stringstream text;
  text << read(argv[1]);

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
  if (argc == 4) analyses(argv[2], r, argv[3]);
  return 0;
}
