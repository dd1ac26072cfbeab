// The field-list notation "(10A4,3I3,3X,4F7.0)": its parser, the walk of a
// parsed list (groups, repeat counts, reversion) and the layout of a list's
// first listing line. The program's own lists are parsed by the compiler
// (field_list<"(I3)">): a malformed one does not build, and each list is
// constant data, ready before main. A list known only at run time (a test, a
// document's list) is a RuntimeFieldList.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace estmod {

// Columns a listing line may have.
inline constexpr int kLineColumns = 512;

namespace notation {
struct Access;
}  // namespace notation

// A parsed field list: a view of its items, its literal characters and its
// first line's layout, which live in constant data (or in a RuntimeFieldList).
class FieldList {
 public:
  enum class Kind : uint8_t { Integer, Fixed, Exponent, Text, Skip, Literal, Slash, Open, Close };
  struct Node {
    Kind kind = Kind::Integer;
    int w = 0;             // width; n of nX; repeat count of a group at Open
    int d = 0;             // decimals or significant digits
    int repeat = 1;        // repeat count of a data descriptor
    int lead = 0;          // data descriptor: columns skipped before its first value (an nX just before it)
    int jump = 0;          // Open: index of its Close; Close: index of its Open
    int literal_at = 0;    // Literal: where its characters start in the list's literal text
    int literal_size = 0;  // Literal: how many there are
  };

  // The first listing line of a statement, worked out once by the walk's own
  // rules: the column of each value up to the first slash, reversion or
  // kSlots values, and the line (blanks and literals) as it stands when the
  // statement ends after k of them. An Out writes the values of such a line
  // straight into their columns and takes the walk only beyond it.
  struct Layout {
    static constexpr int kSlots = 64;
    struct Slot {
      Kind kind = Kind::Integer;
      int w = 0, d = 0, column = 0;
      int end = -1;  // the line's length when the statement ends after this value, -1 where it meets a slash
    };
    const Slot* slots = nullptr;
    int slot_count = 0;
    int end = -1;                // the same, with no value written
    const char* text = nullptr;  // blanks and literals, as far as the longest of the lengths
    int text_size = 0;
    bool used = false;  // false when no statement would gain by it
    constexpr int end_after(int k) const { return k == 0 ? end : slots[k - 1].end; }
  };

  // The notation as written, for diagnostics.
  constexpr const char* text() const { return text_; }
  constexpr std::span<const Node> nodes() const { return {nodes_, static_cast<size_t>(node_count_)}; }
  constexpr std::string_view literal(const Node& n) const {
    return {literals_ + n.literal_at, static_cast<size_t>(n.literal_size)};
  }
  constexpr int revert_at() const { return revert_at_; }  // where reversion resumes
  constexpr const Layout& layout() const { return layout_; }

 private:
  struct Parts {
    const char* text;
    const Node* nodes;
    int node_count;
    const char* literals;
    int revert_at;
    bool data_after_revert;
    Layout layout;
  };
  constexpr explicit FieldList(const Parts& p)
      : text_(p.text),
        nodes_(p.nodes),
        node_count_(p.node_count),
        literals_(p.literals),
        revert_at_(p.revert_at),
        data_after_revert_(p.data_after_revert),
        layout_(p.layout) {}

  const char* text_;
  const Node* nodes_;
  int node_count_;
  const char* literals_;
  int revert_at_;
  bool data_after_revert_;  // a data descriptor follows where reversion resumes
  Layout layout_;

  friend class Cursor;
  friend struct notation::Access;
};

