// Reading the survey file: CSV records (quoted fields, doubled quotes, CR LF
// or LF line ends, a UTF-8 byte-order mark skipped) taken byte by byte from a
// fixed buffer, with the header naming the columns section, quantity and
// value in any order. Only those three fields of a row are kept, each cut to
// a bounded length, so memory does not grow with the file.
#include "estmod/analysis/survey.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "estmod/analysis/csv_names.h"
#include "estmod/cards/diagnostic_text.h"

namespace estmod::analysis {
namespace {

using report::Observable;

constexpr size_t kKept = 256;  // bytes of a field kept; a longer one cannot be a name or a number
constexpr size_t kChunk = 64 * 1024;
// This order is the index k of columns_, values_, cut_values_ and lines_, and row() reads its
// fields by it.
constexpr std::string_view kColumns[3] = {"section", "quantity", "value"};

std::optional<Observable> observable(std::string_view name) {
  for (int k = 0; k < report::kObservables; ++k)
    if (same_name(name, report::observable_name(static_cast<Observable>(k)))) return static_cast<Observable>(k);
  return std::nullopt;
}

}  // namespace

// The state machine of the records; fed chunk by chunk.
class SurveyReader {
 public:
  SurveyReader(Survey& s, std::string& err) : survey_(s), err_(err) { field_.reserve(kKept); }

  // A chunk may end anywhere, even inside a quoted field or between CR and LF, because all
  // progress is kept in members. Once a record is refused this returns false for good.
  bool feed(std::string_view bytes) {
    size_t i = 0;
    // The first three bytes are held back until start() can tell a byte-order mark from text,
    // however small the chunks are.
    while (!started_ && i < bytes.size()) {
      head_ += bytes[i++];
      if (head_.size() == 3) start();
    }
    for (; i < bytes.size() && ok_; ++i) byte(bytes[i]);
    return ok_;
  }

  // To be called once, after the last chunk. A file shorter than three bytes has not been started
  // yet, so its held bytes go through the machine here.
  bool end() {
    if (!started_) start();
    if (!ok_) return false;
    if (state_ == State::Quoted)
      return fail(field_line_, "the quoted field of column " + std::to_string(column_ + 1) +
                                   " is not closed before the end of the file");
    // Closes a last record that has no line end. After a final LF this closes an empty record
    // instead, which end_record() drops as a blank line; after a final CR the record is already
    // closed.
    if (state_ != State::AfterCR) {
      end_field();
      end_record();
    }
    if (ok_ && !header_done_)
      return fail(0, "holds no header; its first line names the columns section, quantity and value");
    return ok_;
  }

 private:
  enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted, AfterCR };

  // The first three bytes, once they are here (or the file ended before):
  // a UTF-8 byte-order mark is skipped, UTF-16 refused.
  void start() {
    started_ = true;
    std::string_view h = head_;
    const auto at = [&h](size_t k) { return static_cast<unsigned char>(h[k]); };
    if (h.size() >= 2 && ((at(0) == 0xFF && at(1) == 0xFE) || (at(0) == 0xFE && at(1) == 0xFF))) {
      fail(1, "is UTF-16 text; save it as UTF-8");
      return;
    }
    if (h.starts_with("\xEF\xBB\xBF")) h.remove_prefix(3);
    // The held bytes left after the mark go through the same machine as the later ones; a refusal
    // among them stops the rest.
    for (char c : h)
      if (ok_) byte(c);
  }

