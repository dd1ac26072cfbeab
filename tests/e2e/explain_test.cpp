// The deck map (--explain) on every acceptance deck, regression deck, fault
// deck and example, read back as a user would: every card of the deck appears
// once and in order, the columns of its fields tile the card as its field list
// lays them out, each field's text is the deck's own columns, the listing and
// the status are those of a run without the option, and a deck that stops
// ends its map at the failing field or the missing card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <sstream>
#include <string_view>

#include "tests/support/corpus.h"
#include "tests/support/deck_fixture.h"
#include "tests/variants/outcome.h"

namespace estmod::testing {
namespace {

// ---- Reading a map back -------------------------------------------------------

struct MapField {
  int first = 0, last = 0;
  int comma = 0;  // column of the comma that ended it, 0 for none
  bool failed = false;
  std::string line;
};

struct MapCard {
  int number = 0;
  bool missing = false;
  bool unread = false;
  std::string purpose;  // the line under "card N"
  std::string list;     // the field list it was read with
  std::vector<MapField> fields;
};

struct Map {
  std::string heading;
  std::vector<MapCard> cards;
  std::vector<std::string> end;  // the lines of the end paragraph
  std::string count;             // "N cards read, M never read"
};

int number_at(const std::string& s, size_t& p) {
  int n = 0;
  while (p < s.size() && std::isdigit(static_cast<unsigned char>(s[p]))) n = n * 10 + (s[p++] - '0');
  return n;
}

Map parse_map(const std::string& text) {
  Map m;
  std::istringstream in(text);
  std::string line;
  std::getline(in, m.heading);
  bool in_end = false;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line.rfind("card ", 0) == 0 || line.rfind("cards ", 0) == 0) {
      in_end = false;
      MapCard c;
      size_t p = line.find(' ') + 1;
      c.number = number_at(line, p);
      c.missing = line.find("(missing)") != std::string::npos;
      m.cards.push_back(c);
      continue;
    }
    if (line == "end") {
      in_end = true;
      continue;
    }
    if (line.find(" cards read, ") != std::string::npos && line[0] != ' ') {
      m.count = line;
      continue;
    }
    if (in_end) {
      m.end.push_back(line);
      continue;
    }
    if (m.cards.empty()) continue;  // the heading paragraph
    MapCard& c = m.cards.back();
    if (line.rfind("  never read", 0) == 0) {
      c.unread = true;
    } else if (line.rfind("    columns ", 0) == 0 || line.rfind(">>> columns ", 0) == 0 ||
               line.rfind("    column  ", 0) == 0 || line.rfind(">>> column  ", 0) == 0) {
      if (line.find("'  not read") != std::string::npos) continue;  // text after the last field read
      MapField f;
      f.failed = line[0] == '>';
      size_t p = 12;
      f.first = number_at(line, p);
      // A field that takes no column (a comma in its first) is shown at that column alone.
      if (line[p] == '-') {
        ++p;
        f.last = number_at(line, p);
      } else {
        f.last = f.first - 1;
      }
      const size_t comma = line.find("ended by the comma in column ");
      if (comma != std::string::npos) {
        size_t q = comma + 29;
        f.comma = number_at(line, q);
      }
      f.line = line;
      c.fields.push_back(f);
    } else if (c.purpose.empty() && line.rfind("  ", 0) == 0 && line.rfind("  text", 0) != 0) {
      c.purpose = line.substr(2);
      const size_t with = line.rfind(" with ");
      if (with != std::string::npos) c.list = line.substr(with + 6);
    }
  }
  return m;
}

// ---- The layout a field list gives one card ---------------------------------------

struct Item {
  bool skip = false;
  int w = 0;
};

