// The checks on the cards as read: each field against the range of its
// quantity, each card's columns against the fields that read them, the value
// on a card that ends a list, and the two sides of every interface.
#include "estmod/deckcheck.h"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "estmod/decimal.h"
#include "estmod/network_stop.h"

namespace estmod {
namespace {

const std::string kWarning = "estmod: warning: ";

std::string str(long v) { return std::to_string(v); }
std::string columns(int first, int last) { return "columns " + str(first) + "-" + str(last); }
bool starts(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

// Card text as a warning line may carry it: no control bytes, at most 40 characters.
std::string quoted(std::string_view text) {
  std::string s = "'";
  for (size_t i = 0; i < text.size() && i < 40; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    s += c < 32 || c >= 127 ? '?' : text[i];
  }
  return s + (text.size() > 40 ? "...'" : "'");
}

// "run 2 (BOD): " for a card a run reads, else nothing.
std::string run_of(const ReadContext& c) {
  if (c.counted == nullptr || std::strcmp(c.counted, "run") != 0) return "";
  return "run " + str(c.number) + (c.kind != nullptr ? std::string(" (") + c.kind + ")" : "") + ": ";
}

// "H(1), depth of section 1", or the description alone for a label without a name.
std::string named(const Meaning& m) {
  const std::string name = name_of(m);
  return name.empty() ? what_of(m) : name + ", " + what_of(m);
}

std::string with_unit(float v, const char* unit) {
  return shortest_text(v) + (*unit != '\0' ? std::string(" ") + unit : "");
}

std::string span(const Range& r) { return shortest_text(r.low) + " to " + with_unit(r.high, r.unit); }

// The scale factor (1 to 4) a quantity is multiplied by when read, 0 for none.
int scale_of(Quantity q) {
  switch (q) {
    case Quantity::Area:
      return 1;
    case Quantity::Dispersion:
      return 2;
    case Quantity::Length:
      return 4;
    default:
      return 0;
  }
}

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

void DeckCheck::warn(const std::string& line) { pending_ += kWarning + line + "\n"; }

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
}

void DeckCheck::missing(const CardTaken& c) {
  if (inner_ != nullptr) inner_->missing(c);
  close_card();
}

// What a label makes of its field here, worked out once per label: a read
// statement gives the same label to every value of a list.
const DeckCheck::Role& DeckCheck::role_of(const Label* l) {
  size_t h = (reinterpret_cast<uintptr_t>(l) >> 4) % kRoles;
  for (size_t n = 0; n < kRoles && roles_[h].label != nullptr; ++n, h = (h + 1) % kRoles)
    if (roles_[h].label == l) return roles_[h];
  Role& r = roles_[h].label == nullptr ? roles_[h] : spare_;
  r.label = l;
  r.quantity = quantity_of(*l);
  r.range = r.quantity == Quantity::None ? nullptr : &range_of(r.quantity);
  r.scale = 0;
  const char* name = l->name;
  if (starts(name, "SCALE(") && name[6] >= '1' && name[6] <= '4') {
    r.part = Part::Scale;
    r.scale = name[6] - '0';
  } else if (std::strcmp(name, "WLOAD") == 0 || starts(name, "BC(")) {
    r.part = Part::ListValue;
  } else if (std::strcmp(name, "LSEC") == 0) {
    r.part = Part::LoadSection;
  } else if (starts(name, "ICOL(")) {
    r.part = Part::BoundarySection;
  } else if (starts(name, "AREA(")) {
    r.part = Part::Area;
  } else if (starts(name, "E(")) {
    r.part = Part::Dispersion;
  } else if (starts(name, "Q(")) {
    r.part = Part::Flow;
  } else if (starts(name, "IARAY(")) {
    r.part = Part::Neighbour;
  } else {
    r.part = Part::Other;
  }
  // A KD(2) below zero is the switch that gives every section KD(1), not a rate.
  r.switch_below_zero = std::strcmp(name, "KD(2)") == 0;
  return r;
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
  if (f.failed || f.meaning.label == nullptr) return;
  const Role& r = role_of(f.meaning.label);
  if (f.type == 'F') value(f, r);
  switch (r.part) {
    case Part::Scale:
      if (f.type == 'F') scale_[r.scale - 1] = f.real;
      break;
    case Part::ListValue:
      held_ = f.real;
      held_first_ = f.first;
      held_last_ = f.last;
      break;
    case Part::LoadSection:
    case Part::BoundarySection:
      list_end(f, r.part == Part::LoadSection);
      break;
    case Part::Area:
    case Part::Dispersion:
    case Part::Flow:
    case Part::Neighbour:
      interface_field(f, r.part);
      break;
    case Part::Other:
      break;
  }
}

void DeckCheck::value(const FieldTaken& f, const Role& role) {
  auto where = [&] {
    return run_of(context_) + "card " + str(card_) + ", " + columns(f.first, f.last) + " " + quoted(f.text) + ": ";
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
  const Quantity q = role.quantity;
  if (q == Quantity::None || (role.switch_below_zero && f.real < 0.0f)) return;
  const Range& r = *role.range;
  const int k = scale_of(q);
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
    } else if (f.integer > 0) {
      if (run_.boundaries == 0 || held_ < run_.low) run_.low = held_;
      if (run_.boundaries == 0 || held_ > run_.high) run_.high = held_;
      ++run_.boundaries;
    }
    return;
  }
  if (held_ == 0.0f) return;
  const std::string at = run_of(context_) + "card " + str(card_) + " ";
  if (load_section)
    warn(at + "ends the load list (its section, " + columns(f.first, f.last) +
         ", is blank or 0) but carries a load of " + with_unit(held_, "pounds per day") + " in " +
         columns(held_first_, held_last_) + ", which was not used: check the columns of card " + str(card_));
  else
    warn(at + "holds boundary entry " + str(f.meaning.a) + " with section 0 or blank (" + columns(f.first, f.last) +
         ") but a concentration of " + with_unit(held_, "mg/L") + " (" + columns(held_first_, held_last_) +
         "), which was not used, nor any entry after it: check the columns of card " + str(card_));
}

void DeckCheck::interface_field(const FieldTaken& f, Part part) {
  const int K = f.meaning.a, I = f.meaning.b;
  if (K < 1 || K > kSlots || I < 1 || I > kMaxSections) return;
  Slot& s = slots_[I - 1][K - 1];
  if (part == Part::Area)
    s.area = f.real;
  else if (part == Part::Dispersion)
    s.e = f.real;
  else if (part == Part::Flow)
    s.q = f.real;
  else
    s.neighbour = f.integer;
}

void DeckCheck::check_interfaces(int nsec) {
  const int sections = nsec < kMaxSections ? nsec : kMaxSections;
  int found = 0;
  auto side = [](int I, int K, const Slot& s) {
    const int first = interface_first_column(K);
    return "section " + str(I) + " uses its own, card " + str(interface_card(I, K)) + " " + columns(first, first + 20) +
           " (area " + with_unit(s.area, "ft2") + ", dispersion " + with_unit(s.e, "mi2/day") + ", flow " +
           with_unit(s.q, "CFS") + ")";
  };
  for (int I = 1; I <= sections; ++I) {
    for (int K = 1; K <= kSlots; ++K) {
      const Slot& a = slots_[I - 1][K - 1];
      const int J = a.neighbour;
      if (J <= I || J > sections) continue;
      int L = 1;
      while (L <= kSlots && slots_[J - 1][L - 1].neighbour != I) ++L;
      if (L > kSlots) continue;
      const Slot& b = slots_[J - 1][L - 1];
      std::string differ;
      auto add = [&](const std::string& s) { differ += (differ.empty() ? "" : ", ") + s; };
      if (a.area != b.area) add("areas " + shortest_text(a.area) + " and " + with_unit(b.area, "ft2"));
      if (a.e != b.e) add("dispersions " + shortest_text(a.e) + " and " + with_unit(b.e, "mi2/day"));
      // The flow across an interface leaves one section as it enters the other.
      const bool same_sign = (a.q > 0.0f && b.q >= 0.0f) || (a.q < 0.0f && b.q <= 0.0f) || (a.q == 0.0f && b.q != 0.0f);
      if (same_sign)
        add("flows " + shortest_text(a.q) + " and " + with_unit(b.q, "CFS") + " not of opposite sign");
      else if (a.q != -b.q)
        add("flows " + shortest_text(a.q) + " and " + with_unit(b.q, "CFS") + " of different size");
      if (differ.empty()) continue;
      if (++found > kCardsShown) continue;
      warn("the interface between sections " + str(I) + " and " + str(J) +
           " is punched on both sides, which disagree (" + differ + "); " + side(I, K, a) + " and " + side(J, L, b) +
           ": check both cards; a flow is positive leaving the section whose card it is on");
    }
  }
  if (found > kCardsShown)
    warn(str(found - kCardsShown) + " more interfaces punched on both sides disagree and were not shown");
}

// The card at hand is done: a number in columns no field read. Columns 73-80
// alone are where old decks punch sequence numbers: those cards are counted.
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
  if (first > 0 &&
      numeric(std::string_view(text_).substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1)))) {
    if (++unread_cards_ <= kCardsShown)
      warn(run_of(context_) + "card " + str(card) + ", " + columns(first, last) + " " +
           quoted(
               std::string_view(text_).substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1))) +
           ": text that no field of the card reads: check that its fields start in the right columns");
  } else if (sequence) {
    if (sequenced_++ == 0) {
      sequenced_first_ = card;
      sequenced_text_ = text_.size() > 72 ? text_.substr(72, 8) : "";
    }
  }
}

void DeckCheck::finish(bool stopped) {
  if (stopped) card_ = 0;  // the card of the stop was not read to its end
  close_card();
  if (sequenced_ > 0)
    warn(str(sequenced_) + (sequenced_ == 1 ? " card carries" : " cards carry") +
         " text in columns 73-80 that no field reads, as sequence numbers do, the first card " + str(sequenced_first_) +
         " " + quoted(sequenced_text_) + ": the program does not use it");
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