  void byte(char c) {
    switch (state_) {
      case State::AfterCR:
        state_ = State::FieldStart;
        // The CR already ended the record and counted the line, so the LF of a CR LF pair is
        // swallowed. Any other byte falls through as the first of the next record, which makes a
        // lone CR a line end too.
        if (c == '\n') return;
        [[fallthrough]];
      case State::FieldStart:
        // Kept apart from line_ because a quoted field may run over several lines, and messages
        // name the line where it began.
        field_line_ = line_;
        if (column_ == 0) record_line_ = line_;
        if (c == '"') {
          state_ = State::Quoted;
          return;
        }
        // The first byte falls through to the unquoted rules, so a comma or line end here closes
        // an empty field.
        state_ = State::Unquoted;
        [[fallthrough]];
      case State::Unquoted:
        // Only the very first byte may open a quoted field: even a blank before the quote makes
        // the field unquoted and the quote an error.
        if (c == '"') {
          fail(line_,
               "column " + std::to_string(column_ + 1) +
                   " holds a quote but does not begin with one; a field with quotes is quoted and its quotes doubled");
          return;
        }
        if (separator(c)) return;
        put(c);
        return;
      case State::Quoted:
        if (c == '"') {
          state_ = State::QuoteInQuoted;
          return;
        }
        // Commas and line ends are data inside quotes, but the line count must go on. Counting LF
        // alone makes a CR LF pair one line.
        if (c == '\n') ++line_;
        put(c);
        return;
      case State::QuoteInQuoted:
        // A second quote right after the first stands for one quote of text: "a""b" is kept as
        // a"b. Otherwise the first one closed the field, and only a separator may follow.
        if (c == '"') {
          put(c);
          state_ = State::Quoted;
          return;
        }
        if (separator(c)) return;
        fail(line_, "column " + std::to_string(column_ + 1) + " has text after its closing quote");
        return;
    }
  }

  // A comma or a line end: ends the field (and the record). False for any other byte.
  bool separator(char c) {
    if (c == ',') {
      end_field();
      // A line end right after a comma still closes a field, so "a," is a record of two columns.
      state_ = State::FieldStart;
      return true;
    }
    if (c != '\r' && c != '\n') return false;
    // The field is closed before the record so that the record counts it, and the line number
    // moves last so that messages of both name the line just ended.
    end_field();
    end_record();
    ++line_;
    state_ = c == '\r' ? State::AfterCR : State::FieldStart;
    return true;
  }

  // A record of blank fields only is an empty line (a spreadsheet writes ",,,").
  void put(char c) {
    // Noted before the column filter: a row with text only in an unused column is not blank and is
    // still checked.
    if (c != ' ' && c != '\t') record_text_ = true;
    if (!keep(column_)) return;
    if (field_.size() < kKept)
      field_ += c;
    else
      cut_ = true;
  }

  // Until the header is done the wanted columns are unknown, so every field is kept.
  bool keep(long long column) const {
    if (!header_done_) return true;
    for (long long k : columns_)
      if (k == column) return true;
    return false;
  }

  void end_field() {
    if (!header_done_) {
      const std::string_view name = trim_field(field_);
      for (int k = 0; k < 3; ++k) {
        // A cut name matches nothing, since its kept part could equal a name by chance. Columns
        // with other names are passed over.
        if (cut_ || !same_name(name, kColumns[k])) continue;
        if (columns_[k] >= 0) {
          fail(line_, "the header names the column " + std::string(kColumns[k]) + " twice (columns " +
                          std::to_string(columns_[k] + 1) + " and " + std::to_string(column_ + 1) + ")");
          return;
        }
        columns_[k] = column_;
      }
    } else {
      for (int k = 0; k < 3; ++k) {
        if (columns_[k] != column_) continue;
        // Copied out because field_ is reused for the next field; row() runs only once the whole
        // record has been read.
        values_[k] = field_;
        cut_values_[k] = cut_;
        lines_[k] = field_line_;
      }
    }
    ++column_;
    field_.clear();
    cut_ = false;
  }

  void end_record() {
    // end_field() may just have refused the header, and nothing may be added after a failure.
    if (!ok_) return;
    const long long columns = column_;
    // Reset before the returns below, so that a blank line or the header leaves the next record
    // starting at column 0.
    column_ = 0;
    // Blank lines are skipped before the header as well as after it, though line_ still counts
    // them.
    if (!record_text_) return;  // an empty line
    record_text_ = false;
    if (!header_done_) {
      for (int k = 0; k < 3; ++k)
        if (columns_[k] < 0) {
          fail(record_line_, "the header (the first line) has no column " + std::string(kColumns[k]) +
                                 "; a survey names the columns section, quantity and value");
          return;
        }
      header_done_ = true;
      return;
    }
    // A row must reach all three named columns; without this, values_ would still hold the fields
    // of an earlier row. With value in column 5, a row of 4 fields has index 4 >= 4 and is
    // refused. Extra columns are accepted.
    for (int k = 0; k < 3; ++k)
      if (columns_[k] >= columns) {
        fail(record_line_, "has " + std::to_string(columns) + (columns == 1 ? " column" : " columns") + "; its " +
                               std::string(kColumns[k]) + " is column " + std::to_string(columns_[k] + 1));
        return;
      }
    row();
  }

