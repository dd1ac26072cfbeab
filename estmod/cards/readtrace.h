// The read trace: what every read statement took from the deck, card by card
// and field by field, told to an observer as it happens. Attached only when a
// deck map is asked for; without one a read checks a null pointer and no more.
#pragma once

#include <cstdint>
#include <string_view>

#include "estmod/cards/label.h"

namespace estmod {

class FieldList;

// A field about to be stored by a read: what it means, where it stands and
// how it is read; for a hook that gives the field another value.
struct FieldSite {
  const Label& meaning;
  int card;   // its card's number in the deck
  int first;  // its columns as taken
  int last;
  int decimals;  // d of its descriptor
  bool integer;  // an I field, else F or E
};

// Gives a field the value of a changed deck in place of the punched one:
// each call returns false to leave the value as read, or true with the
// value set to the one the run takes. text() is what the changed card holds
// in the columns of the field last changed, made only when asked for (a
// warning, a map) and valid until the next call.
// A read asks the hook only of the fields it watches: the others cost the
// read one look in a table, as most fields of a deck are no change's.
class FieldHook {
 public:
  virtual bool integer(const FieldSite& site, int32_t& value) = 0;
  virtual bool real(const FieldSite& site, float& value) = 0;
  virtual std::string_view text() = 0;
  bool watches(Field f) const { return watched_[static_cast<int>(f)]; }

 protected:
  ~FieldHook() = default;
  void watch(Field f) { watched_[static_cast<int>(f)] = true; }

 private:
  bool watched_[kFields] = {};
};

// A card a statement has taken (or needed, when the deck had none left).
struct CardTaken {
  int number = 0;         // its number in the deck, from 1
  std::string_view text;  // the whole card, without its line end; valid during the call only
  const FieldList* list = nullptr;
  const ReadContext* context = nullptr;
  const Purpose* purpose = nullptr;
  int index = 0;  // which card of the statement, 0 for its first
};

// One field as a read took it.
struct FieldTaken {
  int first = 0;  // columns as taken: a comma ends the field before its width
  int last = 0;
  bool comma = false;  // ended by a comma in column last + 1
  int width = 0;       // the descriptor: type, w, d
  int decimals = 0;
  char type = 'I';        // 'I', 'F' or 'A'
  std::string_view text;  // the columns' text, shorter where the card is; valid during the call only
  int card_length = 0;    // length of the card the field is on
  int32_t integer = 0;    // the value as read, by type
  float real = 0.0f;
  bool failed = false;  // not a number: the read stops here
  Label meaning;
  // A field a change gave another value: the value above is the changed
  // card's, its text is field_text(), and this is the field as the deck
  // punched it (its text, integer and real only). Null for a field as punched.
  const FieldTaken* deck = nullptr;
  FieldHook* hook = nullptr;  // with deck: the hook that changed it
};

// The field's text as the run takes it: the changed card's for a changed
// field, valid during the call only.
inline std::string_view field_text(const FieldTaken& f) { return f.hook != nullptr ? f.hook->text() : f.text; }

class ReadTrace {
 public:
  virtual ~ReadTrace() = default;
  virtual void card(const CardTaken&) = 0;
  virtual void field(const FieldTaken&) = 0;
  virtual void missing(const CardTaken&) = 0;  // a card was needed and the deck had ended
  // A card after the end of the program, never read; text valid during the call only.
  virtual void unread(int number, std::string_view text) = 0;
  // After the cards never read: complete is false when the deck went on past
  // as much of it as is looked at after the end; pending, when it is a pipe
  // or terminal that held no more at that time.
  virtual void unread_end(bool complete, bool pending) = 0;
};

}  // namespace estmod