// The items of an input field list, groups and repeat counts spelt out. Every
// input list of the program lays out each of its cards from column 1 alike
// (it reverts to a group that spans it, or to its start).
void expand(const std::string& s, size_t& p, std::vector<Item>& out) {
  while (p < s.size() && s[p] != ')') {
    if (s[p] == ',' || s[p] == ' ') {
      ++p;
      continue;
    }
    int count = 1;
    if (std::isdigit(static_cast<unsigned char>(s[p]))) count = number_at(s, p);
    if (s[p] == '(') {
      ++p;
      std::vector<Item> group;
      expand(s, p, group);
      ++p;  // ')'
      for (int i = 0; i < count; ++i) out.insert(out.end(), group.begin(), group.end());
      continue;
    }
    const char letter = s[p++];
    if (letter == 'X') {
      out.push_back({true, count});
      continue;
    }
    const int w = number_at(s, p);
    if (p < s.size() && s[p] == '.') {
      ++p;
      number_at(s, p);
    }
    for (int i = 0; i < count; ++i) out.push_back({false, w});
  }
}

std::vector<Item> layout(const std::string& list) {
  std::vector<Item> items;
  size_t p = 1;
  expand(list, p, items);
  return items;
}

// ---- The deck as the map should show it --------------------------------------------

// The cards as the deck unit splits them (a byte-order mark no part of card 1).
std::vector<std::string> cards_of(const std::string& deck) {
  std::vector<std::string> cards;
  for (std::string_view c : Deck::split_cards(deck)) cards.emplace_back(c);
  return cards;
}

// A card's text as the map quotes it: control bytes, bytes outside ASCII and
// the backslash as \xNN, a tab as \t.
std::string quoted(const std::string& text) {
  std::string s;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\t') {
      s += "\\t";
    } else if (u < 32 || u >= 127 || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      s += hex;
    } else {
      s += c;
    }
  }
  return "'" + s + "'";
}

// Checks the map of a deck against the deck; m is the map as parsed.
void check_map(const std::string& deck_text, const std::string& map_text, int status, Map& m) {
  const std::vector<std::string> cards = cards_of(deck_text);
  m = parse_map(map_text);
  EXPECT_EQ(m.heading.rfind("ESTMOD deck map of ", 0), 0u) << m.heading;
  int read = 0, missing = 0;
  int expected_number = 1;
  for (const MapCard& c : m.cards) {
    if (c.number != expected_number) {
      // Cards beyond the listed limit are counted in one entry.
      EXPECT_TRUE(c.unread) << "card " << c.number << " after " << expected_number - 1;
      break;
    }
    ++expected_number;
    if (c.unread) continue;
    if (c.missing) {
      ++missing;
      EXPECT_EQ(c.number, static_cast<int>(cards.size()) + 1);
      continue;
    }
    ++read;
    SCOPED_TRACE("card " + std::to_string(c.number) + ": " + c.purpose);
    ASSERT_LE(c.number, static_cast<int>(cards.size()));
    ASSERT_FALSE(c.list.empty());
    const std::string& card = cards[static_cast<size_t>(c.number - 1)];
    const std::vector<Item> items = layout(c.list);
    int pos = 0;  // columns used so far
    size_t item = 0;
    for (const MapField& f : c.fields) {
      while (item < items.size() && items[item].skip) pos += items[item++].w;
      ASSERT_LT(item, items.size()) << "more fields than the field list lays out: " << f.line;
      const int w = items[item++].w;
      EXPECT_EQ(f.first, pos + 1) << f.line;
      if (f.comma != 0) {
        EXPECT_EQ(f.comma, f.last + 1) << f.line;
        EXPECT_LE(f.last, pos + w) << f.line;
        EXPECT_EQ(card[static_cast<size_t>(f.comma - 1)], ',') << f.line;
        pos = f.comma;
      } else {
        EXPECT_EQ(f.last, pos + w) << f.line;
        pos += w;
      }
      // The field's text is the deck's columns, cut where the card ends.
      const std::string text =
          f.first - 1 < static_cast<int>(card.size())
              ? card.substr(static_cast<size_t>(f.first - 1), static_cast<size_t>(f.last - f.first + 1))
              : "";
      const size_t at = f.line.find('\'');
      ASSERT_NE(at, std::string::npos) << f.line;
      EXPECT_EQ(f.line.substr(at, quoted(text).size()), quoted(text)) << f.line;
    }
  }
  EXPECT_FALSE(m.count.empty());
  int counted_read = -1, counted_unread = -1;
  std::sscanf(m.count.c_str(), "%d cards read, %d never read", &counted_read, &counted_unread);
  EXPECT_EQ(counted_read, read);
  EXPECT_EQ(counted_read + counted_unread, static_cast<int>(cards.size())) << m.count;
  // The end paragraph says how it ended; a deck that stops on a field or a
  // missing card has the failing one as the last entry read, marked.
  EXPECT_FALSE(m.end.empty());
  if (!m.end.empty()) {
    if (status == 0 && m.end[0].find("ended normally") != std::string::npos) {
      EXPECT_EQ(missing, 0);
    } else {
      EXPECT_NE(m.end[0].find("the program stopped after card " + std::to_string(read) + " (exit status " +
                              std::to_string(status == 152 ? 408 : status) + ")"),
                std::string::npos)
          << m.end[0];
    }
  }
  const MapCard* last = nullptr;
  for (const MapCard& c : m.cards)
    if (!c.unread) last = &c;
  if (status == 24) {
    EXPECT_TRUE(last != nullptr && last->missing);
    EXPECT_EQ(counted_unread, 0);
  }
  if (status == 64) {
    EXPECT_TRUE(last != nullptr && !last->fields.empty() && last->fields.back().failed);
    for (const MapCard& c : m.cards)
      for (const MapField& f : c.fields)
        if (f.failed) {
          EXPECT_EQ(&f, &last->fields.back()) << f.line;
        }
  }
}