// Position in a field list while one statement is processed.
class Cursor {
 public:
  constexpr explicit Cursor(const FieldList& f) : list_(&f) {}
  // Processes the items up to the next data descriptor and returns it, or
  // nullptr at the final parenthesis. Handler gets skip(n), literal(s), slash().
  template <typename Handler>
  constexpr const FieldList::Node* advance(Handler& h);
  // The data descriptor the walk stands on, entered as advance() enters it,
  // or nullptr where items come first: most values of a listing line find
  // their descriptor right there.
  template <typename Handler>
  constexpr const FieldList::Node* enter(Handler& h);
  // advance(), and at the final parenthesis slash() and revert() first.
  template <typename Handler>
  const FieldList::Node& next_data(Handler& h);
  // The data descriptor just returned has transferred a value.
  constexpr void consume() {
    if (--rep_ == 0) ++pc_;
  }
  // k of its repeats have transferred a value each.
  constexpr void consume(int k) {
    rep_ -= k;
    if (rep_ == 0) ++pc_;
  }
  void revert();  // continue with the last top-level group
  // The data descriptor returned last while it still has repeats left (its
  // next value needs no walk through the list), else nullptr.
  const FieldList::Node* pending() const { return rep_ > 0 ? &list_->nodes_[pc_] : nullptr; }
  int repeats_left() const { return rep_; }
  const FieldList& list() const { return *list_; }

 private:
  struct Level {
    int open = 0;
    int left = 0;
  };
  const FieldList* list_;
  int pc_ = 0;
  int rep_ = 0;
  int depth_ = 0;
  Level stack_[8] = {};
};

// Integer, Fixed, Exponent and Text come first among the kinds, Skip next.
static_assert(FieldList::Kind::Text == FieldList::Kind{3} && FieldList::Kind::Skip == FieldList::Kind{4});

template <typename Handler>
[[gnu::always_inline]] constexpr const FieldList::Node* Cursor::enter(Handler& h) {
  if (pc_ >= list_->node_count_) return nullptr;
  const FieldList::Node& x = list_->nodes_[pc_];
  if (x.kind >= FieldList::Kind::Skip) return nullptr;  // Integer, Fixed, Exponent, Text: a data descriptor
  if (rep_ == 0) {
    rep_ = x.repeat;
    if (x.lead != 0) h.skip(x.lead);
  }
  return &x;
}

// The kinds are tested in turn rather than through a jump table: a listing
// line walks the same few items over and over (slash, group, blank columns,
// descriptor), a pattern that conditional branches follow better than one
// indirect jump does.
template <typename Handler>
[[gnu::always_inline]] constexpr const FieldList::Node* Cursor::advance(Handler& h) {
  const FieldList::Node* nodes = list_->nodes_;
  const int n = list_->node_count_;
  for (;;) {
    if (const FieldList::Node* data = enter(h)) return data;
    if (pc_ >= n) return nullptr;
    const FieldList::Node& x = nodes[pc_];
    const FieldList::Kind kind = x.kind;
    if (kind == FieldList::Kind::Skip) {
      h.skip(x.w);
      ++pc_;
    } else if (kind == FieldList::Kind::Open) {
      stack_[depth_++] = {pc_, x.w};
      ++pc_;
    } else if (kind == FieldList::Kind::Close) {
      if (--stack_[depth_ - 1].left > 0) {
        pc_ = stack_[depth_ - 1].open + 1;
      } else {
        --depth_;
        ++pc_;
      }
    } else if (kind == FieldList::Kind::Slash) {
      h.slash();
      ++pc_;
    } else {  // Literal
      h.literal(list_->literal(x));
      ++pc_;
    }
  }
}

// The next data descriptor; at the final parenthesis the line or card ends
// and the walk continues with the last top-level group.
template <typename Handler>
const FieldList::Node& Cursor::next_data(Handler& h) {
  const FieldList::Node* n = advance(h);
  if (n == nullptr) {
    h.slash();
    revert();
    n = advance(h);
  }
  return *n;
}

