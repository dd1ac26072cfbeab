// The deck map written as the deck is read: one entry a card, one line a
// field; the end of the program, the cards never read and a count at finish.
#include "estmod/report/deckmap.h"

#include <charconv>

#include "estmod/cards/diagnostic_text.h"
#include "estmod/cards/fieldlist.h"

namespace estmod::report {
namespace {

constexpr size_t kShownColumns = 100;  // of a card's text; the rest is elided

// Text as it may stand in a plain-text file: control characters and bytes
// outside ASCII as \xNN, a tab as \t; past limit characters, "...".
std::string shown(std::string_view text, size_t limit = kShownColumns) {
  return escaped(text.substr(0, limit), true) + (text.size() > limit ? "..." : "");
}

// The shortest text that reads back as the same float, with a point when it
// has none ("1500." as the card would punch it).
std::string real_text(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, r.ptr);
  if (s.find_first_of(".eEn") == std::string::npos) s += '.';
  return s;
}

std::string descriptor(const FieldTaken& f) {
  if (f.type == 'I') return "I" + std::to_string(f.width);
  if (f.type == 'A') return "A" + std::to_string(f.width);
  return "F" + std::to_string(f.width) + "." + std::to_string(f.decimals);
}

bool blank(std::string_view text) {
  for (char c : text)
    if (c != ' ') return false;
  return true;
}

// "columns 5-14  ", the columns padded so that the texts after them line up.
// A field that a comma ends in its first column takes no column: it is shown
// at the comma, "column  5     ".
std::string columns(int first, int last) {
  const bool empty = last < first;
  const std::string c = empty ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
  return (empty ? "column  " : "columns ") + c + std::string(c.size() < 6 ? 6 - c.size() : 0, ' ');
}

std::string base_name(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

DeckMap::DeckMap(int fd, std::string name, const std::string& deck_path) : file_(fd, "the deck map", std::move(name)) {
  line(std::string(kDeckMapHeading) + shown(base_name(deck_path)));
  for (std::string_view intro : kDeckMapIntro) line(std::string(intro));
}

void DeckMap::line(const std::string& s) {
  file_.append(s);
  file_.append("\n");
}

void DeckMap::card(const CardTaken& c) {
  rest_of_card();
  card_text_.assign(c.text.substr(0, kShownColumns));
  last_card_ = c.number;
  last_purpose_ = describe(*c.purpose, c.index);
  line("");
  line("card " + std::to_string(c.number));
  line("  " + describe(*c.context) + ": " + last_purpose_ + ", read with " + c.list->text());
  line("  text, " + std::to_string(c.text.size()) + " columns: '" + shown(c.text) + "'");
}

void DeckMap::field(const FieldTaken& f) {
  // A changed field is shown as the deck punches it, then as the run takes it.
  const FieldTaken& punched = f.deck != nullptr ? *f.deck : f;
  std::string s = (f.failed ? ">>> " : "    ") + columns(f.first, f.last) + "'" + shown(punched.text) + "'  ";
  auto value = [&f](const FieldTaken& v) { return f.type == 'I' ? std::to_string(v.integer) : real_text(v.real); };
  if (f.failed) {
    s += "not a number for " + descriptor(f);
  } else if (f.type == 'A') {
    s += "text";
  } else {
    s += value(punched);
  }
  std::string notes;
  auto note = [&notes](const std::string& n) { notes += (notes.empty() ? "" : "; ") + n; };
  if (f.deck != nullptr) note("changed: the run takes " + value(f) + ", punched '" + shown(field_text(f)) + "'");
  if (f.comma) note("ended by the comma in column " + std::to_string(f.last + 1));
  if (f.first > f.card_length) {
    note(f.type == 'A' ? "past the card's end: blanks" : "past the card's end: read as zero");
  } else {
    if (f.type != 'A' && !f.failed && blank(punched.text)) note("blank: read as zero");
    if (f.last > f.card_length && !f.comma) note("the card ends at column " + std::to_string(f.card_length));
  }
  if (!notes.empty()) s += " (" + notes + ")";
  s += "  " + describe(f.meaning);
  line(s);
  read_to_ = f.comma ? f.last + 1 : f.last;
  if (f.failed) line(">>> the program stopped at this field: its text is not a number for " + descriptor(f));
}

// Text the card holds after the last column its statement read.
void DeckMap::rest_of_card() {
  if (card_text_.size() > static_cast<size_t>(read_to_) &&
      !blank(std::string_view(card_text_).substr(static_cast<size_t>(read_to_)))) {
    line("    " + columns(read_to_ + 1, static_cast<int>(card_text_.size())) + "'" +
         shown(std::string_view(card_text_).substr(static_cast<size_t>(read_to_))) + "'  not read");
  }
  card_text_.clear();
  read_to_ = 0;
}

void DeckMap::missing(const CardTaken& c) {
  rest_of_card();
  line("");
  line("card " + std::to_string(c.number) + " (missing)");
  line("  " + describe(*c.context) + ": " + describe(*c.purpose, c.index) + ", to be read with " + c.list->text());
  line(">>> the deck ends after card " + std::to_string(c.number - 1) + "; this card was needed");
}

void DeckMap::unread(int number, std::string_view text) {
  if (unread_count_ == 0) unread_first_ = number;
  unread_last_ = number;
  if (unread_count_++ < kUnreadListed) {
    unread_.push_back("");
    unread_.push_back("card " + std::to_string(number));
    unread_.push_back("  never read: '" + shown(text) + "'");
  }
}

void DeckMap::stopped(const StopRecord& s) {
  stopped_ = true;
  stop_ = s;
}

bool DeckMap::finish(std::string& err) {
  rest_of_card();
  line("");
  line("end");
  if (!stopped_) {
    line("  the program ended normally at card " + std::to_string(last_card_) + " (" + last_purpose_ +
         "): IEND in columns 3-4 is 1 or more");
  } else {
    line("  the program stopped after card " + std::to_string(last_card_) + " (exit status " +
         std::to_string(stop_.status) + "): " + stop_.message);
    if (!stop_.where.empty()) line("  " + stop_.where);
  }
  for (const std::string& s : unread_) line(s);
  if (unread_count_ > kUnreadListed) {
    line("");
    line("cards " + std::to_string(unread_first_ + kUnreadListed) + "-" + std::to_string(unread_last_));
    line("  never read: " + std::to_string(unread_count_ - kUnreadListed) + " more cards");
  }
  if (!unread_complete_) {
    line("");
    line("the rest of the deck");
    line(unread_pending_ ? "  not looked at: the deck, a pipe or terminal, held nothing more at that time"
                         : "  not looked at: after the last card read, the deck is looked at only so far");
  }
  line("");
  line(std::to_string(last_card_) + " cards read, " + std::to_string(unread_count_) + " never read" +
       (unread_complete_ ? "" : " in the part looked at"));
  return file_.close(err);
}

}  // namespace estmod::report