struct Explained {
  ProcessResult plain, explained;
  std::string plain_listing, listing, map;
};

Explained explain(const std::string& deck) {
  const std::string dir = temp_dir();
  Explained e;
  e.plain = run_binary({deck, dir + "/plain.lst"});
  e.explained = run_binary({"--explain", dir + "/deck.map", deck, dir + "/explained.lst"});
  e.plain_listing = read_file(dir + "/plain.lst");
  e.listing = read_file(dir + "/explained.lst");
  e.map = read_file(dir + "/deck.map");
  return e;
}

std::vector<std::string> decks_in(const std::string& dir) {
  std::vector<std::string> decks;
  for (const auto& f : std::filesystem::directory_iterator(dir))
    if (f.path().extension() == ".dat") decks.push_back(f.path().string());
  std::sort(decks.begin(), decks.end());
  return decks;
}

std::vector<std::string> every_deck() {
  std::vector<std::string> all;
  for (const std::string& d : corpus_decks()) all.push_back(d);
  for (const std::string& d : decks_in(ESTMOD_TESTDATA "/findings")) all.push_back(d);
  return all;
}

class MapOfDeck : public ::testing::TestWithParam<std::string> {};

TEST_P(MapOfDeck, ShowsEveryCardAsReadAndChangesNothingElse) {
  const Explained e = explain(GetParam());
  EXPECT_EQ(e.explained.status, e.plain.status);
  EXPECT_EQ(e.explained.err, e.plain.err);
  EXPECT_EQ(e.explained.out, "");
  EXPECT_TRUE(e.listing == e.plain_listing) << "the listing differs with --explain";
  Map m;
  check_map(read_file(GetParam()), e.map, e.plain.status, m);
}

std::string deck_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string n = std::filesystem::path(info.param).parent_path().filename().string() + "_" +
                  std::filesystem::path(info.param).stem().string();
  for (char& c : n)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return n;
}

INSTANTIATE_TEST_SUITE_P(Decks, MapOfDeck, ::testing::ValuesIn(every_deck()), deck_name);

