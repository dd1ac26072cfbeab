// The checks on the cards as read: each field against the range of its
// quantity, each card's columns against the fields that read them, the value
// on a card that ends a list, and the two sides of every interface.
#include "estmod/checks/deckcheck.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "estmod/cards/decimal.h"
#include "estmod/cards/diagnostic_text.h"
#include "estmod/model/network_stop.h"
#include "estmod/model/units.h"

namespace estmod {
namespace {

std::string str(long v) { return std::to_string(v); }
std::string columns(int first, int last) { return "columns " + str(first) + "-" + str(last); }

// "run 2 (BOD): " for a card a run reads, else nothing.
std::string run_of(const ReadContext& c) {
  if (!reads_a_run(c.routine)) return "";
  return "run " + str(c.number) + " (" + constituent_name(c.constituent) + "): ";
}

// "H(1), depth of section 1", or the description alone for a label without a name.
std::string named(const Label& m) {
  const std::string name = name_of(m);
  return name.empty() ? what_of(m) : name + ", " + what_of(m);
}

std::string with_unit(float v, const char* unit) {
  return shortest_text(v) + (*unit != '\0' ? std::string(" ") + unit : "");
}

std::string span(const Range& r) { return shortest_text(r.low) + " to " + with_unit(r.high, r.unit); }

// Text that could be a value that slipped out of its field: digits, with no
// letter but an exponent's. Words in columns no field reads are the deck's
// own notes ("END OF LOADS") and are left alone.
bool numeric(std::string_view text) {
  bool digit = false;
  for (char c : text) {
    if (c >= '0' && c <= '9')
      digit = true;
    else if (std::isalpha(static_cast<unsigned char>(c)) && c != 'E' && c != 'e')
      return false;
  }
  return digit;
}

}  // namespace

void DeckCheck::warn(const std::string& line) { pending_ += warning_line(line); }

// Called between read statements: the card at hand has been read to its end.
std::string DeckCheck::take() {
  close_card();
  std::string s;
  s.swap(pending_);
  return s;
}

void DeckCheck::card(const CardTaken& c) {
  if (inner_ != nullptr) inner_->card(c);
  close_card();
  card_ = c.number;
  context_ = c.context != nullptr ? *c.context : ReadContext{};
  text_.assign(c.text.data(), c.text.size());
  if (gaps_) std::memset(read_, 0, sizeof read_);
  read_to_ = 0;
  gaps_ = false;
  held_ = 0.0f;
  load_section_ = 0;
}

void DeckCheck::missing(const CardTaken& c) {
  if (inner_ != nullptr) inner_->missing(c);
  close_card();
}

// What the checks make of a field, from its catalogue entry and its use.
DeckCheck::Checked DeckCheck::checked(const Label& l) {
  const FieldEntry& e = entry(l.field);
  Checked c;
  c.quantity = quantity_of(l);
  c.range = range_of(c.quantity);
  c.scale = e.role == Role::Scale ? 0 : e.scale;
  c.switch_below_zero = l.use == Use::Switch && e.switch_below_zero;
  return c;
}

void DeckCheck::field(const FieldTaken& f) {
  if (inner_ != nullptr) inner_->field(f);
  const int last = f.last + (f.comma ? 1 : 0);
  if (f.first == read_to_ + 1 && !gaps_) {
    if (last > read_to_) read_to_ = last;
  } else {
    gaps_ = true;
    for (int col = f.first; col <= last && col < 257; ++col) read_[col] = true;
  }
  if (f.failed) return;
  if (f.type == 'F') value(f);
  const FieldEntry& e = entry(f.meaning.field);
  switch (e.role) {
    case Role::Scale:
      if (f.type == 'F') scale_[e.scale - 1] = f.real;
      break;
    case Role::ListValue:
      held_ = f.real;
      held_first_ = f.first;
      held_last_ = f.last;
      held_field_ = f.meaning.field;
      break;
    case Role::ListEnd:
    case Role::BoundarySection:
      list_end(f, e.role == Role::ListEnd);
      break;
    case Role::Value:
    case Role::Switch:
      break;
  }
}

// Most values are finite and plausible: that is settled here, the warning
// built apart.
void DeckCheck::value(const FieldTaken& f) {
  if (std::isfinite(f.real)) {
    const Checked c = checked(f.meaning);
    if (c.range == nullptr || (c.switch_below_zero && f.real < 0.0f)) return;
    const float used = c.scale > 0 ? f.real * scale_[c.scale - 1] : f.real;
    if (plausible(*c.range, used)) return;
  }
  implausible(f);
}

void DeckCheck::implausible(const FieldTaken& f) {
  auto where = [&] {
    return run_of(context_) + "card " + str(card_) + ", " + columns(f.first, f.last) + " " +
           quoted_text(field_text(f)) + ": ";
  };
  if (!std::isfinite(f.real)) {
    const int kind = static_cast<int>(Quantity::None);  // counts the values that are not finite
    if (shown_[kind] == kShownPerKind) {
      ++hidden_[kind];
      return;
    }
    ++shown_[kind];
    warn(where() + named(f.meaning) + ", reads as " + (std::isnan(f.real) ? "not-a-number" : "infinity") +
         ": check the value");
    return;
  }
  const Checked c = checked(f.meaning);
  if (c.range == nullptr || (c.switch_below_zero && f.real < 0.0f)) return;
  const Quantity q = c.quantity;
  const Range& r = *c.range;
  const int k = c.scale;
  const float used = k > 0 ? f.real * scale_[k - 1] : f.real;
  if (plausible(r, used)) return;
  const int kind = static_cast<int>(q);
  if (shown_[kind] == kShownPerKind) {
    ++hidden_[kind];
    return;
  }
  ++shown_[kind];
  std::string value = with_unit(f.real, r.unit);
  if (k > 0 && scale_[k - 1] != 1.0f)
    value +=
        " on the card, " + with_unit(used, r.unit) + " after SCALE(" + str(k) + ") = " + shortest_text(scale_[k - 1]);
  warn(where() + named(f.meaning) + ", is " + value + ", outside " + span(r) + ", the plausible range of " +
       r.quantity + ": check the value and its columns");
}

// A load card or boundary entry whose section is blank or 0 while its value
// is not: the value is never used.
void DeckCheck::list_end(const FieldTaken& f, bool load_section) {
  if (f.integer != 0) {
    if (load_section) {
      ++run_.loads;
      load_section_ = f.integer;
    } else if (f.integer > 0) {
      if (run_.boundaries == 0 || held_ > run_.high) run_.high = held_;
      ++run_.boundaries;
    }
    return;
  }
  if (held_ == 0.0f) return;
  const std::string at = run_of(context_) + "card " + str(card_) + " ";
  if (load_section)
    warn(at + "ends the load list (its section, " + columns(f.first, f.last) +
         ", is blank or 0) but carries a load of " + with_unit(held_, entry(held_field_).unit) + " in " +
         columns(held_first_, held_last_) + ", which was not used: check the columns of card " + str(card_));
  else
    warn(at + "holds boundary entry " + str(f.meaning.a) + " with section 0 or blank (" + columns(f.first, f.last) +
         ") but a concentration of " + with_unit(held_, entry(held_field_).unit) + " (" +
         columns(held_first_, held_last_) +
         "), which was not used, nor any entry after it: check the columns of card " + str(card_));
}

// After DATA the table of interfaces holds both sides of every interface
// that both sections punch (the copy goes only to a section that lacks it);
// a copy agrees with its original, so any disagreement is between two cards.
void DeckCheck::check_interfaces(const State& st) {
  int found = 0;
  // The values as punched: DATA has scaled them and turned the flows into MGD.
  auto punched = [&](int I, int k, int scale) {
    float v = st.ARRAY(I, k) / st.SCALE(scale);
    if (scale == 3) v = v / kMgdPerCfs;
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
    return std::string(text);
  };
  auto side = [&](int I, int K) {
    const int first = interface_first_column(K);
    return "section " + str(I) + " uses its own, card " + str(interface_card(I, K)) + " " + columns(first, first + 20) +
           " (area " + punched(I, 3 * K - 2, 1) + " ft2, dispersion " + punched(I, 3 * K - 1, 2) + " mi2/day, flow " +
           punched(I, 3 * K, 3) + " CFS)";
  };
  for (int I = 1; I <= st.NSEC; ++I) {
    for (int K = 1; K <= 6; ++K) {
      const int J = st.IARAY(I, K);
      if (J <= I || J > st.NSEC) continue;
      for (int L = 1; L <= 6; ++L) {
        if (st.IARAY(J, L) != I) continue;
        const float area = st.ARRAY(I, 3 * K - 2), e = st.ARRAY(I, 3 * K - 1), q = st.ARRAY(I, 3 * K);
        const float area_j = st.ARRAY(J, 3 * L - 2), e_j = st.ARRAY(J, 3 * L - 1), q_j = st.ARRAY(J, 3 * L);
        std::string differ;
        auto add = [&](const std::string& d) { differ += (differ.empty() ? "" : ", ") + d; };
        if (area != area_j) add("areas " + punched(I, 3 * K - 2, 1) + " and " + punched(J, 3 * L - 2, 1) + " ft2");
        if (e != e_j) add("dispersions " + punched(I, 3 * K - 1, 2) + " and " + punched(J, 3 * L - 1, 2) + " mi2/day");
        // The flow across an interface leaves one section as it enters the other.
        const bool same_sign = (q > 0.0f && q_j >= 0.0f) || (q < 0.0f && q_j <= 0.0f) || (q == 0.0f && q_j != 0.0f);
        if (same_sign)
          add("flows " + punched(I, 3 * K, 3) + " and " + punched(J, 3 * L, 3) + " CFS not of opposite sign");
        else if (q != -q_j)
          add("flows " + punched(I, 3 * K, 3) + " and " + punched(J, 3 * L, 3) + " CFS of different size");
        if (differ.empty()) continue;
        if (++found > kCardsShown) continue;
        warn("the interface between sections " + str(I) + " and " + str(J) +
             " is punched on both sides, which disagree (" + differ + "); " + side(I, K) + " and " + side(J, L) +
             ": check both cards; a flow is positive leaving the section whose card it is on");
      }
    }
  }
  if (found > kCardsShown)
    warn(str(found - kCardsShown) + " more interfaces punched on both sides disagree and were not shown");
}

// The card at hand is done: a number in columns no field read. Columns 73-80
// alone are where old decks punch sequence numbers: those cards are counted.
// Words on a load card are kept for the run's record.
void DeckCheck::close_card() {
  if (card_ == 0) return;
  const int card = card_;
  card_ = 0;
  if (text_.find('\r') != std::string::npos) return;  // a deck of CR line ends: said at the stop
  int first = 0, last = 0;
  bool sequence = false;
  for (size_t i = static_cast<size_t>(read_to_); i < text_.size(); ++i) {
    const int col = static_cast<int>(i) + 1;
    if (text_[i] == ' ' || (gaps_ && col < 257 && read_[col])) continue;
    if (col >= 73 && col <= 80) {
      sequence = true;
      continue;
    }
    if (first == 0) first = col;
    last = col;
  }
  const std::string_view unread =
      first > 0 ? std::string_view(text_).substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1))
                : std::string_view();
  if (first > 0 && numeric(unread)) {
    if (++unread_cards_ <= kCardsShown)
      warn(run_of(context_) + "card " + str(card) + ", " + columns(first, last) + " " + quoted_text(unread) +
           ": text that no field of the card reads: check that its fields start in the right columns");
    return;
  }
  // Words beside a load are the discharger's name.
  if (first > 0 && load_section_ != 0 && run_.words.size() < kLoadWordsKept)
    run_.words.push_back({load_section_, std::string(unread)});
  if (sequence && sequenced_++ == 0) {
    sequenced_first_ = card;
    sequenced_text_ = text_.size() > 72 ? text_.substr(72, 8) : "";
  }
}