  // The three fields of a row, checked and added to the survey.
  void row() {
    const auto where = [this](int k) {
      return "column " + std::to_string(columns_[k] + 1) + " (" + std::string(kColumns[k]) + "): ";
    };
    const std::string_view section_text = trim_field(values_[0]);
    long long section = 0;
    {
      std::string_view digits = section_text;
      bool negative = false;
      if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
      }
      // A lone sign or an empty field has no digits and is refused.
      bool whole = !digits.empty() && !cut_values_[0];
      for (char c : digits) {
        if (c < '0' || c > '9')
          whole = false;
        else if (section < 1000000000)
          section = section * 10 + (c - '0');
      }
      if (!whole) {
        fail(lines_[0],
             where(0) + quoted_text(values_[0], cut_values_[0]) + " is not a section number (a whole number)");
        return;
      }
      // Zero and negative sections are well formed here; Survey::add sets them aside as outside
      // the table.
      if (negative) section = -section;
    }
    const std::optional<Observable> q = observable(trim_field(values_[1]));
    if (!q || cut_values_[1]) {
      fail(lines_[1],
           where(1) + quoted_text(values_[1], cut_values_[1]) +
               " is not a quantity of a survey: chlorides, BOD, nitrogenous BOD, deficit or dissolved oxygen");
      return;
    }
    std::string_view number = trim_field(values_[2]);
    // from_chars takes no leading plus sign, so it is dropped first.
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    double value = 0.0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    // The whole field must be consumed, so "5 mg" is refused, and from_chars also reads "inf" and
    // "nan", which the finite test turns away.
    if (number.empty() || ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value) ||
        cut_values_[2]) {
      fail(lines_[2], where(2) + quoted_text(values_[2], cut_values_[2]) + " is not a number");
      return;
    }
    // The model's values are single precision: a value past them cannot be
    // held against one, and within them no sum, mean, error or square of an
    // error of the statistics can overflow.
    if (std::fabs(value) > std::numeric_limits<float>::max()) {
      fail(lines_[2], where(2) + quoted_text(values_[2]) +
                          " is past the range of the model's values (single precision: at most 3.4e38 in magnitude)");
      return;
    }
    survey_.add(*q, section, value, record_line_);
  }

  bool fail(long long line, const std::string& what) {
    if (!ok_) return false;
    ok_ = false;
    err_ += "estmod: the survey " + quoted(survey_.name()) + " " +
            (line > 0 ? "line " + std::to_string(line) + ", " : "") + what + "; nothing was written\n";
    return false;
  }

  Survey& survey_;
  std::string& err_;
  bool ok_ = true;
  bool started_ = false;
  std::string head_;  // the first three bytes, until they are looked at
  State state_ = State::FieldStart;
  long long line_ = 1;
  long long record_line_ = 1;
  long long field_line_ = 1;
  long long column_ = 0;  // of the field at hand, from 0
  // Whether the record holds anything but blanks and tabs, in any column.
  bool record_text_ = false;
  std::string field_;
  bool cut_ = false;
  bool header_done_ = false;
  // -1 marks a column the header has not named yet.
  long long columns_[3] = {-1, -1, -1};  // where section, quantity and value are
  std::string values_[3];
  bool cut_values_[3] = {};
  long long lines_[3] = {};
};

// Rows outside the table are counted, and only the first one's line and section are kept for
// beyond_warning(). They enter neither the observations nor rows_.
void Survey::add(Observable q, long long section, double value, long long line) {
  if (section < 1 || section > kSurveySections) {
    if (outside_count_++ == 0) {
      outside_line_ = line;
      outside_section_ = section;
    }
    return;
  }
  Observations& o = table_[static_cast<size_t>(q)][static_cast<size_t>(section) - 1];
  // The first value sets both extremes, so no starting value can pass for an observation.
  if (o.count++ == 0) {
    o.lowest = o.highest = value;
    o.first_line = line;
  } else {
    o.lowest = value < o.lowest ? value : o.lowest;
    o.highest = value > o.highest ? value : o.highest;
  }
  o.sum += value;
  ++rows_[static_cast<size_t>(q)];
}