// Every example cut short after each of its cards ends with the missing card
// marked; a field made unreadable ends with that field marked.
// A comma in the first column of a field ends it before it takes a column:
// the map shows it at the comma's column, never as a range that ends before
// it starts, and the fields after it start after the comma.
TEST(MapOfCommas, AFieldEndedInItsFirstColumnIsShownAtTheComma) {
  const std::vector<std::string> cards = cards_of(read_file(ESTMOD_SOURCE_DIR "/examples/tidal.dat"));
  const std::string dir = temp_dir();
  for (const int column : {1, 22}) {
    SCOPED_TRACE("comma in column " + std::to_string(column) + " of card 2");
    std::string deck;
    for (size_t i = 0; i < cards.size(); ++i) {
      std::string c = cards[i];
      if (i == 1) c[static_cast<size_t>(column - 1)] = ',';
      deck += c + "\n";
    }
    write_file(dir + "/comma.dat", deck);
    const Explained e = explain(dir + "/comma.dat");
    Map m;
    check_map(deck, e.map, e.explained.status, m);
    ASSERT_GE(m.cards.size(), 2u);
    const MapField* empty = nullptr;
    for (const MapField& f : m.cards[1].fields)
      if (f.comma == column) empty = &f;
    ASSERT_TRUE(empty != nullptr) << e.map;
    EXPECT_EQ(empty->first, column);
    EXPECT_EQ(empty->line.rfind("    column  " + std::to_string(column) + " ", 0), 0u) << empty->line;
    EXPECT_EQ(e.map.find(std::to_string(column) + "-" + std::to_string(column - 1) + " "), std::string::npos);
  }
}

TEST(MapOfStoppedDeck, EndsAtTheMissingCardOrTheFailingField) {
  const std::string deck = read_file(ESTMOD_SOURCE_DIR "/examples/tidal.dat");
  const std::vector<std::string> cards = cards_of(deck);
  const std::string dir = temp_dir();
  for (size_t keep = 0; keep + 1 < cards.size(); keep += 5) {
    SCOPED_TRACE("cut after card " + std::to_string(keep));
    const std::string cut = testing::cards(std::span(cards).first(keep));
    write_file(dir + "/cut.dat", cut);
    const Explained e = explain(dir + "/cut.dat");
    EXPECT_EQ(e.explained.status, 24);
    Map m;
    check_map(cut, e.map, 24, m);
    ASSERT_FALSE(m.cards.empty());
    EXPECT_EQ(m.cards.back().number, static_cast<int>(keep) + 1);
    EXPECT_TRUE(m.cards.back().missing);
  }
  // A letter O for the one of the depth of section 2 (card 20, columns 11-20).
  std::string bad;
  for (size_t i = 0; i < cards.size(); ++i) {
    std::string c = cards[i];
    if (i == 19) c.replace(c.find("1"), 1, "O");
    bad += c + "\n";
  }
  write_file(dir + "/bad.dat", bad);
  const Explained e = explain(dir + "/bad.dat");
  EXPECT_EQ(e.explained.status, 64);
  Map m;
  check_map(bad, e.map, 64, m);
  ASSERT_FALSE(m.cards.empty());
  const MapCard* last = nullptr;
  for (const MapCard& c : m.cards)
    if (!c.unread) last = &c;
  ASSERT_TRUE(last != nullptr);
  EXPECT_EQ(last->number, 20);
  ASSERT_FALSE(last->fields.empty());
  EXPECT_TRUE(last->fields.back().failed);
  EXPECT_NE(last->fields.back().line.find("H(2): depth of section 2, ft"), std::string::npos)
      << last->fields.back().line;
  EXPECT_NE(
      e.explained.err.find("card 20, columns 11-20 (depth of section 2): \"       O0.\" is not a number for F10.0"),
      std::string::npos)
      << e.explained.err;
  EXPECT_EQ(m.count, "20 cards read, " + std::to_string(cards.size() - 20) + " never read");
}

}  // namespace
}  // namespace estmod::testing
