// The checks made on the cards as they are read: values outside the range an
// engineer would call physical or not finite, text in columns no field reads,
// a list ended by a card that still carries a value, and the interfaces
// punched on both sides. It watches the reads as a read trace does and hands
// every other trace (a deck map) the same calls; its findings are warning
// lines the driver takes after each routine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "estmod/cards/readtrace.h"
#include "estmod/checks/plausibility.h"
#include "estmod/model/state.h"

namespace estmod {

class DeckCheck : public ReadTrace {
 public:
  explicit DeckCheck(ReadTrace* inner) : inner_(inner) {}

  void card(const CardTaken& c) override;
  void field(const FieldTaken& f) override;
  void missing(const CardTaken& c) override;
  void unread(int number, std::string_view text) override {
    if (inner_ != nullptr) inner_->unread(number, text);
  }
  void unread_end(bool complete, bool pending) override {
    if (inner_ != nullptr) inner_->unread_end(complete, pending);
  }

  // The warning lines found since the last call, each with its line end;
  // between two read statements only, as it closes the card at hand.
  std::string take();

  // After DATA: interfaces that both sections punch and that disagree.
  void check_interfaces(const State& s);

  // A load card's own words: text in columns no field reads that is not a
  // number (a discharger's name, "HARBOR CITY STP"), as punched.
  struct LoadWords {
    int section = 0;  // LSEC
    std::string text;
  };
  static constexpr size_t kLoadWordsKept = 100;  // of one run

  // What the boundary and load cards of the run at hand gave.
  struct RunCards {
    int loads = 0;                 // load cards with a section
    int boundaries = 0;            // boundary entries with a section
    float high = 0.0f;             // the highest of their concentrations
    std::vector<LoadWords> words;  // of its load cards, in deck order, up to kLoadWordsKept
  };
  void start_run() { run_ = {}; }
  const RunCards& run() const { return run_; }

  // After the last card: the last card's columns and the lines that count
  // what was not shown one by one. stopped: the last card was not read to
  // its end, so its columns are not looked at.
  void finish(bool stopped);

 private:
  static constexpr int kShownPerKind = 3;  // value warnings of one quantity
  static constexpr int kCardsShown = 10;   // cards with unread text, one line each

  void close_card();
  // What the checks make of a field: its quantity as read there and the range of it.
  struct Checked {
    Quantity quantity = Quantity::None;
    const Range* range = nullptr;    // null for a quantity without one
    int scale = 0;                   // k of the SCALE(k) that multiplies it, 0 none
    bool switch_below_zero = false;  // a value below zero is a switch, not a quantity
  };
  static Checked checked(const Label& l);
  void value(const FieldTaken& f);
  [[gnu::noinline]] void implausible(const FieldTaken& f);  // the warning, if still due
  void list_end(const FieldTaken& f, bool load_section);
  void warn(const std::string& line);

  ReadTrace* inner_;
  std::string pending_;

  // The card at hand: its number, text and which of its columns a field read.
  int card_ = 0;
  ReadContext context_;
  std::string text_;
  // Fields are mostly read left to right with no gap: columns 1 to read_to_
  // were all read; the columns of any field after a gap are marked one by one.
  int read_to_ = 0;
  bool gaps_ = false;
  bool read_[257] = {};

  float scale_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  int shown_[kQuantities] = {};
  int hidden_[kQuantities] = {};
  int unread_cards_ = 0;  // cards with unread text outside columns 73-80
  int sequenced_ = 0;     // cards with unread text in columns 73-80 only
  int sequenced_first_ = 0;
  std::string sequenced_text_;

  // The last load or boundary value of the card at hand, for the field that
  // names its section.
  float held_ = 0.0f;
  int held_first_ = 0, held_last_ = 0;
  Field held_field_ = Field::WLOAD;
  int load_section_ = 0;  // the section the card at hand names, when it is a load card

  RunCards run_;
};

}  // namespace estmod
