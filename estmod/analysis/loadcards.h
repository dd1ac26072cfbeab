// The dischargers of a deck as its cards hold them: every load card a BOD run
// read, found through the read trace, and the same card rewritten with
// another load in the deck's own columns.
#pragma once

#include <string>
#include <vector>

#include "estmod/cards/readtrace.h"
#include "estmod/results.h"

namespace estmod::analysis {

struct LoadCard {
  int run = 0;      // the run card it belongs to
  int section = 0;  // LSEC
  int card = 0;     // its number in the deck
  int first = 1;    // the columns of its load field as read
  int last = 10;
  bool comma = false;  // the load field was ended by a comma
  float load = 0.0f;   // WLOAD as read
  std::string text;    // the card as punched
};

// Told of every read of a run; keeps the dischargers (estmod/catalogue.h),
// in deck order: the order the runs' loads are changed in.
class LoadCardFinder : public ReadTrace {
 public:
  void card(const CardTaken& c) override;
  void field(const FieldTaken& f) override;
  void missing(const CardTaken&) override { open_ = false; }
  void unread(int, std::string_view) override {}
  void unread_end(bool, bool) override {}
  const std::vector<LoadCard>& cards() const { return cards_; }

 private:
  std::vector<LoadCard> cards_;
  LoadCard at_;
  bool open_ = false;                         // the card at hand is one RATE reads
  Constituent run_ = Constituent::Chlorides;  // of the run it reads
};

// Passes every read on to two traces (a deck map and a finder).
class BothTraces : public ReadTrace {
 public:
  BothTraces(ReadTrace* a, ReadTrace* b) : a_(a), b_(b) {}
  void card(const CardTaken& c) override { a_->card(c), b_->card(c); }
  void field(const FieldTaken& f) override { a_->field(f), b_->field(f); }
  void missing(const CardTaken& c) override { a_->missing(c), b_->missing(c); }
  void unread(int n, std::string_view t) override { a_->unread(n, t), b_->unread(n, t); }
  void unread_end(bool c, bool p) override { a_->unread_end(c, p), b_->unread_end(c, p); }

 private:
  ReadTrace* a_;
  ReadTrace* b_;
};

// The text of a load field of `width` columns that holds `load` (lb/day) or
// the nearest value below it that fits, always with its point.
std::string load_field(double load, int width);

// What the field reads as; the text must be a number.
float field_value(const std::string& text);

// The card with its load field holding `text` (a field of the card's own
// width); a field ended by a comma gives the card the plain columns 1-10 and
// the section in 11-13.
std::string rewritten(const LoadCard& c, const std::string& text);

// The width of the card's load field.
int field_width(const LoadCard& c);

}  // namespace estmod::analysis
