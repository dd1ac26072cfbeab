// doc/deck.md, the card-by-card reference, kept true: every example card is
// read without a stop by the field list its block names, the whole example
// deck runs to its normal end, and each example card is read there by the
// routine its section names; the worked saturations are the program's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "estmod/cards/catalogue.h"
#include "estmod/cards/fieldlist.h"
#include "estmod/model/program.h"
#include "tests/support/deck_fixture.h"
// The worked saturations are read back from a results file.
#include "tests/support/csv_rows.h"

namespace estmod::testing {
namespace {

// Together the two constants make a ruler of 80 columns; the reference may print just the start of
// either line.
const std::string kRulerTens = "         1         2         3         4         5         6         7         8";
const std::string kRulerUnits = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

struct Block {
  std::string info;     // after the opening fence: "card (16F5.0)", "deck"
  std::string routine;  // the routine in the heading of its section: "DATA", "the run driver"
  std::vector<std::string> cards;
};

bool is_ruler(const std::string& line) {
  return !line.empty() && (kRulerTens.rfind(line, 0) == 0 || kRulerUnits.rfind(line, 0) == 0) && line.size() >= 10;
}

std::vector<Block> blocks_of_reference() {
  std::ifstream in(ESTMOD_SOURCE_DIR "/doc/deck.md");
  std::vector<Block> blocks;
  std::string line, routine;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside && line.rfind("## ", 0) == 0) {
      const size_t open = line.rfind('('), close = line.rfind(')');
      routine = open != std::string::npos && close > open ? line.substr(open + 1, close - open - 1) : "";
      routine = routine.substr(0, routine.find(','));
      continue;
    }
    if (line.rfind("```", 0) == 0) {
      if (inside) {
        inside = false;
        continue;
      }
      const std::string info = line.substr(3);
      inside = true;
      if (info.rfind("card ", 0) == 0 || info == "deck")
        blocks.push_back({info, routine, {}});
      else
        blocks.push_back({"", "", {}});
      continue;
    }
    if (inside && !blocks.empty() && !blocks.back().info.empty() && !is_ruler(line))
      blocks.back().cards.push_back(line);
  }
  return blocks;
}

constexpr Field kExample = Field::H;  // any field: the example's fields are numbered by position

// One row of the table of plausible ranges.
struct StatedRange {
  std::string unit;
  float low = 0.0f, high = 0.0f;
  bool zero_allowed = false;
};

// Strips blanks only. A string of nothing but blanks has no first non-blank and gives an empty
// string.
std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// The table under "## Plausible ranges": quantity, fields, unit, "LOW to HIGH", zero.
std::map<std::string, StatedRange> ranges_of_reference() {
  std::ifstream in(ESTMOD_SOURCE_DIR "/doc/deck.md");
  std::map<std::string, StatedRange> ranges;
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // Each second-level heading sets this anew, so the next section ends the table.
    if (line.rfind("## ", 0) == 0) inside = line == "## Plausible ranges";
    if (!inside || line.rfind("| ", 0) != 0 || line.rfind("| Quantity", 0) == 0) continue;
    std::vector<std::string> cells;
    // Dropping the leading bar makes cells[0] the quantity instead of an empty cell.
    std::istringstream row(line.substr(1));
    for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
    if (cells.size() < 5) continue;
    StatedRange r;
    r.unit = cells[2];
    const size_t to = cells[3].find(" to ");
    // Also passes over a separator row of dashes, which has no " to " in its fourth cell.
    if (to == std::string::npos) continue;
    r.low = std::stof(cells[3].substr(0, to));
    // Skips the four characters of " to ": in "1 to 50" it is found at 1, so the upper bound is
    // read from 5.
    r.high = std::stof(cells[3].substr(to + 4));
    r.zero_allowed = cells[4] == "allowed";
    ranges[cells[0]] = r;
  }
  return ranges;
}

// The cells of a table row, "| a | b |", trimmed; none for a line that is not one.
std::vector<std::string> cells_of(const std::string& line) {
  std::vector<std::string> cells;
  if (line.rfind("| ", 0) != 0) return cells;
  std::istringstream row(line.substr(1));
  for (std::string cell; std::getline(row, cell, '|');) cells.push_back(trimmed(cell));
  return cells;
}

// The names in backquotes in a cell, each up to its parenthesis: "`NLA(I,2)`,
// `LA(I,2)`" names NLA and LA.
std::set<std::string> names_in(const std::string& cell) {
  std::set<std::string> names;
  for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
    const size_t close = cell.find('`', open + 1);
    if (close == std::string::npos) break;
    const std::string name = cell.substr(open + 1, close - open - 1);
    names.insert(name.substr(0, name.find('(')));
    open = close;
  }
  return names;
}

