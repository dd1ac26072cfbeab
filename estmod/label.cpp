// Labels turned into text: the catalogue entry's texts with the numbers of
// the read site put in place of {1}, {2} and {r}; the read context's names.
#include "estmod/label.h"

namespace estmod {
namespace {

// Both ends are inclusive. fill() reads the form of this text: a leading parenthesis or a hyphen
// means it is not a single item, so changing either here changes its singular wording.
std::string range(int lo, int hi) {
  if (hi < lo) return "(none)";
  if (hi == lo) return std::to_string(lo);
  return std::to_string(lo) + "-" + std::to_string(hi);
}

// The text with {1}, {2} and {r} replaced.
std::string fill(const char* text, int a, int b, const std::string& r = "") {
  std::string s;
  for (const char* p = text; *p != '\0'; ++p) {
    // The test of p[1] keeps p[2] from reading past the terminator. Braces that match none of the
    // three marks are copied as they stand.
    if (p[0] == '{' && p[1] != '\0' && p[2] == '}') {
      if (p[1] == '1') {
        s += std::to_string(a);
        // Two steps here and the loop's own ++p pass the three characters of the mark.
        p += 2;
        continue;
      }
      if (p[1] == '2') {
        s += std::to_string(b);
        p += 2;
        continue;
      }
      if (p[1] == 'r') {
        // One item: "sections 16" reads "section 16".
        if (!r.empty() && r[0] != '(' && r.find('-') == std::string::npos) {
          for (const char* plural : {"sections ", "slots ", "entries "}) {
            const std::string word = plural;
            // The plural is looked for at the end of the text built so far, so only a word
            // directly before {r} is changed.
            if (s.size() >= word.size() && s.compare(s.size() - word.size(), word.size(), word) == 0) {
              s.resize(s.size() - word.size());
              // Dropping the last two characters takes off "s " and the blank is put back;
              // "entries " needs its own case because that cut would leave "entrie".
              s += word == "entries " ? "entry " : word.substr(0, word.size() - 2) + " ";
              break;
            }
          }
        }
        s += r;
        p += 2;
        continue;
      }
    }
    s += *p;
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

// A Uniform or Beyond use without a text of its own falls through to the ordinary meaning, and
// then keeps unit and note.
Texts texts_of(const Label& l) {
  const FieldEntry& e = entry(l.field);
  if (l.use == Use::Uniform && e.uniform != nullptr) return {e.name, e.uniform, "", ""};
  if (l.use == Use::Beyond && e.beyond != nullptr) return {e.name, e.beyond, "", ""};
  // Where the entry has texts by run, the constituent is the index into them, so their order must
  // follow the enumeration.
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
  // Holds even where texts_of() falls back to the ordinary meaning.
  if (l.use == Use::Uniform || l.use == Use::Beyond) return Quantity::None;
  return entry(l.field).quantity;
}

std::string describe(const Purpose& p, int index) {
  std::string r;
  if (p.per_card > 0) {
    // With first 1, last 16 and per_card 10, index 1 gives lo 11 and hi 20, cut to 16: "11-16". A
    // card wholly beyond last gives "(none)".
    const int lo = p.first + index * p.per_card;
    int hi = lo + p.per_card - 1;
    if (hi > p.last) hi = p.last;
    r = range(lo < 1 ? 1 : lo, hi);
  }
  // Without a per_card count r is empty, and {r} simply vanishes from the text.
  return fill(p.text, p.a, p.b, r);
}

const char* routine_name(Routine r) {
  switch (r) {
    case Routine::Driver: return "the run driver";
    case Routine::DATA: return "DATA";
    case Routine::REVI: return "REVI";
    case Routine::FLOW: return "FLOW";
    case Routine::SETUP: return "SETUP";
    case Routine::BCC: return "BCC";
    case Routine::RATE: return "RATE";
    case Routine::WRITE: return "WRITE";
    case Routine::MATN: return "MATN";
    case Routine::STORE: return "STORE";
  }
  // Reached only by a value that is none of the enumerators above.
  return "";
}

// A run of the nitrogenous pair goes by the outputs' name of it
// ("nitrogenous BOD"); every other run by its constituent's.
std::string describe(const ReadContext& c) {
  std::string s = routine_name(c.routine);
  if (c.routine == Routine::REVI)
    s += ", set " + std::to_string(c.number) + (c.flows ? " (flows)" : " (dispersions)");
  if (reads_a_run(c.routine))
    s += ", run " + std::to_string(c.number) + " (" +
         (c.nitrogenous ? results_name(c.constituent, true) : constituent_name(c.constituent)) + ")";
  return s;
}

}  // namespace estmod
