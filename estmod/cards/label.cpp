// Labels turned into text: the numbers put in place of {1}, {2} and {r}.
#include "estmod/cards/label.h"

namespace estmod {
namespace {

std::string range(int lo, int hi) {
  if (hi < lo) return "(none)";
  if (hi == lo) return std::to_string(lo);
  return std::to_string(lo) + "-" + std::to_string(hi);
}

// The text with {1}, {2} and {r} replaced.
std::string fill(const char* text, int a, int b, const std::string& r = "") {
  std::string s;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '{' && p[1] != '\0' && p[2] == '}') {
      if (p[1] == '1') {
        s += std::to_string(a);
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
            if (s.size() >= word.size() && s.compare(s.size() - word.size(), word.size(), word) == 0) {
              s.resize(s.size() - word.size());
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

std::string describe(const Meaning& m) {
  if (m.label == nullptr) return "";
  const Label& l = *m.label;
  std::string s;
  if (*l.name != '\0') s = fill(l.name, m.a, m.b) + ": ";
  s += fill(l.what, m.a, m.b);
  if (*l.unit != '\0') s += ", " + std::string(l.unit);
  if (*l.note != '\0') s += ", " + fill(l.note, m.a, m.b);
  return s;
}

std::string name_of(const Meaning& m) { return m.label == nullptr ? "" : fill(m.label->name, m.a, m.b); }

std::string what_of(const Meaning& m) { return m.label == nullptr ? "" : fill(m.label->what, m.a, m.b); }

std::string describe(const Purpose& p, int index) {
  std::string r;
  if (p.per_card > 0) {
    const int lo = p.first + index * p.per_card;
    int hi = lo + p.per_card - 1;
    if (hi > p.last) hi = p.last;
    r = range(lo < 1 ? 1 : lo, hi);
  }
  return fill(p.text, p.a, p.b, r);
}

std::string describe(const ReadContext& c) {
  std::string s = c.routine;
  if (c.counted != nullptr) s += ", " + std::string(c.counted) + " " + std::to_string(c.number);
  const char* kind = c.map_kind != nullptr ? c.map_kind : c.kind;
  if (kind != nullptr) s += " (" + std::string(kind) + ")";
  return s;
}

}  // namespace estmod