// The catalogue's fields by their names up to the parenthesis ("SCALE" for
// the four scale factors); the fields the rules leave unnamed are not there.
std::map<std::string, std::vector<const FieldEntry*>> catalogue_by_name() {
  std::map<std::string, std::vector<const FieldEntry*>> by_name;
  for (const FieldEntry* e = fields_begin(); e != fields_end(); ++e) {
    const std::string name = e->name;
    if (!name.empty()) by_name[name.substr(0, name.find('('))].push_back(e);
  }
  return by_name;
}

// The types of one card's fields as the list lays them out: I, F or A.
std::string field_types(const std::string& list) {
  std::string types;
  // Starts after the outer parenthesis, which therefore has no entry in groups.
  // "(10X,I3,5(4X,F9.2))" gives "I", then one "F" repeated to five: "IFFFFF".
  size_t p = 1;
  std::vector<std::pair<size_t, int>> groups;  // start in types, count
  while (p < list.size()) {
    // A letter or group with no number before it counts once.
    int count = 1;
    if (std::isdigit(static_cast<unsigned char>(list[p]))) {
      count = 0;
      while (std::isdigit(static_cast<unsigned char>(list[p]))) count = count * 10 + (list[p++] - '0');
    }
    const char c = list[p++];
    if (c == '(') {
      groups.push_back({types.size(), count});
    } else if (c == ')') {
      // With no group open, this parenthesis closes the whole list.
      if (groups.empty()) break;
      const auto [start, n] = groups.back();
      groups.pop_back();
      // Copied before the loop, as types grows while the group is repeated. The group's fields are
      // there once already, so n - 1 copies are added.
      const std::string once = types.substr(start);
      for (int i = 1; i < n; ++i) types += once;
    } else if (c == 'I' || c == 'F' || c == 'A') {
      while (p < list.size() && (std::isdigit(static_cast<unsigned char>(list[p])) || list[p] == '.')) ++p;
      types += std::string(static_cast<size_t>(count), c);
    } else if (c == 'X') {
      // columns skipped: no field
    }
  }
  return types;
}

TEST(DeckReference, EveryExampleCardIsReadByItsFieldList) {
  int checked = 0;
  for (const Block& b : blocks_of_reference()) {
    if (b.info.rfind("card ", 0) != 0) continue;
    const std::string list = b.info.substr(5, b.info.rfind(')') - 4);
    const RuntimeFieldList f(list);
    const std::string types = field_types(list);
    ASSERT_FALSE(types.empty()) << list;
    ASSERT_FALSE(b.cards.empty()) << list;
    for (const std::string& card : b.cards) {
      SCOPED_TRACE(list + " [" + card + "]");
      int32_t i = 0;
      float r = 0.0f;
      Word a;
      const Capture c = call_with_deck(card + "\n", [&](Program& p) {
        In in(p.source(), f, {"an example card of the deck reference"});
        for (size_t k = 0; k < types.size(); ++k) {
          const int n = static_cast<int>(k) + 1;
          if (types[k] == 'I') in >> into(i, kExample, n);
          if (types[k] == 'F') in >> into(r, kExample, n);
          if (types[k] == 'A') in >> into(a, kExample, n);
        }
        in.done();
      });
      EXPECT_FALSE(c.stop) << (c.stop ? c.stop->detail : "");
      EXPECT_EQ(c.cards_read, 1);
      ++checked;
    }
  }
  EXPECT_GE(checked, 20);
}

TEST(DeckReference, TheRangesOfThePlausibilityWarningsAreTheOnesItStates) {
  const std::map<std::string, StatedRange> stated = ranges_of_reference();
  size_t used = 0;
  for (const RangeEntry* e = ranges_begin(); e != ranges_end(); ++e, ++used) {
    SCOPED_TRACE(e->range.quantity);
    const auto it = stated.find(e->range.quantity);
    ASSERT_TRUE(it != stated.end()) << "the reference states no range of " << e->range.quantity;
    EXPECT_EQ(it->second.unit, e->range.unit);
    EXPECT_EQ(it->second.low, e->range.low);
    EXPECT_EQ(it->second.high, e->range.high);
    EXPECT_EQ(it->second.zero_allowed, e->range.zero_allowed);
  }
  // The loop finds a row for each range in use; equal counts then rule out a row that no warning
  // uses.
  EXPECT_EQ(stated.size(), used) << "the reference states a range the warnings do not use";
}

// The error stream without the warning of a dissolved oxygen below zero: a
// load or a temperature at its bound may well leave the estuary anoxic.
std::string without_anoxia(const std::string& err) {
  std::string kept;
  std::istringstream lines(err);
  for (std::string line; std::getline(lines, line);)
    if (line.find(": the dissolved-oxygen table gives dissolved oxygen below zero in ") == std::string::npos)
      kept += line + "\n";
  return kept;
}

