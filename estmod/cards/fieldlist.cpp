// Field lists in statements: the walk's reversion to the last top-level
// group, the writing and reading of one statement, and the reading and
// writing of single fields on cards and listing lines.
#include "estmod/cards/fieldlist.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <type_traits>

#include "estmod/cards/decimal.h"
#include "estmod/cards/diagnostic_text.h"
#include "estmod/cards/files.h"
#include "estmod/cards/stop.h"

namespace estmod {

// ---- Walking a field list -------------------------------------------------

void Cursor::revert() {
  if (!list_->data_after_revert_)
    throw std::logic_error(std::string("field list ") + list_->text() + ": values left and nothing to take them");
  pc_ = list_->revert_at_;
  rep_ = 0;
  depth_ = 0;
}

// ---- Writing ---------------------------------------------------------------

Out::Out(Listing& listing, const FieldList& f) : listing_(listing), on_(listing.keeps()), cur_(f) {
  if (on_ && f.layout().used) {
    layout_ = &f.layout();
    if (layout_->text_size > 0) std::memcpy(line_, layout_->text, static_cast<size_t>(layout_->text_size));
  }
}

namespace {
struct Ignore {
  void skip(int) {}
  void literal(std::string_view) {}
  void slash() {}
};
}  // namespace

void Out::to_walk() {
  Ignore ignore;
  Cursor c(cur_.list());
  for (int i = 0; i < values_; ++i) {
    c.advance(ignore);
    c.consume();
  }
  cur_ = c;
  pos_ = end_ = 0;
  if (values_ > 0) {
    const FieldList::Layout::Slot& last = layout_->slots[values_ - 1];
    pos_ = end_ = last.column + last.w;
  }
  layout_ = nullptr;
}

void Out::too_long() const { throw std::logic_error(std::string("listing line too long for ") + cur_.list().text()); }

inline char* Out::field(int w) {
  if (pos_ + w > kLine) too_long();
  // Blank the columns skipped since the last field, sixteen at a time (bytes
  // past the position are written over or never shown; the line has room).
  for (int i = end_; i < pos_; i += 16) std::memcpy(line_ + i, "                ", 16);
  char* p = line_ + pos_;
  pos_ += w;
  end_ = pos_;
  return p;
}

void Out::literal(std::string_view s) {
  char* p = field(static_cast<int>(s.size()));
  for (char c : s) *p++ = c;
}

void Out::slash() {
  listing_.line(std::string_view(line_, static_cast<size_t>(end_)));
  pos_ = end_ = 0;
}

// At the final parenthesis with a value still to transfer, the line or card
// ends and the list reverts; revert() has made sure a data descriptor follows.
[[gnu::always_inline]] inline const FieldList::Node& Out::next() {
  if (const FieldList::Node* p = cur_.pending()) return *p;
  if (const FieldList::Node* p = cur_.enter(*this)) return *p;
  return walk();
}

[[gnu::noinline]] const FieldList::Node& Out::walk() { return cur_.next_data(*this); }

namespace {
[[noreturn]] void not_an_integer_field(const FieldList& f) {
  throw std::logic_error(std::string("integer written by a real or text field of ") + f.text());
}
[[noreturn]] void not_a_real_field(const FieldList& f) {
  throw std::logic_error(std::string("real written by an integer or text field of ") + f.text());
}
}  // namespace

Out& Out::operator<<(int32_t v) {
  if (!on_) return *this;
  if (const FieldList::Layout::Slot* s = slot()) {
    if (s->kind != FieldList::Kind::Integer) not_an_integer_field(cur_.list());
    format_integer(line_ + s->column, s->w, v);
    ++values_;
    return *this;
  }
  return walked(v);
}

// A value past the layout, kept out of line: the values within it need none
// of the walk's registers.
[[gnu::noinline]] Out& Out::walked(int32_t v) {
  if (layout_ != nullptr) to_walk();
  const FieldList::Node& n = next();
  if (n.kind != FieldList::Kind::Integer) not_an_integer_field(cur_.list());
  format_integer(field(n.w), n.w, v);
  cur_.consume();
  return *this;
}

Out& Out::operator<<(float v) {
  if (!on_) return *this;
  if (const FieldList::Layout::Slot* s = slot()) {
    if (s->kind == FieldList::Kind::Fixed)
      format_fixed(line_ + s->column, s->w, s->d, v);
    else if (s->kind == FieldList::Kind::Exponent)
      format_exponent(line_ + s->column, s->w, s->d, v);
    else
      not_a_real_field(cur_.list());
    ++values_;
    return *this;
  }
  return walked(v);
}

[[gnu::noinline]] Out& Out::walked(float v) {
  if (layout_ != nullptr) to_walk();
  const FieldList::Node& n = next();
  if (n.kind == FieldList::Kind::Fixed) {
    format_fixed(field(n.w), n.w, n.d, v);
  } else if (n.kind == FieldList::Kind::Exponent) {
    format_exponent(field(n.w), n.w, n.d, v);
  } else {
    not_a_real_field(cur_.list());
  }
  cur_.consume();
  return *this;
}

Out& Out::values(const float* v, int n) {
  if (!on_) return *this;
  for (; n > 0 && slot() != nullptr; ++v, --n) *this << *v;
  if (n > 0 && layout_ != nullptr) to_walk();
  while (n > 0) {
    const FieldList::Node& d = next();
    const int k = n < cur_.repeats_left() ? n : cur_.repeats_left();
    if (pos_ + k * d.w > kLine || (d.kind != FieldList::Kind::Fixed && d.kind != FieldList::Kind::Exponent)) {
      *this << *v;  // one value, to stop exactly where a single write stops
      ++v;
      --n;
      continue;
    }
    char* p = field(k * d.w);
    if (d.kind == FieldList::Kind::Exponent)
      format_exponent_fields(p, d.w, d.d, v, k);
    else
      format_fixed_fields(p, d.w, d.d, v, k);
    cur_.consume(k);
    v += k;
    n -= k;
  }
  return *this;
}

Out& Out::operator<<(const Word& v) {
  if (!on_) return *this;
  if (layout_ != nullptr) to_walk();
  const FieldList::Node& n = next();
  if (n.kind != FieldList::Kind::Text)
    throw std::logic_error(std::string("text written by a numeric field of ") + cur_.list().text());
  char* p = field(n.w);
  // Aw: a wider field puts blanks before the four characters, a narrower one takes the first w.
  const int pad = n.w > 4 ? n.w - 4 : 0;
  for (int i = 0; i < pad; ++i) p[i] = ' ';
  for (int i = 0; i < n.w - pad; ++i) p[pad + i] = v.c[static_cast<size_t>(i)];
  cur_.consume();
  return *this;
}

void Out::done() {
  if (!on_) return;
  if (layout_ != nullptr) {
    const int end = layout_->end_after(values_);
    if (end >= 0) return listing_.line(std::string_view(line_, static_cast<size_t>(end)));
    to_walk();
  }
  cur_.advance(*this);
  slash();
}

// ---- Reading ---------------------------------------------------------------

namespace {

// The deck ended where the statement needed its card `index`: the
// diagnostic says what that card was to hold.
[[noreturn]] void end_of_deck(const Source& s, const Purpose& p, int index) {
  std::string detail = "the deck ends after card " + std::to_string(s.deck->cards_read()) +
                       "; another card was needed: " + describe(p, index);
  throw Stop{kExitEndOfFile,
             "end-of-file during read, unit " + std::to_string(s.unit) + ", file " + shown_name(s.deck->path()),
             detail};
}

// Characters of a field shown in a diagnostic; a longer field is cut there
// and marked as cut. No field of the program's cards is half as wide.
constexpr size_t kShown = 40;

[[noreturn]] void not_a_number(const Source& s, std::string_view text, int first, int last, const FieldList::Node& n,
                               const Label& m) {
  const bool cut = text.size() > kShown;
  std::string shown;
  for (char c : text.substr(0, kShown)) {
    if (c == '\t') {
      shown += "\\t";
    } else if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      shown += hex;
    } else {
      shown += c;
    }
  }
  char desc[16];
  if (n.kind == FieldList::Kind::Integer)
    std::snprintf(desc, sizeof desc, "I%d", n.w);
  else
    std::snprintf(desc, sizeof desc, "%c%d.%d", n.kind == FieldList::Kind::Exponent ? 'E' : 'F', n.w, n.d);
  std::string detail = "card " + std::to_string(s.deck->cards_read()) + ", columns " + std::to_string(first) + "-" +
                       std::to_string(last) + " (" + what_of(m) + "): \"" + shown + "\"" +
                       (cut ? " (cut after " + std::to_string(kShown) + " characters)" : "") + " is not a number for " +
                       desc;
  throw Stop{kExitConversion,
             "input conversion error, unit " + std::to_string(s.unit) + ", file " + shown_name(s.deck->path()), detail};
}

}  // namespace