void DeckCheck::finish(bool stopped) {
  if (stopped) card_ = 0;  // the card of the stop was not read to its end
  close_card();
  if (sequenced_ > 0)
    warn(str(sequenced_) + (sequenced_ == 1 ? " card carries" : " cards carry") +
         " text in columns 73-80 that no field reads, as sequence numbers do, the first card " + str(sequenced_first_) +
         " " + quoted_text(sequenced_text_) + ": the program does not use it");
  sequenced_ = 0;
  if (unread_cards_ > kCardsShown)
    warn(str(unread_cards_ - kCardsShown) +
         (unread_cards_ - kCardsShown == 1 ? " more card holds" : " more cards hold") +
         " text that no field reads; they were not shown");
  unread_cards_ = 0;
  const int infinite = static_cast<int>(Quantity::None);
  if (hidden_[infinite] > 0)
    warn(str(hidden_[infinite]) + " more values read as infinity or not-a-number were not shown");
  hidden_[infinite] = 0;
  for (const RangeEntry* e = ranges_begin(); e != ranges_end(); ++e) {
    const int kind = static_cast<int>(e->quantity);
    if (hidden_[kind] > 0)
      warn(str(hidden_[kind]) + " more " + e->range.quantity + " outside " + span(e->range) + " were not shown");
    hidden_[kind] = 0;
  }
}

}  // namespace estmod
