// The field-list notation of cards and listing lines: "(10A4,3I3,3X,4F7.0)".
// A FieldList is parsed once; an In reads one statement's destinations from
// the deck, an Out writes one statement's values to the listing. Values and
// destinations are taken one at a time, so a stop leaves what came before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/arithmetic.h"
#include "estmod/files.h"
#include "estmod/label.h"
#include "estmod/readtrace.h"
#include "estmod/table.h"

namespace estmod {

class FieldList {
 public:
  // The text is the program's own; a malformed one is a programming error
  // (std::logic_error).
  explicit FieldList(std::string_view text);
  const std::string& text() const { return text_; }

  enum class Kind : uint8_t { Integer, Fixed, Exponent, Text, Skip, Literal, Slash, Open, Close };
  struct Node {
    Kind kind = Kind::Integer;
    int w = 0;       // width; n of nX; repeat count of a group at Open
    int d = 0;       // decimals or significant digits
    int repeat = 1;  // repeat count of a data descriptor
    int lead = 0;    // data descriptor: columns skipped before its first value (an nX just before it)
    int jump = 0;    // Open: index of its Close; Close: index of its Open
    std::string literal;
  };
  const std::vector<Node>& nodes() const { return nodes_; }
  int revert_at() const { return revert_at_; }  // where reversion resumes

  // The first listing line of a statement, worked out once by the walk's own
  // rules: the column of each value up to the first slash, reversion or
  // kSlots values, and the line (blanks and literals) as it stands when the
  // statement ends after k of them. An Out writes the values of such a line
  // straight into their columns and takes the walk only beyond it.
  struct Layout {
    static constexpr int kSlots = 64;
    struct Slot {
      Kind kind;
      int w, d, column;
      int end;  // the line's length when the statement ends after this value, -1 where it meets a slash
    };
    std::vector<Slot> slots;
    int end = -1;       // the same, with no value written
    std::string text;   // blanks and literals, as far as the longest of the lengths
    bool used = false;  // false when no statement would gain by it
    int end_after(int k) const { return k == 0 ? end : slots[static_cast<size_t>(k - 1)].end; }
  };
  const Layout& layout() const { return layout_; }

 private:
  void lay_out();
  std::string text_;
  std::vector<Node> nodes_;
  int revert_at_ = 0;
  bool data_after_revert_ = false;
  Layout layout_;
  friend class Cursor;
};

// Position in a field list while one statement is processed.
class Cursor {
 public:
  explicit Cursor(const FieldList& f);
  // Processes the items up to the next data descriptor and returns it, or
  // nullptr at the final parenthesis. Handler gets skip(n), literal(s), slash().
  template <typename Handler>
  const FieldList::Node* advance(Handler& h);
  // The data descriptor the walk stands on, entered as advance() enters it,
  // or nullptr where items come first: most values of a listing line find
  // their descriptor right there.
  template <typename Handler>
  const FieldList::Node* enter(Handler& h);
  // advance(), and at the final parenthesis slash() and revert() first.
  template <typename Handler>
  const FieldList::Node& next_data(Handler& h);
  void consume();  // the data descriptor just returned has transferred a value
  void revert();   // continue with the last top-level group
  // The data descriptor returned last while it still has repeats left (its
  // next value needs no walk through the list), else nullptr.
  const FieldList::Node* pending() const {
    return rep_ > 0 ? &list_->nodes_[static_cast<size_t>(pc_)] : nullptr;
  }
  int repeats_left() const { return rep_; }
  void consume(int k);  // k of its repeats have transferred a value each
  const FieldList& list() const { return *list_; }

