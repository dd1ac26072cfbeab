// Whole statements against gfortran: the program's own field lists writing
// lines from zero values to several lines' worth (groups, reversion, slashes,
// trailing blank columns), and card lists reading cards with short cards,
// commas, blank and bad fields and too few cards.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "estmod/cards/fieldlist.h"
#include "estmod/model/program.h"
#include "tests/gfortran/peer.h"
#include "tests/support/deck_fixture.h"

namespace estmod {
namespace {

// A value or destination of a statement: I, R or A, starting out as the
// peer's own marks for "nothing stored".
struct Item {
  char type;
  int32_t i = -999;
  float r = -99.0f;
  Word a;
};

Item item(char type) {
  Item x;
  x.type = type;
  x.a.c = {'?', '?', '?', '?'};
  return x;
}

std::string request_head(char op, const std::string& pattern, int count) {
  char s[32];
  std::snprintf(s, sizeof s, "%c %-4s %3d ", op, pattern.c_str(), count);
  return s;
}

// The item types of a statement with n items in the peer's order for the pattern.
std::string types_of(const std::string& pattern, int n) {
  if (pattern == "ROW") return n == 0 ? "" : "I" + std::string(static_cast<size_t>(n - 1), 'R');
  if (pattern == "SYS") return std::string(10, 'A') + "IIIRRRR";
  std::string t;
  while (static_cast<int>(t.size()) < n) t += pattern;
  return t.substr(0, static_cast<size_t>(n));
}

struct Statement {
  const char* list;
  const char* pattern;
  std::vector<int> counts;  // numbers of values to write
};

// Write statements of the listing blocks and a few shapes beyond them.
const Statement kWrites[] = {
    {"(I3,1X,9E13.5/(4X,9E13.5))", "ROW", {1, 2, 9, 10, 11, 19, 20, 28}},
    {"('1SEGMENT',5X,'CL  BOUNDARY CONDITION(MG/L) '/(I4,19X,F10.2))", "IR", {0, 2, 4, 10}},
    {"(/4X,9I13/)", "I", {0, 1, 8, 9, 10, 18, 19}},
    {"(6(I4,' -',I4,2X,F7.0,2X))", "IIR", {0, 3, 6, 18, 21, 36}},
    {"(6(I3,'-',I3,F6.0,F6.3,2X))", "IIRR", {4, 24, 28}},
    {"(3X,6(3X,I4,'-',I3,F9.3))", "IIR", {3, 18, 21}},
    {"(2X,I5,F12.3,7X,F12.3,5X,F12.3)", "IRRR", {0, 4, 8}},
    {"(3X,I4,3X,F14.3)", "IR", {0, 2, 6}},
    {"(10X,I3,5(4X,F9.2))", "ROW", {1, 6}},
    {"(2X,I6,5X,F6.3,7X,F6.3,6X,F12.3,3X,F12.3,2X,F9.3,3X,F9.3)", "ROW", {7}},
    {"(' BOD LOAD =',F10.0,' POUNDS/DAY FOR SECTION ',I3)", "RI", {2}},
    {"('1 SECTION   CHLORIDE BOUNDARY LOAD (MGD*MG/L)'///)", "I", {0}},
    {"('1',40X,'REVISED PARAMETER LIST'//)", "I", {0}},
    {"(///50X,'INVERTED BOD MATRIX')", "I", {0}},
    {"(1X)", "I", {0}},
    {"(I2,2(I3,2(I4,1X)),I5,3X)", "I", {1, 6, 7, 12}},
    {"('A',I3,2('B',I2,2X))", "I", {0, 1, 3, 4, 9}},
    {"(2X,2(I3,'/',I3)/)", "I", {2, 4, 5}},
};

std::vector<Item> values_for(const std::string& types, std::mt19937& rng) {
  std::uniform_int_distribution<int32_t> small(-999, 9999);
  std::uniform_real_distribution<float> real(-2000.0f, 90000.0f);
  std::vector<Item> v;
  for (char t : types) {
    Item x = item(t);
    if (t == 'I') x.i = small(rng);
    if (t == 'R') x.r = real(rng) / static_cast<float>(1 << std::uniform_int_distribution<int>(0, 12)(rng));
    v.push_back(x);
  }
  return v;
}

TEST(GfortranStatements, ListingLinesAgree) {
  std::mt19937 rng(5);
  std::string requests;
  struct Case {
    std::string what;
    std::vector<std::string> lines;
  };
  std::vector<Case> cases;
  for (const Statement& s : kWrites) {
    const std::string pattern = s.pattern;
    for (int n : s.counts) {
      const std::vector<Item> values = values_for(types_of(pattern, n), rng);
      requests += request_head('L', pattern, n) + s.list + "\n";
      for (const Item& x : values)
        requests += x.type == 'I' ? "I " + std::to_string(x.i) + "\n" : "R " + peer::hex(x.r) + "\n";
      const RuntimeFieldList list(s.list);
      const auto out = testing::call_with_deck("", [&](Program& p) {
        Out o(p.listing(), list);
        for (const Item& x : values) x.type == 'I' ? o << x.i : o << x.r;
        o.done();
      });
      cases.push_back({std::string(s.list) + " with " + std::to_string(n) + " values", testing::lines_of(out.listing)});
    }
  }
  const auto answers = peer::ask(peer::plain(), requests);
  size_t at = 0;
  for (const Case& c : cases) {
    ASSERT_LT(at, answers.size());
    const size_t n = std::stoul(answers[at++]);
    std::vector<std::string> theirs;
    for (size_t k = 0; k < n; ++k, ++at) theirs.push_back(answers[at].substr(1, answers[at].size() - 2));
    EXPECT_EQ(c.lines, theirs) << c.what;
  }
  EXPECT_EQ(at, answers.size());
}

struct CardList {
  const char* list;
  const char* pattern;
  int count;                // destinations of the statement
  std::vector<int> widths;  // fields of a card in order: width, -width of a text field, 0 for 3X
};

const CardList kReads[] = {
    {"(8F10.0)", "R", 10, {10, 10, 10, 10, 10, 10, 10, 10}},
    {"(8F10.0)", "R", 5, {10, 10, 10, 10, 10, 10, 10, 10}},
    {"(3(3F6.0,I3))", "RRRI", 24, {6, 6, 6, 3, 6, 6, 6, 3, 6, 6, 6, 3}},
    {"(6(I3,F10.0))", "IR", 12, {3, 10, 3, 10, 3, 10, 3, 10, 3, 10, 3, 10}},
    {"(6(F8.0,I4))", "RI", 12, {8, 4, 8, 4, 8, 4, 8, 4, 8, 4, 8, 4}},
    {"(F10.0,I3)", "RI", 2, {10, 3}},
    {"(16F5.0)", "R", 16, std::vector<int>(16, 5)},
    {"(12F5.0)", "R", 14, std::vector<int>(12, 5)},
    {"(I2)", "I", 1, {2}},
    {"(3I2)", "I", 2, {2, 2, 2}},
    {"(2I3)", "I", 4, {3, 3}},
    {"(A4,F5.0)", "AR", 2, {-4, 5}},
    {"(10A4,3I3,3X,4F7.0)", "SYS", 17, {-4, -4, -4, -4, -4, -4, -4, -4, -4, -4, 3, 3, 3, 0, 7, 7, 7, 7}},
};

// One card built field by field: each field a number placed anywhere in it,
// blank, cut short by a comma, or holding a character that is no number.
std::string make_card(const std::vector<int>& widths, std::mt19937& rng) {
  auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  std::string card;
  std::vector<size_t> ends;  // where each field ends
  const size_t bad = pick(3) == 0 ? static_cast<size_t>(pick(static_cast<int>(widths.size()))) : widths.size();
  for (size_t f = 0; f < widths.size(); ++f) {
    const int w = widths[f];
    const bool is_bad = f == bad;  // one field in every third card or so
    if (f > 0) ends.push_back(card.size());
    if (w == 0) {  // the 3X of the system card: skipped whatever it holds
      card += std::string(3, "x ,"[pick(3)]);
      continue;
    }
    if (w < 0) {  // a text field: any characters, commas included
      for (int k = 0; k < -w; ++k) card += "AB ,.-1x"[pick(8)];
      continue;
    }
    char s[32];
    switch (pick(5)) {
      case 0:
        s[0] = '\0';
        break;
      case 1:
        std::snprintf(s, sizeof s, "%d", pick(2000) - 500);
        break;
      case 2:
        std::snprintf(s, sizeof s, "%.*f", pick(4), (pick(20000) - 3000) / 7.0);
        break;
      case 3:
        std::snprintf(s, sizeof s, "%.1E", (pick(2000) - 1000) * 3.1);
        break;
      default:
        std::snprintf(s, sizeof s, "%d", pick(10));
        break;
    }
    std::string t = s;
    if (static_cast<int>(t.size()) > w) t = std::to_string(pick(9));
    if (is_bad) t = w > 2 && pick(2) ? "1\t2" : t.substr(0, t.size() / 2) + "O";
    if (!is_bad && pick(10) == 0 && static_cast<int>(t.size()) < w) {
      card += t + ",";  // the field ends at the comma
      continue;
    }
    const size_t left = static_cast<size_t>(pick(w - static_cast<int>(t.size()) + 1));
    std::string field = std::string(left, ' ') + t;
    field.resize(static_cast<size_t>(w), ' ');
    card += field;
  }
  // Short cards: trailing blanks left off, or the card cut after a field.
  const int cut = pick(3);
  if (cut == 0) card.erase(card.find_last_not_of(' ') + 1);
  if (cut == 1 && !ends.empty()) card.resize(ends[static_cast<size_t>(pick(static_cast<int>(ends.size())))]);
  return card;
}

TEST(GfortranStatements, CardsReadAlike) {
  std::mt19937 rng(1931);
  std::string requests;
  struct Case {
    std::string what;
    std::vector<Item> mine;
    std::string status;  // OK n (cards taken), ERR or EOF
  };
  std::vector<Case> cases;
  for (const CardList& r : kReads) {
    const std::string types = types_of(r.pattern, r.count);
    for (int k = 0; k < 120; ++k) {
      const int ncards = 1 + k % 3;
      std::vector<std::string> deck;
      for (int c = 0; c < ncards; ++c) deck.push_back(make_card(r.widths, rng));
      char head[16];
      std::snprintf(head, sizeof head, "%2d ", ncards);
      requests += request_head('C', r.pattern, r.count) + head + r.list + "\n";
      const std::string text = testing::cards(deck);
      requests += text;

      std::vector<Item> items;
      for (char t : types) items.push_back(item(t));
      const RuntimeFieldList list(r.list);
      const auto got = testing::call_with_deck(text, [&](Program& p) {
        static constexpr Field kItem = Field::H;  // any field: the items are numbered by position
        In in(p.source(), list, {"the statement's cards"});
        int n = 0;
        for (Item& x : items) {
          ++n;
          x.type == 'I'   ? in >> into(x.i, kItem, n)
          : x.type == 'R' ? in >> into(x.r, kItem, n)
                          : in >> into(x.a, kItem, n);
        }
        in.done();
      });
      std::string status = "OK " + std::to_string(got.cards_read);
      if (got.stop) status = got.stop->status == 24 ? "EOF" : got.stop->status == 64 ? "ERR" : "?";
      cases.push_back({std::string(r.list) + " on cards [" + text + "]", items, status});
    }
  }
  const auto answers = peer::ask(peer::plain(), requests);
  size_t at = 0;
  int differ = 0;
  for (const Case& c : cases) {
    ASSERT_LT(at + c.mine.size(), answers.size());
    std::string theirs_status = answers[at++];
    std::string mine, theirs;
    for (const Item& x : c.mine) {
      mine += x.type == 'I'   ? std::to_string(x.i)
              : x.type == 'R' ? peer::hex(x.r)
                              : "[" + std::string(x.a.c.data(), 4) + "]";
      mine += ' ';
      theirs += answers[at++] + ' ';
    }
    if ((c.status != theirs_status || mine != theirs) && ++differ <= 20)
      ADD_FAILURE() << c.what << "\nours     " << c.status << ": " << mine << "\ngfortran " << theirs_status << ": "
                    << theirs;
  }
  EXPECT_EQ(at, answers.size());
  EXPECT_EQ(differ, 0);
  int stops[2] = {0, 0};
  for (const Case& c : cases) stops[0] += c.status == "ERR", stops[1] += c.status == "EOF";
  std::printf("%zu card reads compared: %d conversion stops, %d end-of-deck stops\n", cases.size(), stops[0], stops[1]);
}

}  // namespace
}  // namespace estmod
