// A deck with its lines made long past the columns a card keeps, and the same
// deck with only its cards filled to column 80: the program must give both the
// same outcome. Shared by the deck fuzzer and the tests of the decks it found.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "estmod/cards/files.h"
#include "tests/variants/outcome.h"

namespace estmod::robust {

// Every card (of a deck of up to 200) grows by up to 2000 columns, and one card
// by hundreds of thousands, so the deck is far longer than any input libFuzzer
// makes. A grown card is first filled with blanks to column 80 (no field
// reaches past it), then to the columns a card keeps, then given filler bytes
// taken from the deck (line feeds left out), all before the carriage return
// that may end the card. Without the tail (long_tail false) the same cards are
// only filled to column 80. A byte-order mark before card 1 is copied as it is
// and is no column of the card.
inline std::string stretched(const std::string& text, bool long_tail) {
  const auto cards = Deck::split_cards(text);
  if (cards.empty()) return text;
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  const size_t longest = h % cards.size();
  std::string filler;
  for (char c : text)
    if (c != '\n') filler += c;
  if (filler.empty()) filler = "Z";
  const size_t mark = std::string_view(text).starts_with("\xEF\xBB\xBF") ? 3 : 0;
  std::string out(text, 0, mark);
  size_t p = mark, f = 0;
  for (size_t i = 0; i < cards.size(); ++i) {
    const size_t line_end = text.find('\n', p);
    const size_t end = line_end == std::string::npos ? text.size() : line_end;
    const size_t kept_end = p + cards[i].size();  // before a carriage return that ends the card
    out.append(text, p, kept_end - p);
    const size_t extra = i == longest ? 200000 + (h >> 20) % 100000 : cards.size() <= 200 ? (h >> (i % 40)) % 2000 : 0;
    if (extra > 0) {
      const size_t fill = long_tail ? Deck::kColumns : 80;
      if (cards[i].size() < fill) out.append(fill - cards[i].size(), ' ');
      if (long_tail)
        for (size_t k = 0; k < extra; ++k) out += filler[f++ % filler.size()];
    }
    out.append(text, kept_end, end - kept_end);
    if (line_end != std::string::npos) out += '\n';
    p = end + 1;
  }
  return out;
}

// The warning of cards left after the end counts them within a bounded look
// ahead, so long lines after the end may turn its count into "at least N":
// the rest of the error stream must not change.
inline std::string without_unread_count(const std::string& err) {
  std::string out;
  for (size_t at = 0; at < err.size();) {
    size_t end = err.find('\n', at);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string_view line(err.data() + at, end - at);
    if (line.find("not read: check the columns of card") == std::string_view::npos) out += line;
    at = end;
  }
  return out;
}

}  // namespace estmod::robust
