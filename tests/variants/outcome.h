// The ways a run may end, checked from the outside: whatever the deck, the
// program ends with one of its exit statuses, a listing of whole CR LF lines
// and, for a stop, a diagnostic that points at the place in the deck. Shared
// by the deck fuzzer and the deck-variant tests.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "estmod/cards/fieldlist.h"
#include "estmod/cards/files.h"

namespace estmod::robust {

namespace detail {

// The decimal number right after the first `key` that a digit follows, or -1;
// *where is set just past the number.
inline long number_after(std::string_view text, std::string_view key, size_t* where = nullptr) {
  for (size_t p = text.find(key); p != std::string_view::npos; p = text.find(key, p + 1)) {
    size_t q = p + key.size();
    if (q >= text.size() || text[q] < '0' || text[q] > '9') continue;
    long v = 0;
    while (q < text.size() && text[q] >= '0' && text[q] <= '9' && v < 100000000) v = v * 10 + (text[q++] - '0');
    if (where != nullptr) *where = q;
    return v;
  }
  return -1;
}

inline bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace detail

// Empty when the outcome is one the program may give for this deck, else what
// is wrong with it. path is the deck path the run was given.
inline std::string check_outcome(std::string_view deck, std::string_view path, int status, std::string_view listing,
                                 std::string_view err) {
  using detail::number_after;
  const std::vector<std::string_view> cards = Deck::split_cards(deck);
  const long ncards = static_cast<long>(cards.size());

  if (err.find("internal error") != std::string_view::npos) return "an internal error escaped a routine";
  if (status != 0 && status != 3 && status != 24 && status != 64 && status != 408)
    return "exit status " + std::to_string(status) + " is none of 0, 3, 24, 64, 408";

  // The listing: whole lines, each ending in CR LF, none wider than a line printer's.
  if (!listing.empty() && (listing.size() < 2 || listing.substr(listing.size() - 2) != "\r\n"))
    return "the listing does not end in CR LF";
  size_t start = 0;
  for (size_t i = 0; i < listing.size(); ++i) {
    if (listing[i] != '\n') continue;
    if (i == 0 || listing[i - 1] != '\r') return "a listing line ends in a bare LF";
    if (i - 1 - start > 127) return "listing line of " + std::to_string(i - 1 - start) + " characters, wider than 127";
    start = i + 1;
  }

  // The error stream: our own lines only, each complete.
  if (!err.empty() && err.back() != '\n') return "the error stream ends inside a line";
  for (size_t p = 0; p < err.size();) {
    size_t e = err.find('\n', p);
    if (!detail::starts_with(err.substr(p), "estmod: ")) return "an error-stream line without the estmod: prefix";
    p = e + 1;
  }

  const std::string severe = "estmod: severe (" + std::to_string(status) + "): ";
  if (status == 0) {
    if (err.find("severe") != std::string_view::npos) return "a severe diagnostic with exit status 0";
    if (err.find("cannot be computed") != std::string_view::npos) return "a network stop with exit status 0";
    return "";
  }
  if (status == 3) {
    // A network that cannot be computed: the listing ends with why, the error stream says where.
    if (err.find("severe") != std::string_view::npos) return "a severe diagnostic with exit status 3";
    const size_t at = err.find("estmod: the deck describes a network that cannot be computed: ");
    if (at == std::string_view::npos) return "no diagnostic of a network that cannot be computed";
    const std::string_view tail = listing.substr(listing.size() > 200 ? listing.size() - 200 : 0);
    if (tail.find("COMPUTATION DISCONTINUED\r\n") == std::string_view::npos &&
        tail.find("MISSING LENGTHS\r\n") == std::string_view::npos)
      return "status 3 without the listing's last line saying why";
    const long card = number_after(err.substr(at), "card ");
    if (card < 1 || card > ncards) return "the network diagnostic names no card of the deck";
    return "";
  }
  if (err.find(severe) == std::string_view::npos) return "no severe diagnostic numbered " + std::to_string(status);
  // Every stop says how far into the deck it came.
  const long at_card = number_after(err, "card ");
  if (at_card < 0 || at_card > ncards)
    return "the diagnostic names no card of the " + std::to_string(ncards) + " the deck has";

  if (status == 24) {
    if (err.find(severe + "end-of-file during read, unit 5, file " + std::string(path) + "\n") ==
        std::string_view::npos)
      return "no end-of-file diagnostic naming unit 5 and the deck";
    const long ends = number_after(err, "the deck ends after card ");
    if (ends != ncards)
      return "end of file: the diagnostic says the deck ends after card " + std::to_string(ends) + ", it has " +
             std::to_string(ncards);
    return "";
  }

  if (status == 64) {
    if (err.find(severe + "input conversion error, unit 5, file " + std::string(path) + "\n") == std::string_view::npos)
      return "no conversion diagnostic naming unit 5 and the deck";
    size_t at = 0;
    const long card = number_after(err, "estmod: card ", &at);
    if (card < 1 || card > ncards) return "the conversion diagnostic names no card of the deck";
    const long first = number_after(err.substr(at), ", columns ");
    const long last = number_after(err.substr(at), "-");
    if (first < 1 || last < first || last - first >= 10) return "the conversion diagnostic names no columns";
    // The named field, as the card holds it (a comma ends a numeric field early),
    // must really be unreadable by the descriptor the diagnostic names.
    size_t d = err.find("is not a number for ");
    if (d == std::string_view::npos || d + 20 >= err.size()) return "the conversion diagnostic names no descriptor";
    const char kind = err[d + 20];
    std::string_view c = cards[static_cast<size_t>(card - 1)];
    std::string_view field;
    if (static_cast<size_t>(first) <= c.size())
      field = c.substr(static_cast<size_t>(first - 1), static_cast<size_t>(last - first + 1));
    if (size_t comma = field.find(','); comma != std::string_view::npos) field = field.substr(0, comma);
    int32_t iv = 0;
    float fv = 0.0f;
    const bool readable = kind == 'I' ? read_integer_field(field, iv) : read_real_field(field, 0, fv);
    if (readable)
      return "the conversion diagnostic points at card " + std::to_string(card) + ", columns " + std::to_string(first) +
             "-" + std::to_string(last) + ", which read as a number";
    return "";
  }

  // 408: the table, the subscript, its value and the bound.
  if (err.find("Subscript #") == std::string_view::npos || err.find(" of the array ") == std::string_view::npos ||
      err.find(" bound of ") == std::string_view::npos)
    return "the table-bound diagnostic does not name the table, subscript and bound";
  return "";
}

}  // namespace estmod::robust