namespace notation {

// The one way to make a view of a list's parts: for the parser's results and
// the compiler's arrays.
struct Access {
  static constexpr FieldList view(const FieldList::Parts& p) { return FieldList(p); }
  using Parts = FieldList::Parts;
};

// What parsing a list gives, in storage that grows as it goes; the compiler
// copies it into constant arrays of the sizes it turned out to have. (Text is
// kept in vectors: not every compiler can yet take the standard library's
// strings in a constant expression.)
struct Parsed {
  std::vector<FieldList::Node> nodes;
  std::vector<char> literals;
  int revert_at = 0;
  bool data_after_revert = false;
  std::vector<FieldList::Layout::Slot> slots;
  std::vector<char> line;  // the layout's blanks and literals
  int end = -1;
  bool used = false;

  // A view of the list as parsed so far, valid while this is unchanged.
  constexpr FieldList view(const char* text) const {
    return Access::view(Access::Parts{
        text,
        nodes.data(),
        static_cast<int>(nodes.size()),
        literals.data(),
        revert_at,
        data_after_revert,
        {slots.data(), static_cast<int>(slots.size()), end, line.data(), static_cast<int>(line.size()), used}});
  }
};

class Parser {
 public:
  constexpr Parser(std::string_view text, Parsed& out) : s_(text), out_(out) {}

  constexpr void parse() {
    skip_blanks();
    expect('(');
    items(1);
    expect(')');
    skip_blanks();
    if (p_ != s_.size()) fail("text after the final parenthesis");
  }

 private:
  // Not constexpr: reached while the compiler parses a list, its call stops
  // the build, and the diagnostic shows the call with the fault it names.
  [[noreturn]] void fail(const char* what) const {
    throw std::logic_error("field list " + std::string(s_) + ": " + what);
  }
  static constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }
  constexpr void skip_blanks() {
    while (p_ < s_.size() && s_[p_] == ' ') ++p_;
  }
  constexpr char peek() {
    skip_blanks();
    return p_ < s_.size() ? s_[p_] : '\0';
  }
  constexpr void expect(char c) {
    if (peek() != c) fail("unexpected character");
    ++p_;
  }
  constexpr int number() {
    int n = 0;
    bool any = false;
    while (p_ < s_.size() && is_digit(s_[p_])) {
      n = n * 10 + (s_[p_++] - '0');
      any = true;
      if (n > 1000) fail("number too large");
    }
    if (!any) fail("number expected");
    return n;
  }
  constexpr void push(FieldList::Kind k, int w = 0) {
    FieldList::Node n;
    n.kind = k;
    n.w = w;
    out_.nodes.push_back(n);
  }
  // 'text': the text up to each quote is taken whole; a doubled quote stands for one.
  constexpr void literal() {
    const size_t at = out_.literals.size();
    for (;;) {
      // A loop rather than find(): the sanitizers' checks of the library's
      // search are not constant expressions.
      size_t quote = p_;
      while (quote < s_.size() && s_[quote] != '\'') ++quote;
      if (quote == s_.size()) fail("unterminated text");
      out_.literals.insert(out_.literals.end(), s_.begin() + p_, s_.begin() + quote);
      p_ = quote + 1;
      if (p_ < s_.size() && s_[p_] == '\'') {
        out_.literals.push_back('\'');
        ++p_;
        continue;
      }
      break;
    }
    if (out_.literals.size() == at) fail("empty text");
    push(FieldList::Kind::Literal);
    out_.nodes.back().literal_at = static_cast<int>(at);
    out_.nodes.back().literal_size = static_cast<int>(out_.literals.size() - at);
  }
  constexpr void group(int count, int depth) {
    const int open = static_cast<int>(out_.nodes.size());
    if (depth == 1) out_.revert_at = open;
    push(FieldList::Kind::Open, count);
    items(depth + 1);
    expect(')');
    push(FieldList::Kind::Close);
    out_.nodes.back().jump = open;
    out_.nodes[static_cast<size_t>(open)].jump = static_cast<int>(out_.nodes.size()) - 1;
  }
  constexpr void descriptor(char letter, int count) {
    FieldList::Node n;
    switch (letter) {
      case 'I':
        n.kind = FieldList::Kind::Integer;
        break;
      case 'F':
        n.kind = FieldList::Kind::Fixed;
        break;
      case 'E':
        n.kind = FieldList::Kind::Exponent;
        break;
      case 'A':
        n.kind = FieldList::Kind::Text;
        break;
      default:
        fail("unknown descriptor");
    }
    n.repeat = count;
    // An nX just before a data descriptor is taken with it: the walk then
    // steps once per field rather than twice (a Close's jump still lands
    // on the first item of its group, which is now the descriptor).
    if (!out_.nodes.empty() && out_.nodes.back().kind == FieldList::Kind::Skip) {
      n.lead = out_.nodes.back().w;
      out_.nodes.pop_back();
    }
    n.w = number();
    if (n.w < 1 || n.w > 100) fail("field width out of range");
    if (n.kind == FieldList::Kind::Fixed || n.kind == FieldList::Kind::Exponent) {
      expect('.');
      n.d = number();
      if (n.d > 50) fail("too many decimals");
    }
    out_.nodes.push_back(n);
  }