// The tables of each card name every field of the catalogue, each with its
// unit; the table of ranges names, for each quantity, the fields that hold it.
TEST(DeckReference, TheTablesOfFieldsUnitsAndRangesAreTheCataloguesOwn) {
  const auto by_name = catalogue_by_name();
  std::set<std::string> stated;
  std::map<std::string, std::set<std::string>> ranged;  // quantity: names the table of ranges gives it
  std::ifstream in(ESTMOD_SOURCE_DIR "/doc/deck.md");
  std::string line, section;
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) section = line;
    const std::vector<std::string> cells = cells_of(line);
    if (section == "## Plausible ranges" && cells.size() >= 5 && cells[0] != "Quantity") {
      ranged[cells[0]] = names_in(cells[1]);
      continue;
    }
    // A card's table: columns, field, meaning, unit.
    if (cells.size() != 4 || cells[0] == "Columns" || cells[0].rfind("---", 0) == 0) continue;
    const std::set<std::string> names = names_in(cells[1]);
    if (names.empty()) continue;
    SCOPED_TRACE(section + ": " + line);
    std::set<std::string> units;
    for (const std::string& name : names) {
      const auto it = by_name.find(name);
      ASSERT_TRUE(it != by_name.end()) << name << " is no field of the catalogue";
      for (const FieldEntry* e : it->second)
        if (*e->unit != '\0') units.insert(e->unit);
      stated.insert(name);
    }
    EXPECT_EQ(cells[3], units.empty() ? "" : *units.begin());
    EXPECT_LE(units.size(), 1u);
    ++rows;
  }
  EXPECT_GE(rows, 30);
  for (const auto& [name, entries] : by_name)
    EXPECT_TRUE(stated.count(name)) << "the reference has no row for " << name;

  for (const RangeEntry* r = ranges_begin(); r != ranges_end(); ++r) {
    SCOPED_TRACE(r->range.quantity);
    std::set<std::string> holding;
    for (const auto& [name, entries] : by_name)
      for (const FieldEntry* e : entries)
        if (e->quantity == r->quantity) holding.insert(name);
    const auto it = ranged.find(r->range.quantity);
    ASSERT_TRUE(it != ranged.end());
    EXPECT_EQ(it->second, holding);
  }
}

// Through the binary: a field of a right deck set to its stated bound gives no
// warning, and set beyond it a warning that names the range.
TEST(DeckReference, AValueAtItsStatedBoundPassesAndOneBeyondItIsWarnedAbout) {
  const std::map<std::string, StatedRange> stated = ranges_of_reference();
  const std::string est3 = read_file(ESTMOD_TESTDATA "/acceptance/est3.dat");
  struct Field {
    const char* quantity;
    int card;  // from 1
    int first, width;
  } fields[] = {
      {"areas", 2, 1, 6},
      {"dispersions", 2, 7, 6},
      {"lengths", 8, 4, 10},
      {"depths", 11, 1, 10},
      {"temperatures", 12, 1, 10},
      {"volumes", 12, 11, 10},
      {"temperature-correction factors", 22, 1, 5},
      {"rates", 22, 6, 5},
      {"loads", 23, 1, 10},
  };
  auto with = [&](const Field& f, float v) {
    std::vector<std::string> cards;
    std::istringstream in(est3);
    for (std::string c; std::getline(in, c);) cards.push_back(c);
    std::string& card = cards[static_cast<size_t>(f.card - 1)];
    if (card.size() < static_cast<size_t>(f.first - 1 + f.width))
      card.resize(static_cast<size_t>(f.first - 1 + f.width), ' ');
    std::ostringstream text;
    text << v;
    std::string t = text.str();
    if (t.find_first_of(".e") == std::string::npos) t += '.';
    card.replace(static_cast<size_t>(f.first - 1), static_cast<size_t>(f.width),
                 std::string(static_cast<size_t>(f.width) - t.size(), ' ') + t);
    const std::string deck = testing::cards(cards);
    const std::string dir = temp_dir();
    write_file(dir + "/bound.dat", deck);
    return run_binary({dir + "/bound.dat", dir + "/bound.lst"});
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.quantity);
    const auto it = stated.find(f.quantity);
    ASSERT_TRUE(it != stated.end());
    const StatedRange& r = it->second;
    const ProcessResult at = with(f, r.high);
    EXPECT_EQ(at.status, 0);
    EXPECT_EQ(without_anoxia(at.err), "");
    const ProcessResult beyond = with(f, 2 * r.high);
    EXPECT_EQ(beyond.status, 0);
    const std::string plausibility = without_anoxia(beyond.err);
    EXPECT_NE(plausibility.find(std::string("the plausible range of ") + f.quantity), std::string::npos) << beyond.err;
    EXPECT_EQ(std::count(plausibility.begin(), plausibility.end(), '\n'), 1) << beyond.err;
  }
}

