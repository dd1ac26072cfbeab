// Runs of the deck with changed loads through the library, and the allocation
// of a deck from the cards its own run read.
#include "estmod/analysis/deck_runs.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "estmod/estmod.h"

namespace estmod::analysis {
namespace {

// The deck's cards run again are held in memory: no more than this much of them.
constexpr size_t kMostDeckBytes = size_t{64} << 20;

// The first `cards` lines of the file, line ends kept; false with the reason in why.
bool read_cards(const std::string& path, int cards, std::string& text, std::string& why) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    why = "the deck could not be read again: " + std::string(std::strerror(errno));
    return false;
  }
  char buffer[1 << 16];
  int lines = 0;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = "the deck could not be read again: " + std::string(std::strerror(errno));
    if (n <= 0) break;
    for (ssize_t i = 0; i < n && lines < cards; ++i) {
      text += buffer[i];
      if (buffer[i] == '\n') ++lines;
    }
    if (lines >= cards) break;
    if (text.size() > kMostDeckBytes) {
      why = "the deck's cards are more than 64 MiB, too many to be run again";
      break;
    }
  }
  ::close(fd);
  return why.empty();
}

}  // namespace

void TableCollector::run_ended(const RunRecord& r) {
  if (++runs_ > kMostRuns) return;
  if (r.meaningless && meaningless_run_ == 0) meaningless_run_ = r.results.run;
  if (r.table) tables_.push_back(*r.table);
}

std::string TableCollector::unusable(int status) const {
  if (stop_) {
    const std::string why = stop_->listing_explains
                                ? "the deck describes a network that cannot be computed"
                                : "the deck stopped: " + stop_->message;
    return why + " (status " + std::to_string(stop_->status & 0xff) + ")";
  }
  if (status != 0) return "the run ended with status " + std::to_string(status & 0xff);
  if (runs_ > kMostRuns)
    return "the deck makes " + std::to_string(runs_) + " runs, more than the " + std::to_string(kMostRuns) +
           " an allocation runs again";
  if (meaningless_run_ != 0)
    return "run " + std::to_string(meaningless_run_) +
           " has a singular run matrix or a solution that is not finite, so its results are meaningless";
  for (const OxygenTable& t : tables_)
    for (const OxygenRow& r : t.rows)
      if (!std::isfinite(r.oxygen))
        return "the table after run " + std::to_string(t.run) + " holds a dissolved oxygen that is not a number";
  return "";
}

Trial LibraryRuns::run(const std::vector<float>& loads) {
  RunOptions options;
  options.quiet = true;
  options.listing = false;
  for (float x : loads) options.loads.emplace_back(x);
  const Result r = estmod::run(deck_, name_, options);
  TableCollector got;
  for (const RunRecord& record : r.runs) got.run_ended(record);
  if (r.stop) got.stopped(*r.stop);
  Trial t;
  t.status = exit_status(r.status);
  t.why = got.unusable(exit_status(r.status));
  t.tables = got.tables();
  return t;
}

Allocation allocate_deck(const std::string& path, const TableCollector& own, int status, int cards_read,
                         const std::vector<LoadCard>& cards, float target) {
  Allocation a;
  a.target = target;
  std::string deck;
  if (std::string why = own.unusable(status); !why.empty() || !read_cards(path, cards_read, deck, why)) {
    a.impossible = why;
    return a;
  }
  std::vector<Discharger> dischargers;
  for (const LoadCard& c : cards) dischargers.push_back({c.run, c.section, c.load});
  const Punch punch = [&cards](size_t c, double load) {
    return field_value(load_field(load, field_width(cards[c])));
  };
  LibraryRuns runs(std::move(deck), path);
  return allocate(dischargers, own.tables(), target, runs, punch);
}

}  // namespace estmod::analysis