In::In(const Source& source, const FieldList& f, const Purpose& purpose) : source_(source), cur_(f), purpose_(purpose) {
  next_card();
}

CardTaken In::taken(int number, std::string_view text) const {
  CardTaken c;
  c.number = number;
  c.text = text;
  c.list = &cur_.list();
  c.context = source_.context;
  c.purpose = &purpose_;
  c.index = index_;
  return c;
}

void In::next_card() {
  ++index_;
  std::string_view card;
  if (!source_.deck->next_card(card)) {
    if (source_.trace != nullptr) source_.trace->missing(taken(source_.deck->cards_read() + 1, {}));
    end_of_deck(source_, purpose_, index_);
  }
  size_ = static_cast<int>(card.size());
  if (!card.empty()) std::memcpy(card_, card.data(), card.size());
  if (source_.trace != nullptr)
    source_.trace->card(taken(source_.deck->cards_read(), std::string_view(card_, card.size())));
}

void In::slash() {
  next_card();
  pos_ = 0;
}

// As for a write: the card ends and the list reverts. A descriptor with
// repeats left needs no walk.
const FieldList::Node& In::next() {
  if (const FieldList::Node* p = cur_.pending()) return *p;
  return cur_.next_data(*this);
}

// The w columns at the position, cut short where the card ends; a comma ends
// a numeric field early and the next field starts after it. The columns of
// the field as taken are for the diagnostic and the trace.
std::string_view In::take(int w, Columns& c) {
  const int start = pos_;
  c.first = start + 1;
  c.last = start + w;
  c.comma = false;
  pos_ = start + w;
  if (start >= size_) return {};
  const int stop = start + w < size_ ? start + w : size_;
  const char* from = card_ + start;
  const size_t length = static_cast<size_t>(stop - start);
  const char* comma = static_cast<const char*>(std::memchr(from, ',', length));
  if (comma == nullptr) return std::string_view(from, length);
  c.last = static_cast<int>(comma - card_);
  c.comma = true;
  pos_ = c.last + 1;
  return std::string_view(from, static_cast<size_t>(comma - from));
}