// The saturations the reference works out are those the program computes: a
// section of a one-section deck at that temperature, mixed by dispersion
// alone with a boundary of that chlorides concentration, as its dissolved-
// oxygen table gives it in the CSV file.
TEST(DeckReference, TheWorkedSaturationsAreThoseOfTheProgram) {
  std::string reference = read_file(ESTMOD_SOURCE_DIR "/doc/deck.md");
  std::replace(reference.begin(), reference.end(), '\n', ' ');
  const struct {
    const char* temperature;  // as punched, F10.0
    const char* chlorides;    // F8.0
    const char* quoted;       // in the reference
    const char* saturation;   // the CSV file's value
  } cases[] = {
      {"25.", "10000.", "and CS = 7.439848 mg/L, printed 7.44", "7.439848"},
      {"20.", "0.", "At 20 degrees C without chlorides CS is 9.021808, printed 9.02", "9.021808"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_NE(reference.find(c.quoted), std::string::npos);
    auto right = [](const std::string& text, size_t width) { return std::string(width - text.size(), ' ') + text; };
    const std::string deck =
        "ONE SECTION, NO FLOW                      1  0  3        1.     1.     1.     1.\n"
        " 1000.    1.    0.  1\n\n  1     5000.\n       10.\n" +
        right(c.temperature, 10) +
        "       50.\n 0\n"
        "-1 0\n 1\n" +
        right(c.chlorides, 8) +
        "   1\n   1.   0.\n            0\n"
        " 0 0\n 1\n     1.0   1\n1.047  0.3\n            0\n"
        " 1 0\n 1\n     0.5   1\n1.024  0.4\n1.047  1.0  0.3\n   0.\n1.065  0.5\n            0\n"
        "   1\n";
    const std::string dir = temp_dir();
    write_file(dir + "/one.dat", deck);
    const ProcessResult p = run_binary({"--csv", dir + "/one.csv", dir + "/one.dat", dir + "/one.lst"});
    ASSERT_EQ(p.status, 0) << p.err;
    EXPECT_EQ(p.err, "");
    std::map<std::string, std::string> row;  // quantity -> value of the table's one row
    for (const Row& r : read_back(dir + "/one.csv"))
      if (r.table == "dissolved oxygen") row[r.quantity] = r.text;
    EXPECT_EQ(row["temperature"], std::string(c.temperature).substr(0, 2));
    EXPECT_EQ(row["chlorides"], std::string(c.chlorides).substr(0, std::string(c.chlorides).size() - 1));
    EXPECT_EQ(row["saturation"], c.saturation);
  }
}

TEST(DeckReference, TheWholeExampleDeckRunsAndEachExampleIsReadByItsRoutine) {
  std::vector<Block> blocks = blocks_of_reference();
  const Block* whole = nullptr;
  for (const Block& b : blocks)
    if (b.info == "deck") whole = &b;
  ASSERT_TRUE(whole != nullptr);
  const std::string deck = testing::cards(whole->cards);
  const std::string dir = temp_dir();
  write_file(dir + "/river.dat", deck);
  const ProcessResult p = run_binary({"--explain", dir + "/river.map", dir + "/river.dat", dir + "/river.lst"});
  EXPECT_EQ(p.status, 0);
  EXPECT_EQ(p.err, "");
  const std::string map = read_file(dir + "/river.map");
  EXPECT_NE(map.find("the program ended normally at card " + std::to_string(whole->cards.size())), std::string::npos);

  // Each card's map entry: "card N", the routine and purpose, then "  text, ...: 'TEXT'".
  std::vector<std::pair<std::string, std::string>> read_by;  // card text, purpose line
  std::istringstream lines(map);
  std::string line, purpose;
  while (std::getline(lines, line)) {
    if (line.rfind("  text, ", 0) == 0) {
      const size_t q = line.find('\'');
      read_by.push_back({line.substr(q + 1, line.size() - q - 2), purpose});
    } else if (line.rfind("  ", 0) == 0 && line.rfind("    ", 0) != 0) {
      purpose = line.substr(2);
    }
  }
  for (const Block& b : blocks) {
    // A continuation card of a larger deck is shown apart from the example deck.
    if (b.info.rfind("card ", 0) != 0 || b.info.ends_with(" continuation")) continue;
    ASSERT_FALSE(b.routine.empty()) << b.info;
    for (const std::string& card : b.cards) {
      bool found = false;
      for (const auto& [text, by] : read_by)
        if (text == card && by.rfind(b.routine, 0) == 0) found = true;
      EXPECT_TRUE(found) << "[" << card << "] is not read by " << b.routine << " in the whole example deck";
    }
  }
}

}  // namespace
}  // namespace estmod::testing
