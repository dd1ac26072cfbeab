// Labels turned into text: the catalogue entry's texts with the numbers of
// the read site put in place of {1}, {2} and {r}; the read context's names.
#include "estmod/cards/label.h"

namespace estmod {
namespace {

std::string range(int lo, int hi) {
  if (hi < lo) return "(none)";
  if (hi == lo) return std::to_string(lo);
  return std::to_string(lo) + "-" + std::to_string(hi);
}

// The items of a card's range: how many, for the words that name them.
enum class Items : uint8_t { Many, One };

// The text with its placeholders replaced: {1}, {2} by the numbers, {r} by
// the range of items, and the endings of the words that name the items,
// {s} and {ies}, by the plural's or the singular's ("section{s} {r}":
// "sections 1-8", "section 9").
std::string fill(const char* text, int a, int b, const std::string& r = "", Items items = Items::Many) {
  static constexpr const char* kTokens[] = {"{1}", "{2}", "{r}", "{s}", "{ies}"};
  std::string s;
  for (const char* p = text; *p != '\0';) {
    int found = -1;
    size_t n = 0;
    for (int k = 0; *p == '{' && found < 0 && k < 5; ++k) {
      n = 0;
      while (kTokens[k][n] != '\0' && p[n] == kTokens[k][n]) ++n;
      if (kTokens[k][n] == '\0') found = k;
    }
    if (found < 0) {
      s += *p++;
      continue;
    }
    p += n;
    const bool one = items == Items::One;
    switch (found) {
      case 0:
        s += std::to_string(a);
        break;
      case 1:
        s += std::to_string(b);
        break;
      case 2:
        s += r;
        break;
      case 3:
        s += one ? "" : "s";
        break;
      default:
        s += one ? "y" : "ies";
        break;
    }
  }
  return s;
}

}  // namespace

namespace {

// The texts of a field as the read site uses it.
struct Texts {
  const char* name;
  const char* what;
  const char* unit;
  const char* note;
};

Texts texts_of(const Label& l) {
  const FieldEntry& e = entry(l.field);
  if (l.use == Use::Uniform && e.uniform != nullptr) return {e.name, e.uniform, "", ""};
  if (l.use == Use::Beyond && e.beyond != nullptr) return {e.name, e.beyond, "", ""};
  const char* what = e.run_meaning != nullptr ? e.run_meaning[static_cast<int>(l.constituent)] : e.meaning;
  const char* note = l.use == Use::Switch && e.switch_note != nullptr ? e.switch_note : e.note;
  return {e.name, what, e.unit, note};
}

}  // namespace

std::string describe(const Label& l) {
  const Texts t = texts_of(l);
  std::string s;
  if (*t.name != '\0') s = fill(t.name, l.a, l.b) + ": ";
  s += fill(t.what, l.a, l.b);
  if (*t.unit != '\0') s += ", " + std::string(t.unit);
  if (*t.note != '\0') s += ", " + fill(t.note, l.a, l.b);
  return s;
}

std::string name_of(const Label& l) { return fill(texts_of(l).name, l.a, l.b); }

std::string what_of(const Label& l) { return fill(texts_of(l).what, l.a, l.b); }

Quantity quantity_of(const Label& l) {
  if (l.use == Use::Uniform || l.use == Use::Beyond) return Quantity::None;
  return entry(l.field).quantity;
}

std::string describe(const Purpose& p, int index) {
  std::string r;
  Items items = Items::Many;
  if (p.per_card > 0) {
    const int lo = p.first + index * p.per_card;
    int hi = lo + p.per_card - 1;
    if (hi > p.last) hi = p.last;
    const int from = lo < 1 ? 1 : lo;
    r = range(from, hi);
    if (from == hi) items = Items::One;
  }
  return fill(p.text, p.a, p.b, r, items);
}

const char* routine_name(Routine r) {
  switch (r) {
    case Routine::Driver:
      return "the run driver";
    case Routine::DATA:
      return "DATA";
    case Routine::REVI:
      return "REVI";
    case Routine::FLOW:
      return "FLOW";
    case Routine::SETUP:
      return "SETUP";
    case Routine::BCC:
      return "BCC";
    case Routine::RATE:
      return "RATE";
    case Routine::WRITE:
      return "WRITE";
    case Routine::MATN:
      return "MATN";
    case Routine::STORE:
      return "STORE";
  }
  return "";
}

// A run of the nitrogenous pair goes by the outputs' name of it
// ("nitrogenous BOD"); every other run by its constituent's.
std::string describe(const ReadContext& c) {
  std::string s = routine_name(c.routine);
  if (c.routine == Routine::REVI) s += ", set " + std::to_string(c.number) + (c.flows ? " (flows)" : " (dispersions)");
  if (reads_a_run(c.routine))
    s += ", run " + std::to_string(c.number) + " (" +
         (c.nitrogenous ? results_name(c.constituent, true) : constituent_name(c.constituent)) + ")";
  return s;
}

}  // namespace estmod