void In::traced(const FieldList::Node& n, std::string_view text, const Columns& c, const Label& m, int32_t i, float r,
                bool failed, const FieldTaken* deck) {
  FieldTaken f;
  f.first = c.first;
  f.last = c.last;
  f.comma = c.comma;
  f.width = n.w;
  f.decimals = n.d;
  f.type = n.kind == FieldList::Kind::Integer ? 'I' : n.kind == FieldList::Kind::Text ? 'A' : 'F';
  f.text = text;
  f.card_length = size_;
  f.integer = i;
  f.real = r;
  f.failed = failed;
  f.meaning = m;
  f.deck = deck;
  if (deck != nullptr) f.hook = source_.hook;
  source_.trace->field(f);
}

// The hook's value for the field in place of the one read, the trace told
// of both; false when the hook leaves the field as punched.
template <typename T>
bool In::hooked(const FieldList::Node& n, std::string_view text, const Columns& c, const Label& m, T& value) {
  constexpr bool integer = std::is_same_v<T, int32_t>;
  const T punched = value;
  const FieldSite site{m, source_.deck->cards_read(), c.first, c.last, n.d, integer};
  bool changed = false;
  if constexpr (integer)
    changed = source_.hook->integer(site, value);
  else
    changed = source_.hook->real(site, value);
  if (!changed) return false;
  if (source_.trace != nullptr) {
    FieldTaken deck;
    deck.text = text;
    if constexpr (integer) {
      deck.integer = punched;
      traced(n, {}, c, m, value, 0.0f, false, &deck);
    } else {
      deck.real = punched;
      traced(n, {}, c, m, 0, value, false, &deck);
    }
  }
  return true;
}

In& In::operator>>(const Into<int32_t>& x) {
  const FieldList::Node& n = next();
  if (n.kind != FieldList::Kind::Integer)
    throw std::logic_error(std::string("integer read by a real or text field of ") + cur_.list().text());
  Columns c;
  std::string_view text = take(n.w, c);
  int32_t value = 0;
  if (!read_integer_field(text, value)) {
    if (source_.trace != nullptr) traced(n, text, c, x.meaning, 0, 0.0f, true);
    not_a_number(source_, text, c.first, c.last, n, x.meaning);
  }
  if (source_.hook != nullptr && source_.hook->watches(x.meaning.field) && hooked(n, text, c, x.meaning, value))
      [[unlikely]] {
    x.dest = value;
    cur_.consume();
    return *this;
  }
  if (source_.trace != nullptr) traced(n, text, c, x.meaning, value, 0.0f, false);
  x.dest = value;
  cur_.consume();
  return *this;
}

