// Punching a value in a field's columns: fixed and exponent forms of every
// precision are read back by the field's own rules, and the nearest that fits
// is kept.
#include "estmod/cards/punch.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "estmod/cards/fieldlist.h"
#include "estmod/cards/lines.h"

namespace estmod {
namespace {

std::string right_justified(const std::string& s, int width) {
  return std::string(static_cast<size_t>(width) - s.size(), ' ') + s;
}

// "0.28" as ".28": the leading zero takes a column and adds nothing.
std::string without_leading_zero(std::string s) {
  if (s.starts_with("0.") && s.size() > 2) return s.substr(1);
  if (s.starts_with("-0.") && s.size() > 3) return "-" + s.substr(2);
  return s;
}

}  // namespace

std::string punched_deck(std::string_view deck, const std::vector<Punch>& punches) {
  std::string out;
  out.reserve(deck.size() + 64);
  size_t start = 0;
  for (int card = 1; start <= deck.size(); ++card) {
    size_t end = deck.find('\n', start);
    const bool last_line = end == std::string_view::npos;
    if (last_line) end = deck.size();
    std::string line(deck.substr(start, end - start));
    // The mark before card 1 and the carriage return before its line end are no columns.
    std::string lead, tail;
    if (card == 1 && line.starts_with("\xEF\xBB\xBF")) {
      lead = line.substr(0, 3);
      line.erase(0, 3);
    }
    if (!line.empty() && line.back() == '\r') {
      tail = "\r";
      line.pop_back();
    }
    for (const Punch& p : punches) {
      if (p.card != card || p.text.empty()) continue;
      const size_t first = static_cast<size_t>(p.first - 1);
      if (line.size() < first + p.text.size()) line.resize(first + p.text.size(), ' ');
      line.replace(first, p.text.size(), p.text);
    }
    out += lead + line + tail;
    if (last_line) break;
    out += '\n';
    start = end + 1;
  }
  return out;
}

bool is_deck_text(Lines& file) {
  std::string_view line;
  while (file.next(line)) {
    if (line.size() > 256) return false;
    for (char c : line)
      if ((static_cast<unsigned char>(c) < 32 && c != '\t' && c != '\r') || static_cast<unsigned char>(c) >= 127)
        return false;
  }
  return true;
}

Punched punch_integer(int32_t value, int width) {
  Punched p;
  const std::string s = std::to_string(value);
  if (width <= 0 || s.size() > static_cast<size_t>(width)) {
    p.text.assign(static_cast<size_t>(width > 0 ? width : 0), ' ');
    return p;
  }
  p.text = right_justified(s, width);
  p.exact = true;
  p.read = static_cast<float>(value);
  return p;
}

Punched punch_real(float value, int width, int decimals) {
  if (width > 0 && std::isfinite(value)) {
    // The common cases first: the shortest text that reads back as the
    // value fits; or a fixed text with as many decimals as the columns
    // hold, for a value of 0.1 or more.
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, r.ptr);
    if (text.find_first_of("eE") == std::string::npos) {
      if (text.find('.') == std::string::npos) text += '.';
      text = without_leading_zero(std::move(text));
      if (text.size() <= static_cast<size_t>(width)) return {right_justified(text, width), true, value};
      const float size = std::fabs(value);
      const size_t point = text.find('.');
      if (size >= 0.1f && point != std::string::npos && point < static_cast<size_t>(width)) {
        for (int decimals = width - static_cast<int>(point) - 1; decimals >= 0; --decimals) {
          r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
          std::string fixed(buf, r.ptr);
          if (fixed.find('.') == std::string::npos) fixed += '.';
          while (fixed.back() == '0' && fixed.find('.') != std::string::npos) fixed.pop_back();
          fixed = without_leading_zero(std::move(fixed));
          if (fixed.size() > static_cast<size_t>(width)) continue;
          float read = 0.0f;
          if (!read_real_field(fixed, decimals, read)) break;
          return {right_justified(fixed, width), read == value, read};
        }
      }
    }
  }
  Punched best;
  best.text.assign(static_cast<size_t>(width > 0 ? width : 0), ' ');
  if (width <= 0 || !std::isfinite(value)) return best;
  bool found = false;
  float best_error = 0.0f;
  auto consider = [&](std::string s) {
    s = without_leading_zero(std::move(s));
    if (s.size() > static_cast<size_t>(width)) return;
    float read = 0.0f;
    if (!read_real_field(s, decimals, read) || !std::isfinite(read)) return;
    const float error = std::fabs(read - value);
    // The nearest; of two as near, the shorter (the first seen of a length).
    if (found && !(error < best_error)) return;
    found = true;
    best_error = error;
    best.text = right_justified(s, width);
    best.read = read;
    best.exact = read == value;
  };
  char buf[64];
  for (int digits = 0; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%#.*f", digits, static_cast<double>(value));
    consider(buf);
  }
  for (int digits = 0; digits <= 8; ++digits) {
    std::snprintf(buf, sizeof buf, "%#.*E", digits, static_cast<double>(value));
    consider(buf);
  }
  return best;
}

}  // namespace estmod