  constexpr void items(int depth) {
    if (depth > 8) fail("groups nested too deep");
    for (;;) {
      char c = peek();
      if (c == ')') return;
      if (c == '\0') fail("no final parenthesis");
      if (c == ',') {
        ++p_;
        continue;
      }
      if (c == '/') {
        ++p_;
        push(FieldList::Kind::Slash);
        continue;
      }
      if (c == '\'') {
        ++p_;
        literal();
        continue;
      }
      int count = 1;
      if (is_digit(c)) {
        count = number();
        if (count < 1) fail("zero repeat count");
      }
      c = peek();
      ++p_;
      if (c == '(') {
        group(count, depth);
        continue;
      }
      const char letter = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      if (letter == 'X')
        push(FieldList::Kind::Skip, count);
      else
        descriptor(letter, count);
    }
  }

  std::string_view s_;
  size_t p_ = 0;
  Parsed& out_;
};

// What the walk does to one listing line, recorded instead of written. A
// slash, or a literal past the end of a line, ends what a layout can hold.
struct LineRecorder {
  int pos = 0;
  int end = 0;
  int extent = 0;  // the longest the line has been
  bool stopped = false;
  char text[kLineColumns] = {};
  constexpr LineRecorder() {
    for (char& c : text) c = ' ';
  }
  constexpr void skip(int n) { pos += n; }
  constexpr void literal(std::string_view s) {
    const int n = static_cast<int>(s.size());
    if (stopped || pos + n > kLineColumns) {
      stopped = true;
      return;
    }
    for (char c : s) text[pos++] = c;
    end = pos;
  }
  constexpr void slash() { stopped = true; }
};

// The first line's layout of the list parsed into p.
constexpr void lay_out(Parsed& p) {
  const Parsed& items = p;
  const FieldList list = items.view("");
  Cursor c(list);
  LineRecorder r;
  std::vector<FieldList::Layout::Slot> slots;
  int previous_end = -1;  // the length with the values so far, -1 where a slash ends the line
  for (;;) {
    const FieldList::Node* x = c.advance(r);
    const int end = r.stopped ? -1 : r.end;
    (slots.empty() ? previous_end : slots.back().end) = end;
    if (end > r.extent) r.extent = end;
    if (r.stopped || x == nullptr || static_cast<int>(slots.size()) == FieldList::Layout::kSlots ||
        r.pos + x->w > kLineColumns)
      break;
    slots.push_back({x->kind, x->w, x->d, r.pos, -1});
    r.pos += x->w;
    r.end = r.pos;
    if (r.end > r.extent) r.extent = r.end;
    c.consume();
  }
  p.end = previous_end;
  p.used = !slots.empty() || p.end >= 0;
  p.line.assign(r.text, r.text + r.extent);
  p.slots = std::move(slots);
}