In& In::operator>>(const Into<float>& x) {
  const FieldList::Node& n = next();
  if (n.kind != FieldList::Kind::Fixed && n.kind != FieldList::Kind::Exponent)
    throw std::logic_error(std::string("real read by an integer or text field of ") + cur_.list().text());
  Columns c;
  std::string_view text = take(n.w, c);
  float value = 0.0f;
  if (!read_real_field(text, n.d, value)) {
    if (source_.trace != nullptr) traced(n, text, c, x.meaning, 0, 0.0f, true);
    not_a_number(source_, text, c.first, c.last, n, x.meaning);
  }
  if (source_.hook != nullptr && source_.hook->watches(x.meaning.field) && hooked(n, text, c, x.meaning, value))
      [[unlikely]] {
    x.dest = value;
    cur_.consume();
    return *this;
  }
  if (source_.trace != nullptr) traced(n, text, c, x.meaning, 0, value, false);
  x.dest = value;
  cur_.consume();
  return *this;
}

In& In::operator>>(const Into<Word>& x) {
  const FieldList::Node& n = next();
  if (n.kind != FieldList::Kind::Text)
    throw std::logic_error(std::string("text read by a numeric field of ") + cur_.list().text());
  // Aw: a wider field keeps its last four characters, a narrower one fills with blanks.
  auto at = [&](int col) { return col < size_ ? card_[col] : ' '; };
  const int from = n.w > 4 ? pos_ + n.w - 4 : pos_;
  Word& v = x.dest;
  for (int i = 0; i < 4; ++i) v.c[static_cast<size_t>(i)] = i < n.w ? at(from + i) : ' ';
  if (source_.trace != nullptr) {
    const int end = pos_ + n.w < size_ ? pos_ + n.w : size_;
    std::string_view text =
        pos_ < size_ ? std::string_view(card_ + pos_, static_cast<size_t>(end - pos_)) : std::string_view();
    traced(n, text, {pos_ + 1, pos_ + n.w, false}, x.meaning, 0, 0.0f, false);
  }
  pos_ += n.w;
  cur_.consume();
  return *this;
}

void In::done() { cur_.advance(*this); }

// ---- Reading rules of one field -------------------------------------------

bool read_integer_field(std::string_view text, int32_t& v) {
  int64_t value = 0;
  bool neg = false, sign = false, digits = false;
  for (char c : text) {
    if (c == ' ') continue;
    if ((c == '+' || c == '-') && !sign && !digits) {
      sign = true;
      neg = c == '-';
      continue;
    }
    if (c < '0' || c > '9') return false;
    digits = true;
    value = value * 10 + (c - '0');
    if (value > 2147483648LL) return false;
  }
  if (sign && !digits) return false;
  if (neg) value = -value;
  if (value > 2147483647LL) return false;
  v = static_cast<int32_t>(value);
  return true;
}

namespace {

// More characters than this other than blanks are not a number (no field of
// a card is half as wide).
constexpr size_t kLongestReal = 127;

// The mantissa digits of a field read_real_field has accepted, without the
// point and leading zeros, into out; returns how many.
size_t mantissa_digits(std::string_view text, char* out) {
  size_t i = 0;
  while (text[i] == ' ') ++i;
  if (text[i] == '+' || text[i] == '-') ++i;
  size_t nd = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ' ' || c == '.') continue;
    if (c < '0' || c > '9') break;
    if (nd == 0 && c == '0') continue;
    out[nd++] = c;
  }
  return nd;
}

// The value of a field with more digits or a larger exponent than the direct
// conversion takes, the nearest float by strtof. Apart, so that the common
// fields do not pay for its frame.
[[gnu::noinline]] float nearest_float(std::string_view text, bool neg, long e10) {
  char buf[160];
  char* q = buf;
  if (neg) *q++ = '-';
  q += mantissa_digits(text, q);
  *q++ = 'e';
  q = std::to_chars(q, buf + sizeof buf - 1, e10).ptr;
  *q = '\0';
  return std::strtof(buf, nullptr);
}