 private:
  struct Level {
    int open;
    int left;
  };
  const FieldList* list_;
  int pc_ = 0;
  int rep_ = 0;
  int depth_ = 0;
  Level stack_[8];
};

// One write statement: values in order, then done(). A listing that keeps
// nothing is not formatted for.
class Out {
 public:
  Out(Listing& listing, const FieldList& f);
  Out& operator<<(int32_t v);
  Out& operator<<(float v);
  Out& operator<<(const Word& v);
  Out& operator<<(double) = delete;  // model values are single precision
  Out& operator<<(long) = delete;
  // n reals in order, as n operator<< would write them; a run of a repeated
  // descriptor is formatted in one go.
  Out& values(const float* v, int n);
  void done();

  void skip(int n) { pos_ += n; }
  void literal(const std::string& s);
  void slash();

  static constexpr int kLine = 512;  // columns a line may have

 private:
  char* field(int w);  // room for w columns at the position
  [[noreturn]] void too_long() const;
  const FieldList::Node& next();
  const FieldList::Node& walk();  // next() where items come before the descriptor
  // The slot of the next value while the statement is within the list's
  // layout, else nullptr (to_walk() has been called).
  const FieldList::Layout::Slot* slot() const {
    return layout_ != nullptr && values_ < static_cast<int>(layout_->slots.size())
               ? &layout_->slots[static_cast<size_t>(values_)]
               : nullptr;
  }
  void to_walk();  // leaves the layout: the walk as it stands after the values so far
  Out& walked(int32_t v);  // operator<< by the walk
  Out& walked(float v);
  Listing& listing_;
  bool on_;  // the listing keeps what is written
  const FieldList::Layout* layout_ = nullptr;
  int values_ = 0;  // values written while within the layout
  Cursor cur_;
  int pos_ = 0;
  int end_ = 0;
  char line_[kLine + 16];  // + 16: blanks are stored sixteen at a time
};

// Where a read statement takes its cards from (the deck on unit `unit`) and
// whom it tells: the trace (null for none) and who is reading.
struct Source {
  Deck* deck = nullptr;
  ReadTrace* trace = nullptr;
  const ReadContext* context = nullptr;
  int unit = 5;
};

// One read statement: the first card is taken at once, then destinations in
// order, then done(). The statement names the purpose of its cards and every
// destination the meaning of its value (estmod/label.h); an attached read
// trace is told of each card and field.
class In {
 public:
  In(const Source& source, const FieldList& f, const Purpose& purpose);
  In& operator>>(const Into<int32_t>& x);
  In& operator>>(const Into<float>& x);
  In& operator>>(const Into<Word>& x);
  void done();

  void skip(int n) { pos_ += n; }
  void literal(const std::string& s) { pos_ += static_cast<int>(s.size()); }
  void slash();

 private:
  const FieldList::Node& next();
  struct Columns {
    int first;
    int last;
    bool comma;  // a comma in column last + 1 ended the field
  };
  std::string_view take(int w, Columns& c);
  void next_card();  // the next card of the deck into card_, traced when a map is asked for
  CardTaken taken(int number, std::string_view text) const;  // the card at index_, for the trace
  void traced(const FieldList::Node& n, std::string_view text, const Columns& c, const Label& m, int32_t i,
              float r, bool failed);
  Source source_;
  Cursor cur_;
  // The card is copied: a field's text must not point into the deck's
  // buffer, which the next card reuses.
  char card_[Deck::kColumns];
  int size_ = 0;
  int pos_ = 0;
  Purpose purpose_;
  int index_ = -1;  // the statement's card at hand, 0 for its first
};

// A whole statement at once, for fixed lists of values or destinations.
template <typename... Values>
void write(Listing& listing, const FieldList& f, const Values&... values) {
  Out out(listing, f);
  static_cast<void>((out << ... << values));
  out.done();
}

template <typename... Dest>
void read(const Source& source, const FieldList& f, const Purpose& purpose, const Into<Dest>&... dest) {
  In in(source, f, purpose);
  static_cast<void>((in >> ... >> dest));
  in.done();
}

// Reading rules of one field, exposed for tests: false when the text is not a number.
bool read_integer_field(std::string_view text, int32_t& v);
bool read_real_field(std::string_view text, int d, float& v);

}  // namespace estmod
