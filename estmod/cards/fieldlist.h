// Read and write statements of cards and listing lines, by a field list
// (estmod/fieldlist_notation.h): an In reads one statement's destinations from
// the deck, an Out writes one statement's values to the listing. Values and
// destinations are taken one at a time, so a stop leaves what came before.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/cards/arithmetic.h"
#include "estmod/cards/fieldlist_notation.h"
#include "estmod/cards/files.h"
#include "estmod/cards/label.h"
#include "estmod/cards/readtrace.h"
#include "estmod/cards/table.h"

namespace estmod {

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
  void literal(std::string_view s);
  void slash();

  static constexpr int kLine = kLineColumns;

 private:
  char* field(int w);  // room for w columns at the position
  [[noreturn]] void too_long() const;
  const FieldList::Node& next();
  const FieldList::Node& walk();  // next() where items come before the descriptor
  // The slot of the next value while the statement is within the list's
  // layout, else nullptr (to_walk() has been called).
  const FieldList::Layout::Slot* slot() const {
    return layout_ != nullptr && values_ < layout_->slot_count ? &layout_->slots[values_] : nullptr;
  }
  void to_walk();          // leaves the layout: the walk as it stands after the values so far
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
// whom it tells: the trace (null for none), who is reading, and the hook
// that changes fields (null for none).
struct Source {
  Deck* deck = nullptr;
  ReadTrace* trace = nullptr;
  const ReadContext* context = nullptr;
  int unit = 5;
  FieldHook* hook = nullptr;
};

// One read statement: the first card is taken at once, then destinations in
// order, then done(). The statement names the purpose of its cards and every
// destination the meaning of its value (estmod/cards/label.h); an attached read
// trace is told of each card and field.
class In {
 public:
  In(const Source& source, const FieldList& f, const Purpose& purpose);
  In& operator>>(const Into<int32_t>& x);
  In& operator>>(const Into<float>& x);
  In& operator>>(const Into<Word>& x);
  void done();

  void skip(int n) { pos_ += n; }
  void literal(std::string_view s) { pos_ += static_cast<int>(s.size()); }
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
  void traced(const FieldList::Node& n, std::string_view text, const Columns& c, const Label& m, int32_t i, float r,
              bool failed, const FieldTaken* deck = nullptr);
  template <typename T>
  bool hooked(const FieldList::Node& n, std::string_view text, const Columns& c, const Label& m, T& value);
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