// A field longer than any card's: whether it has too many characters other
// than blanks to be a number.
[[gnu::noinline]] bool too_long(std::string_view text) {
  size_t shown = 0;
  for (char c : text) shown += c != ' ';
  return shown > kLongestReal;
}

// Powers of ten exact in a float.
constexpr float kPow10[11] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// m x 10^e10 with its sign, for m of at most seven digits and |e10| <= 10:
// one multiplication or division rounds the exact value once, which is the
// nearest float.
float direct_value(int32_t m, int e10, bool neg) {
  const float fm = static_cast<float>(m);
  const float r = e10 >= 0 ? fm * kPow10[e10] : fm / kPow10[-e10];
  return neg ? -r : r;
}

// The general rule, in one pass over the field, blanks skipped wherever they are.
// One algorithm over one field: kept whole, as its cases read against each other.
// NOLINTNEXTLINE(readability-function-size)
bool read_real_text(std::string_view text, int d, float& v) {
  if (text.size() > kLongestReal && too_long(text)) return false;
  const char* p = text.data();
  const char* const end = p + text.size();
  // The next character that is not a blank, -1 at the end of the field.
  auto next = [&]() -> int {
    while (p < end && *p == ' ') ++p;
    return p < end ? static_cast<unsigned char>(*p) : -1;
  };
  int c = next();
  if (c < 0) {
    v = 0.0f;
    return true;
  }
  bool neg = false;
  if (c == '+' || c == '-') {
    neg = c == '-';
    ++p;
    c = next();
  }
  // Mantissa digits without the point, leading zeros dropped; the value of
  // the first eight is kept.
  int nd = 0;
  int32_t m = 0;
  bool point = false, any = false;
  long frac = 0;  // digits after the point
  for (;; ++p, c = next()) {
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (c >= '0' && c <= '9') {
      any = true;
      if (point) ++frac;
      if (nd == 0 && c == '0') continue;
      if (nd < 8) m = m * 10 + (c - '0');
      ++nd;
    } else {
      break;
    }
  }
  if (!any) return false;
  long exponent = 0;
  if (c >= 0) {
    bool eneg = false;
    if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
      ++p;
      c = next();
      if (c == '+' || c == '-') {
        eneg = c == '-';
        ++p;
        c = next();
      }
    } else if (c == '+' || c == '-') {
      eneg = c == '-';
      ++p;
      c = next();
    } else {
      return false;
    }
    if (c < 0) return false;
    for (; c >= 0; ++p, c = next()) {
      if (c < '0' || c > '9') return false;
      if (exponent < 100000) exponent = exponent * 10 + (c - '0');
    }
    if (eneg) exponent = -exponent;
  }
  if (!point) frac = d;
  if (nd == 0) {
    v = neg ? -0.0f : 0.0f;
    return true;
  }
  const long e10 = exponent - frac;
  // Up to seven digits are exact in a float, and so are the powers of ten up
  // to 10^10: one multiplication or division then rounds the exact value once,
  // which is the nearest float. Every other text goes through strtof.
  if (nd <= 7 && e10 >= -10 && e10 <= 10) {
    v = direct_value(m, static_cast<int>(e10), neg);
    return true;
  }
  v = nearest_float(text, neg, e10);
  return true;
}

}  // namespace

// Most fields are blanks, a sign, fewer than eight significant digits with
// at most one point, and blanks: read here the way the general rule reads
// them. Any other text is the general rule's.
bool read_real_field(std::string_view text, int d, float& v) {
  if (text.size() > kLongestReal) return read_real_text(text, d, v);
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && *p == ' ') ++p;
  if (p == end) {
    v = 0.0f;
    return true;
  }
  bool neg = false;
  if (*p == '+' || *p == '-') {
    neg = *p == '-';
    ++p;
  }
  int32_t m = 0;
  int nd = 0;    // significant digits
  int frac = 0;  // digits after the point
  bool point = false, any = false;
  for (; p < end; ++p) {
    const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (digit <= 9) {
      any = true;
      frac += point;
      if (nd == 0 && digit == 0) continue;
      if (++nd > 7) return read_real_text(text, d, v);
      m = m * 10 + static_cast<int32_t>(digit);
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  while (p < end && *p == ' ') ++p;
  if (p != end || !any) return read_real_text(text, d, v);
  if (nd == 0) {
    v = neg ? -0.0f : 0.0f;
    return true;
  }
  const int e10 = point ? -frac : -d;
  if (e10 < -10) return read_real_text(text, d, v);
  v = direct_value(m, e10, neg);
  return true;
}

}  // namespace estmod
