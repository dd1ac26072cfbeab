// Finding the load cards of the BOD runs in the read trace, and writing a load
// back into a card's columns the way its field will read it.
#include "estmod/analysis/loadcards.h"

#include <cmath>
#include <cstdio>

#include "estmod/cards/catalogue.h"
#include "estmod/cards/fieldlist.h"
#include "estmod/cards/label.h"

namespace estmod::analysis {

// Only a card RATE reads is opened, and at_ starts afresh so that nothing of the card before
// carries over; field() fills in the rest and decides whether it is kept.
void LoadCardFinder::card(const CardTaken& c) {
  const ReadContext* x = c.context;
  open_ = x != nullptr && x->routine == Routine::RATE;
  if (!open_) return;
  run_ = x->constituent;
  at_ = LoadCard{};
  at_.run = x->number;
  at_.card = c.number;
  at_.text = std::string(c.text);
}

void LoadCardFinder::field(const FieldTaken& f) {
  if (!open_ || f.failed) return;
  if (f.meaning.field == Field::WLOAD) {
    at_.first = f.first;
    at_.last = f.last;
    at_.comma = f.comma;
    at_.load = f.real;
  } else if (f.meaning.field == Field::LSEC) {
    // The section closes the card, so its load must have come first: a WLOAD told after this is
    // ignored.
    open_ = false;
    if (!is_discharger(run_, f.integer)) return;
    at_.section = f.integer;
    cards_.push_back(at_);
  }
}

int field_width(const LoadCard& c) { return c.comma ? 10 : c.last - c.first + 1; }

std::string load_field(double load, int width) {
  if (!std::isfinite(load)) return std::string(static_cast<size_t>(width), '*');
  char text[64];
  // Tries the most decimals first and cuts down before printing, so that rounding cannot raise the
  // load: 1234.75 in 6 columns becomes 1234.7, not 1234.8, and in 5 columns 1234 with the point
  // appended.
  for (int d = width - 2; d >= 0; --d) {
    const long double scale = std::pow(10.0L, d);
    const long double down = std::floor(static_cast<long double>(load) * scale) / scale;
    int n = std::snprintf(text, sizeof text, "%.*Lf", d, down);
    if (d == 0 && n > 0 && n + 1 < static_cast<int>(sizeof text)) text[n++] = '.', text[n] = '\0';
    if (n > 0 && n <= width) return std::string(static_cast<size_t>(width - n), ' ') + text;
  }
  // Too large for a point in the columns: the exponent form, as many digits as fit.
  const long double e = std::floor(std::log10(std::fabs(static_cast<long double>(load))));
  // Digit, point and a two-digit exponent take 6 columns besides the d decimals, so the first try
  // leaves one blank: 12345678901 in 10 columns gives 1.234E+10.
  for (int d = width - 7; d >= 0; --d) {
    const long double scale = std::pow(10.0L, d - e);
    const long double down = std::floor(static_cast<long double>(load) * scale) / scale;
    const int n = std::snprintf(text, sizeof text, "%.*LE", d, down);
    if (n > 0 && n <= width) return std::string(static_cast<size_t>(width - n), ' ') + text;
  }
  return std::string(static_cast<size_t>(width), '*');
}

float field_value(const std::string& text) {
  float v = 0.0f;
  read_real_field(text, 0, v);
  return v;
}

std::string rewritten(const LoadCard& c, const std::string& text) {
  if (c.comma) {
    // Whatever followed on the punched card is dropped here; text must fill 10 columns for the
    // section to land in 11-13.
    char section[8];
    std::snprintf(section, sizeof section, "%3d", c.section);
    return text + section;
  }
  std::string card = c.text;
  // Pads a card punched short of the field, since replace throws when it starts past the end.
  if (card.size() < static_cast<size_t>(c.last)) card.resize(static_cast<size_t>(c.last), ' ');
  card.replace(static_cast<size_t>(c.first - 1), text.size(), text);
  return card;
}

}  // namespace estmod::analysis
