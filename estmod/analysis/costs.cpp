// Reading the cost file, read whole up to a bound: CSV records (quotes, CR LF
// or LF, a UTF-8 byte-order mark skipped) under a header naming card, cost and
// optionally from, to, least and greatest, in any order.
#include "estmod/analysis/costs.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <map>

#include "estmod/analysis/csv_names.h"
#include "estmod/cards/diagnostic_text.h"

namespace estmod::analysis {
namespace {

// No cost file of a deck's load cards comes near this.
constexpr size_t kMostBytes = size_t{4} << 20;

// The values index both kNames and at_ in CostReader, so the three must keep the same order: a
// column added here needs its name there and a starting -1 in at_. kColumns stays last because it
// serves as their size.
enum Column { kCard, kCost, kFrom, kTo, kLeast, kGreatest, kColumns };
constexpr std::string_view kNames[kColumns] = {"card", "cost", "from", "to", "least", "greatest"};

struct Field {
  std::string text;
  long long line = 0;
};

// line is where the record begins. A quoted field may hold line breaks, so a later field of the
// same record can have a greater line of its own.
struct Record {
  std::vector<Field> fields;
  long long line = 0;
};

// Reads one text, once: the column positions and the per-card maps fill as the rows pass and are
// not reset, so each file needs a new reader. The name and err are held by reference and must
// outlive it. The first failure ends the reading, so err gains at most one diagnostic.
class CostReader {
 public:
  CostReader(const std::string& name, std::string& err) : name_(name), err_(err) {}

  std::optional<CostTable> read(std::string_view text) {
    // Left in place, the mark would become part of the first field, and a first column named card
    // would no longer match.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::vector<Record> records;
    if (!split(text, records)) return std::nullopt;
    size_t r = 0;
    while (r < records.size() && blank(records[r])) ++r;
    if (r == records.size()) {
      fail(0, "holds no header; its first line names the columns card and cost");
      return std::nullopt;
    }
    if (!header(records[r])) return std::nullopt;
    CostTable table;
    table.name = name_;
    for (++r; r < records.size(); ++r)
      if (!blank(records[r]) && !row(records[r], table)) return std::nullopt;
    // Done after the last row, since a card's segments may stand in any order and be scattered
    // among the rows of other cards.
    for (CardCosts& c : table.cards)
      if (!finish(c)) return std::nullopt;
    if (table.cards.empty()) {
      fail(0, "prices no load card");
      return std::nullopt;
    }
    return table;
  }