// Joins two groups: rows add() could not place in the table, and rows in the table past the deck's
// last section. No sections, no warning.
std::string Survey::beyond_warning(int sections) const {
  if (sections <= 0) return "";
  long long count = outside_count_, line = outside_line_, section = outside_section_;
  for (const auto& quantity : table_)
    for (int s = sections + 1; s <= kSurveySections; ++s) {
      const Observations& o = quantity[static_cast<size_t>(s) - 1];
      if (o.count == 0) continue;
      if (count == 0 || o.first_line < line) {
        line = o.first_line;
        section = s;
      }
      count += o.count;
    }
  if (count == 0) return "";
  std::string w = "the survey " + quoted(name_) + " line " + std::to_string(line) + ": section " +
                  std::to_string(section) + " is not one of the deck's " + std::to_string(sections) +
                  (sections == 1 ? " section" : " sections") + " (NSEC, columns 41-43 of card 1); the row is not used";
  if (count > 1) w += ", nor are " + std::to_string(count - 1) + " more rows for sections the deck does not have";
  return warning_line(w);
}

// Feeds the text in pieces of chunk bytes, which must be above 0 for the loop to advance. The
// pieces do not change the result. Empty text reaches end() and is refused for want of a header.
std::unique_ptr<Survey> Survey::parse(std::string_view text, const std::string& name, std::string& err, size_t chunk) {
  auto s = std::make_unique<Survey>();
  s->name_ = name;
  SurveyReader reader(*s, err);
  for (size_t at = 0; at < text.size(); at += chunk)
    if (!reader.feed(text.substr(at, chunk))) return nullptr;
  if (!reader.end()) return nullptr;
  return s;
}

// Skips the text reader, so it applies the same limits on values itself. Lines are the rows'
// positions from 1, with no header counted.
std::unique_ptr<Survey> Survey::of_rows(const std::vector<Row>& rows, const std::string& name, std::string& err) {
  auto s = std::make_unique<Survey>();
  s->name_ = name;
  long long line = 0;
  for (const Row& r : rows) {
    ++line;
    if (!std::isfinite(r.value) || std::fabs(r.value) > std::numeric_limits<float>::max()) {
      err += "estmod: the survey " + quoted(name) + " line " + std::to_string(line) +
             ": the value is not a finite number within the model's single precision (at most 3.4e38 in magnitude)\n";
      return nullptr;
    }
    s->add(r.quantity, r.section, r.value, line);
  }
  return s;
}

Survey::~Survey() {
  // -1 means there is no descriptor to close.
  if (held_fd_ >= 0) ::close(held_fd_);
}

std::unique_ptr<Survey> Survey::read(const std::string& path, std::string& err) {
  // The error number is passed in because later calls, such as close, may change errno.
  const auto cannot = [&](const char* what, int e) {
    err += std::string("estmod: cannot ") + what + " the survey " + quoted(path) + ": " + std::strerror(e) + "\n";
    return nullptr;
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return cannot("open", errno);
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    // A directory opens for reading without error, so it is refused here under its own error
    // number.
    const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return cannot("read", e);
  }
  auto s = std::make_unique<Survey>();
  s->name_ = path;
  s->regular_ = S_ISREG(st.st_mode);
  // Device and inode identify the file whatever path names it. Keeping the descriptor open keeps
  // the inode from being given to another file while the survey lives.
  s->dev_ = st.st_dev;
  s->ino_ = st.st_ino;
  s->held_fd_ = fd;  // closed with the survey, on every return below
  SurveyReader reader(*s, err);
  std::string buffer(kChunk, '\0');
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    // A read interrupted by a signal has taken nothing and is simply tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return cannot("read", errno);
    if (n == 0) break;
    if (!reader.feed(std::string_view(buffer.data(), static_cast<size_t>(n)))) return nullptr;
  }
  // Only a regular file's identity is held against the outputs.
  if (!s->regular_) {
    ::close(fd);
    // Cleared so that the destructor does not close the number again, when it may belong to
    // another file.
    s->held_fd_ = -1;
  }
  if (!reader.end()) return nullptr;
  return s;
}

}  // namespace estmod::analysis