// The whole list: its items and its first line's layout. A malformed text
// throws std::logic_error (at run time; in the compiler, the build stops).
constexpr Parsed parse(std::string_view text) {
  Parsed p;
  Parser(text, p).parse();
  for (size_t i = static_cast<size_t>(p.revert_at); i < p.nodes.size(); ++i)
    if (p.nodes[i].kind < FieldList::Kind::Skip) p.data_after_revert = true;
  lay_out(p);
  return p;
}

// A list's text as a template argument.
template <size_t N>
struct Text {
  char chars[N] = {};
  consteval Text(const char (&s)[N]) {  // NOLINT: implicit, so that field_list<"(I3)"> reads as the notation
    for (size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
  constexpr std::string_view view() const { return {chars, N - 1}; }
};

// How much of each part a list has.
struct Sizes {
  size_t nodes, literals, slots, line;
};

// Arrays of at least one element, so that every list's parts have an address.
template <typename T, size_t N>
struct Array {
  T at[N == 0 ? 1 : N] = {};
};

// One list parsed by the compiler: its parts in constant arrays of the exact
// sizes and the view of them that the statements take.
template <Text S>
struct Compiled {
  static constexpr Sizes sizes = [] {
    const Parsed p = parse(S.view());
    return Sizes{p.nodes.size(), p.literals.size(), p.slots.size(), p.line.size()};
  }();
  struct Storage {
    Array<FieldList::Node, sizes.nodes> nodes;
    Array<char, sizes.literals> literals;
    Array<FieldList::Layout::Slot, sizes.slots> slots;
    Array<char, sizes.line> line;
    int revert_at = 0;
    bool data_after_revert = false;
    int end = -1;
    bool used = false;
  };
  static constexpr Storage storage = [] {
    const Parsed p = parse(S.view());
    Storage s;
    for (size_t i = 0; i < sizes.nodes; ++i) s.nodes.at[i] = p.nodes[i];
    for (size_t i = 0; i < sizes.literals; ++i) s.literals.at[i] = p.literals[i];
    for (size_t i = 0; i < sizes.slots; ++i) s.slots.at[i] = p.slots[i];
    for (size_t i = 0; i < sizes.line; ++i) s.line.at[i] = p.line[i];
    s.revert_at = p.revert_at;
    s.data_after_revert = p.data_after_revert;
    s.end = p.end;
    s.used = p.used;
    return s;
  }();
  static constexpr FieldList list =
      Access::view(Access::Parts{S.chars,
                                 storage.nodes.at,
                                 static_cast<int>(sizes.nodes),
                                 storage.literals.at,
                                 storage.revert_at,
                                 storage.data_after_revert,
                                 {storage.slots.at, static_cast<int>(sizes.slots), storage.end, storage.line.at,
                                  static_cast<int>(sizes.line), storage.used}});
};

}  // namespace notation

// The program's own lists: constexpr const FieldList& kRow = field_list<"(I3,1X,9E13.5)">;
template <notation::Text S>
inline constexpr const FieldList& field_list = notation::Compiled<S>::list;

namespace notation {
// What a RuntimeFieldList holds; a base of it, so that it is there before
// the view of it is made.
struct Owned {
  std::string own_text;
  Parsed own_parsed;
};
}  // namespace notation

// A list known only at run time, parsed when it is made: a malformed text
// throws std::logic_error.
class RuntimeFieldList : private notation::Owned, public FieldList {
 public:
  explicit RuntimeFieldList(std::string_view text)
      : Owned{std::string(text), notation::parse(text)}, FieldList(own_parsed.view(own_text.c_str())) {}
  // The view is of the parts held here.
  RuntimeFieldList(const RuntimeFieldList&) = delete;
  RuntimeFieldList& operator=(const RuntimeFieldList&) = delete;
};

}  // namespace estmod