 private:
  // The records of the text, each field with the line it begins on.
  bool split(std::string_view text, std::vector<Record>& out) {
    // Line ends inside quotes are counted too, so the lines named after a field that spans several
    // stay true to the file. An empty text gives one record of one empty field, which blank() then
    // passes over.
    long long line = 1;
    size_t i = 0;
    Record rec{{}, line};
    for (;;) {
      Field f{"", line};
      if (i < text.size() && text[i] == '"') {
        const long long opened = line;
        for (++i;; ++i) {
          if (i >= text.size()) return fail(opened, "a quoted field is not closed before the end of the file");
          if (text[i] == '"') {
            // A doubled quote stands for one quote and the field goes on: "a""b" is read as a"b.
            if (i + 1 < text.size() && text[i + 1] == '"') {
              f.text += '"';
              ++i;
              continue;
            }
            ++i;
            break;
          }
          if (text[i] == '\n') ++line;
          f.text += text[i];
        }
        // Just a comma, a line end or the end of the text may follow the closing quote; even a
        // blank there is refused.
        if (i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n')
          return fail(line, "column " + std::to_string(rec.fields.size() + 1) + " has text after its closing quote");
      } else {
        for (; i < text.size() && text[i] != ',' && text[i] != '\r' && text[i] != '\n'; ++i) {
          if (text[i] == '"')
            return fail(
                line, "column " + std::to_string(rec.fields.size() + 1) + " holds a quote but does not begin with one");
          f.text += text[i];
        }
      }
      rec.fields.push_back(std::move(f));
      // A comma opens another field even when the text ends right after it: 1,2, gives three
      // fields, the last one empty.
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      out.push_back(std::move(rec));
      if (i >= text.size()) return true;
      // CR LF is one line end, so it must not be counted as two lines; a CR alone ends the record
      // as well.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      ++i;
      ++line;
      // A line end that closes the text begins no further record.
      if (i >= text.size()) return true;
      rec = Record{{}, line};
    }
  }

  static bool blank(const Record& r) {
    for (const Field& f : r.fields)
      if (!trim_field(f.text).empty()) return false;
    return true;
  }

  bool header(const Record& r) {
    for (size_t k = 0; k < r.fields.size(); ++k) {
      const std::string_view name = trim_field(r.fields[k].text);
      // Positions are kept from 0 and told from 1: under the header cost,card at_[kCost] is 0 and
      // at_[kCard] is 1. A name that matches none of kNames is passed over, so a file may carry
      // columns of its own.
      for (int c = 0; c < kColumns; ++c) {
        if (!same_name(name, kNames[c])) continue;
        if (at_[c] >= 0)
          return fail(r.line, "the header names the column " + std::string(kNames[c]) + " twice (columns " +
                                  std::to_string(at_[c] + 1) + " and " + std::to_string(k + 1) + ")");
        at_[c] = static_cast<long long>(k);
      }
    }
    for (int c : {kCard, kCost})
      if (at_[c] < 0) return fail(r.line, "the header names no column " + std::string(kNames[c]));
    if ((at_[kFrom] < 0) != (at_[kTo] < 0))
      return fail(r.line, std::string("the header names the column ") + (at_[kFrom] < 0 ? "to" : "from") +
                              " without the column " + (at_[kFrom] < 0 ? "from" : "to"));
    return true;
  }

  // The number in column c of the record; nothing when the field is empty.
  // False, with the diagnostic, when it is not a number in [least, most].
  bool number(const Record& r, Column c, double least, double most, std::optional<double>& out) {
    out.reset();
    // A column the header lacks and a row too short to reach it both count as empty; row() decides
    // which values may be missing.
    if (at_[c] < 0 || static_cast<size_t>(at_[c]) >= r.fields.size()) return true;
    const std::string_view text = trim_field(r.fields[static_cast<size_t>(at_[c])].text);
    if (text.empty()) return true;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    const std::string where = "column " + std::to_string(at_[c] + 1) + " (" + std::string(kNames[c]) + ")";
    // from_chars stops at the first character it cannot use, so 12x yields 12 with end short of
    // the field's end. It also accepts inf and nan; isfinite must come before the range check,
    // because a nan would pass both comparisons there.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
      return fail(r.line, where + " holds " + quoted_text(std::string(text)) + ", not a number");
    if (v < least || v > most)
      return fail(r.line, where + " holds " + std::string(text) + ", outside " + number_text(least) + " to " +
                              number_text(most));
    out = v;
    return true;
  }

  static std::string number_text(double v) {
    char s[32];
    std::snprintf(s, sizeof s, "%g", v);
    return s;
  }

  std::string where(Column c) const {
    return "column " + std::to_string(at_[c] + 1) + " (" + std::string(kNames[c]) + ")";
  }

  bool row(const Record& r, CostTable& table) {
    std::optional<double> card, cost, from, to, least, greatest;
    // Later steps lean on these ranges: a card number up to 1e9 fits an int, and a from of at
    // least 0 means finish() cannot find an overlap at the first segment, where there is no
    // earlier line to name.
    if (!number(r, kCard, 1, 1e9, card) || !number(r, kCost, 0, 1e30, cost) || !number(r, kFrom, 0, 100, from) ||
        !number(r, kTo, 0, 100, to) || !number(r, kLeast, 0, 100, least) || !number(r, kGreatest, 0, 100, greatest))
      return false;
    if (!card) return fail(r.line, where(kCard) + " is empty; every row names a load card");
    if (*card != std::floor(*card)) return fail(r.line, where(kCard) + " holds a card number that is not whole");
    if (!cost) return fail(r.line, where(kCost) + " is empty; every row gives a cost per lb/day removed");
    if (from.has_value() != to.has_value())
      return fail(r.line, where(from ? kTo : kFrom) + " is empty; a segment has both ends");
    // Equal ends are refused too, so every segment kept has a width above zero.
    if (from && !(*from < *to)) return fail(r.line, where(kTo) + " is not above the segment's from");
    const int number = static_cast<int>(*card);
    CardCosts* c = nullptr;
    for (CardCosts& k : table.cards)
      if (k.card == number) c = &k;
    const bool segmented = from.has_value();
    // Rows share a card only when all of them are segments. For card 3, the rows 0 to 40 and 40 to
    // 90 are both taken; a row without ends is refused once the card exists, and so is a segment
    // after such a row.
    if (c != nullptr && (!segmented || !kinds_[number]))
      return fail(r.line, "card " + std::to_string(number) + " is priced already on line " + std::to_string(c->line) +
                              (segmented ? " by a cost without segments" : "; only segments may share a card"));
    if (c == nullptr) {
      // The greatest of -1 marks that none is given yet, which a given 0 could not be mistaken
      // for; finish() replaces it. push_back may move the cards, so c is taken from the table
      // afterwards.
      table.cards.push_back(CardCosts{number, r.line, {}, 0.0, -1.0});
      c = &table.cards.back();
      kinds_[number] = segmented;
    }
    // A cost without ends becomes one segment over the whole load, so finish() and removal_cost()
    // need no second case.
    c->segments.push_back(segmented ? CostSegment{*from, *to, *cost} : CostSegment{0.0, 100.0, *cost});
    // Added along with the segment, so a card's entries here stand in the same order as its
    // segments until finish() sorts them.
    lines_.push_back({number, r.line});
    // The && keeps least_line_[number] from being evaluated, and so from adding an entry, when the
    // row gives no value. finish() relies on that to tell a given bound from a default one.
    if (least && !agree(r, c->least, *least, kLeast, least_line_[number])) return false;
    if (greatest && !agree(r, c->greatest, *greatest, kGreatest, greatest_line_[number])) return false;
    return true;
  }

  // least or greatest given on more than one row of a card must agree.
  bool agree(const Record& r, double& kept, double v, Column col, long long& given) {
    // given is the map's own entry and is 0 until a row gives the value. Rows that leave the field
    // empty never get here, so they do not conflict with the others.
    if (given != 0 && kept != v)
      return fail(r.line, where(col) + " differs from the " + std::string(kNames[col]) + " removal given on line " +
                              std::to_string(given));
    if (given == 0) given = r.line;
    kept = v;
    return true;
  }

  // A card's segments in order: they begin at 0, each where the one before
  // ends, and cost no less than it (a removal costs more as it goes deeper).
  bool finish(CardCosts& c) {
    // Positions are sorted first, not the segments, so that lines[order[k]] still finds the file's
    // line of the segment that ends up in place k.
    std::vector<size_t> order(c.segments.size());
    for (size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::vector<long long> lines;
    for (const auto& [n, l] : lines_)
      if (n == c.card) lines.push_back(l);
    std::stable_sort(order.begin(), order.end(),
                     [&c](size_t a, size_t b) { return c.segments[a].from < c.segments[b].from; });
    std::vector<CostSegment> sorted;
    for (size_t k : order) sorted.push_back(c.segments[k]);
    const std::string name = "card " + std::to_string(c.card);
    for (size_t k = 0; k < sorted.size(); ++k) {
      const long long line = lines[order[k]];
      // After a segment 0 to 50, start is 50: one from 50 to 80 passes, one from 40 overlaps, and
      // one from 60 leaves 50 to 60 unpriced. The comparison is exact, so adjoining ends must read
      // as the same number.
      const double start = k == 0 ? 0.0 : sorted[k - 1].to;
      if (sorted[k].from < start)
        return fail(line, where(kFrom) + ": the segment of " + name + " from " + number_text(sorted[k].from) +
                              " % overlaps the one on line " + std::to_string(lines[order[k - 1]]));
      if (sorted[k].from > start)
        return fail(line, where(kFrom) + ": the segments of " + name + " leave the removals from " +
                              number_text(start) + " to " + number_text(sorted[k].from) + " % unpriced");
      // Equal costs pass: 2 then 2 is accepted, 5 then 2 is not.
      if (k > 0 && sorted[k].cost < sorted[k - 1].cost)
        return fail(line, where(kCost) + ": the segments of " + name +
                              " are not convex: this one costs less than the one on line " +
                              std::to_string(lines[order[k - 1]]) + " before it");
    }
    c.segments = std::move(sorted);
    const double priced = c.segments.back().to;
    const long long bound_line = greatest_line_.contains(c.card) ? greatest_line_[c.card] : c.line;
    // With no greatest removal given, the card may go as far as it is priced: segments that end at
    // 80 % give 80. A given one is kept and held against that end below.
    if (c.greatest < 0.0) c.greatest = std::min(100.0, priced);
    if (c.greatest > priced)
      return fail(bound_line, where(at_[kGreatest] >= 0 ? kGreatest : kTo) + ": the greatest removal of " + name +
                                  ", " + number_text(c.greatest) + " %, is beyond its segments, which end at " +
                                  number_text(priced) + " %");
    if (c.least > c.greatest)
      return fail(least_line_.contains(c.card) ? least_line_[c.card] : c.line,
                  where(kLeast) + ": the least removal of " + name + " is above its greatest");
    return true;
  }

  bool fail(long long line, const std::string& what) {
    err_ += "estmod: the cost file " + quoted_text(name_) + (line > 0 ? ", line " + std::to_string(line) : "") + ": " +
            what + "\n";
    return false;
  }

  const std::string& name_;
  std::string& err_;
  long long at_[kColumns] = {-1, -1, -1, -1, -1, -1};
  std::vector<std::pair<int, long long>> lines_;  // card and line of each segment, in the file's order
  std::map<int, bool> kinds_;                     // card and whether it is priced by segments
  std::map<int, long long> least_line_, greatest_line_;
};

}  // namespace

// The pointer is into cards, so it holds while the table lives and cards is not changed; nullptr
// means the file does not price the card.
const CardCosts* CostTable::find(int card) const {
  for (const CardCosts& c : cards)
    if (c.card == card) return &c;
  return nullptr;
}

std::optional<CostTable> parse_costs(std::string_view text, const std::string& name, std::string& err) {
  return CostReader(name, err).read(text);
}

std::optional<CostTable> read_costs(const std::string& path, std::string& err) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    err += "estmod: the cost file " + quoted_text(path) + " cannot be opened: " + std::strerror(errno) + "\n";
    return std::nullopt;
  }
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal before it took any bytes is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // close may change errno, so the read's own error is kept for the message.
      const int e = errno;
      ::close(fd);
      err += "estmod: the cost file " + quoted_text(path) + " cannot be read: " + std::strerror(e) + "\n";
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    // Tested after each piece instead of asking for the size beforehand, so input of no known size
    // is bounded too; text passes the limit by at most one buffer.
    if (text.size() > kMostBytes) {
      ::close(fd);
      err += "estmod: the cost file " + quoted_text(path) + " is more than " + std::to_string(kMostBytes >> 20) +
             " MiB, more than a cost file of a deck's load cards can be\n";
      return std::nullopt;
    }
  }
  ::close(fd);
  return parse_costs(text, path, err);
}

// c must hold at least one segment, in the order finish() leaves them, because the last one's end
// is taken as the limit of what is priced.
double removal_cost(const CardCosts& c, double load, double removed) {
  // Written with ! so that a load that is not a number takes this branch as well.
  if (!(load > 0.0)) return removed == 0.0 ? 0.0 : std::nan("");
  const double percent = removed / load * 100.0;
  // The proving run's step down may take a greatest removal a hair further.
  if (percent > c.segments.back().to * (1.0 + 1e-5)) return std::nan("");
  double cost = 0.0;
  for (const CostSegment& s : c.segments) {
    // Each segment charges the share of the removal that lies inside it. With a load of 200, 120
    // removed is 60 %; segments 0 to 50 at 2 and 50 to 80 at 5 give 0.5 * 200 * 2 + 0.1 * 200 * 5
    // = 300. Segments not reached give a part of zero or less and add nothing.
    const double part = std::min(percent, s.to) - s.from;
    if (part > 0.0) cost += part / 100.0 * load * s.cost;
  }
  return cost;
}

}  // namespace estmod::analysis
