// Decks as users spoil them. Every valid acceptance deck and every example deck
// is cut, shortened, mistyped, shifted, duplicated, dropped, given other line
// ends, padded and poisoned, and each variant is run in this process. Every
// variant must end in one of the program's ways (tests/variants/outcome.h),
// and where the change predicts the outcome it must be exactly that:
//   - a deck cut before the last card the original reads ends in end of file,
//     with the original listing up to that point;
//   - a change no read can see (trailing blanks, columns past 80, cards after
//     the end, other line ends) gives the original outcome byte for byte;
//   - a letter, tab or NUL typed over a digit stops the run at that card and
//     that column, or, when no numeric field covers the column, leaves the
//     outcome as it was.
// A few file problems go through the real binary.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "estmod/cards/files.h"
#include "estmod/driver/run.h"
#include "tests/support/deck_fixture.h"
#include "tests/variants/outcome.h"

namespace estmod {
namespace {

using robust::check_outcome;
using testing::read_file;
using testing::run_binary;
using testing::temp_dir;
using testing::write_file;

constexpr const char* kPath = "/decks/variant.dat";
// Variants tried per deck at most; cards past the cap are sampled evenly.
constexpr size_t kMaxVariantsPerDeck = 4000;

struct Outcome {
  int status = -1;
  std::string listing;
  std::string err;
  int cards_read = 0;
};

Outcome run(const std::string& text) {
  Deck deck(text, kPath);
  Listing listing;
  Outcome o;
  o.status = execute(deck, listing, o.err);
  o.listing = listing.memory();
  o.cards_read = deck.cards_read();
  return o;
}

std::string show(const Outcome& o) {
  std::ostringstream s;
  s << "exit status " << o.status << ", " << o.listing.size() << " listing bytes, error stream:\n" << o.err;
  return s.str();
}

// What a variant's change lets us predict about its outcome.
enum class Expect {
  Anything,   // only the general rules of outcome.h
  Original,   // exactly the original outcome
  CutShort,   // end of file, the listing a prefix of the original's
  FieldStop,  // stop 64 at card/column, or the original outcome
};

struct Variant {
  std::string name;
  std::string text;
  Expect expect = Expect::Anything;
  int card = 0;    // 1-based card the change is on (FieldStop)
  int column = 0;  // 1-based column (FieldStop)
};

// One column (1-based) per number punched on a card: the last digit of every
// run of non-blank characters that holds a digit.
std::vector<int> digit_columns(const std::string& card) {
  std::vector<int> cols;
  int last_digit = 0;
  for (size_t i = 0; i <= card.size() && i <= 80; ++i) {
    const char c = i < card.size() && i < 80 ? card[i] : ' ';
    if (c == ' ') {
      if (last_digit > 0) cols.push_back(last_digit);
      last_digit = 0;
    } else if (c >= '0' && c <= '9') {
      last_digit = static_cast<int>(i) + 1;
    }
  }
  return cols;
}

// The variants of one deck. cards_read: cards the original run reads; a change
// to a later card cannot be seen.
std::vector<Variant> variants_of(const std::string& text, int cards_read) {
  std::vector<std::string> cards;
  for (auto c : Deck::split_cards(text)) cards.emplace_back(c);
  const int n = static_cast<int>(cards.size());
  std::vector<Variant> out;
  auto add = [&](std::string name, std::vector<std::string> v, Expect e, int card = 0, int column = 0) {
    out.push_back({std::move(name), testing::cards(v), e, card, column});
  };
  auto unseen = [&](int card, Expect otherwise) { return card > cards_read ? Expect::Original : otherwise; };

  // The deck cut at every card boundary (0 cards: an empty file).
  for (int k = 0; k < n; ++k) {
    std::vector<std::string> v(cards.begin(), cards.begin() + k);
    add("cut after card " + std::to_string(k), v, k < cards_read ? Expect::CutShort : Expect::Original);
  }

  for (int i = 0; i < n; ++i) {
    const int card = i + 1;
    const std::string& c = cards[static_cast<size_t>(i)];
    const std::string at = " on card " + std::to_string(card);
    auto with = [&](const std::string& replacement) {
      std::vector<std::string> v = cards;
      v[static_cast<size_t>(i)] = replacement;
      return v;
    };

    // Shortened: trailing blanks away (a short card reads as blanks), or cut to half.
    std::string trimmed = c.substr(0, c.find_last_not_of(' ') + 1);
    if (trimmed.size() != c.size()) add("trailing blanks removed" + at, with(trimmed), Expect::Original);
    if (!trimmed.empty())
      add("cut to half its length" + at, with(c.substr(0, c.size() / 2)), unseen(card, Expect::Anything));

    // A letter, a tab or a NUL typed over a digit of every number on the card.
    const std::vector<int> cols = digit_columns(c);
    const char poison[] = {'X', '\t', '\0'};
    for (size_t k = 0; k < cols.size(); ++k) {
      std::string v = c;
      const char p = poison[k % 3];
      v[static_cast<size_t>(cols[k] - 1)] = p;
      const char* what = p == 'X' ? "letter" : p == '\t' ? "tab" : "NUL";
      add(std::string(what) + " in column " + std::to_string(cols[k]) + at, with(v), unseen(card, Expect::FieldStop),
          card, cols[k]);
    }
    if (!cols.empty()) {
      std::string v = c;
      v[static_cast<size_t>(cols[0] - 1)] = 'q';  // an exponent letter without its exponent: "1.q"
      add("exponent letter alone in column " + std::to_string(cols[0]) + at, with(v), unseen(card, Expect::FieldStop),
          card, cols[0]);
    }

    // Every field shifted one column right, or one column left.
    add("shifted right" + at, with(" " + c), unseen(card, Expect::Anything));
    if (!c.empty()) add("shifted left" + at, with(c.substr(1)), unseen(card, Expect::Anything));

    // Duplicated, dropped.
    {
      std::vector<std::string> v = cards;
      v.insert(v.begin() + i, c);
      add("duplicated" + at, v, unseen(card, Expect::Anything));
      v = cards;
      v.erase(v.begin() + i);
      add("dropped" + at, v, unseen(card, Expect::Anything));
    }

    // Very long: padded to 80 columns, then a long tail with a NUL in it that no field reaches.
    {
      std::string v = c;
      if (v.size() < 80) v.resize(80, ' ');
      std::string tail(30000, 'Z');
      tail[15000] = '\0';
      add("30000 columns past column 80" + at, with(v + tail), Expect::Original);
      add("a card of 30000 digits" + at, with(std::string(30000, '7')), unseen(card, Expect::Anything));
    }
  }

  // Line ends: all CR LF, CR LF and LF alternating, no final line feed, a CR
  // that ends the last card without a line feed, CR alone (one long card).
  add("all CR LF", cards, Expect::Original);
  out.back().text = testing::cards(cards, "\r\n");
  {
    std::string mixed;
    for (int i = 0; i < n; ++i) mixed += cards[static_cast<size_t>(i)] + (i % 2 ? "\r\n" : "\n");
    out.push_back({"CR LF and LF mixed", mixed, Expect::Original});
    std::string no_final = text;
    if (!no_final.empty() && no_final.back() == '\n') no_final.pop_back();
    out.push_back({"no final line feed", no_final, Expect::Original});
    out.push_back({"a CR ends the deck without a line feed", no_final + "\r", Expect::Original});
    out.push_back({"CR alone as line end", testing::cards(cards, "\r"), Expect::Anything});
    out.push_back({"a NUL byte first", std::string(1, '\0') + text, Expect::Anything});
    out.push_back({"blank cards after the end", text + "\n\n\n", Expect::Original});
  }

  // A first line that never ends before the end of the data: the first card,
  // then 300000 columns and no line end; or the whole deck on one line.
  if (n > 0) {
    std::string first = cards[0];
    if (first.size() < 80) first.resize(80, ' ');
    out.push_back({"the first line never ends", first + std::string(300000, 'Z'),
                   cards_read > 1 ? Expect::CutShort : Expect::Original});
    std::string one_line = text;
    for (char& c : one_line)
      if (c == '\n') c = ' ';
    out.push_back({"the whole deck on one line", one_line, Expect::Anything});
  }

  if (out.size() > kMaxVariantsPerDeck) {
    std::vector<Variant> sampled;
    const double step = static_cast<double>(out.size()) / kMaxVariantsPerDeck;
    for (size_t k = 0; k < kMaxVariantsPerDeck; ++k) sampled.push_back(std::move(out[static_cast<size_t>(k * step)]));
    out = std::move(sampled);
  }
  return out;
}

// The card and first and last column a conversion diagnostic names, or {-1,-1,-1}.
std::array<long, 3> conversion_place(const std::string& err) {
  size_t at = 0;
  const long card = robust::detail::number_after(err, "estmod: card ", &at);
  const long first = robust::detail::number_after(std::string_view(err).substr(at), ", columns ");
  const long last = robust::detail::number_after(std::string_view(err).substr(at), "-");
  return {card, first, last};
}

// Empty when the variant's outcome is right, else what is wrong.
std::string judge(const Variant& v, const Outcome& original, const Outcome& got) {
  std::string fault = check_outcome(v.text, kPath, got.status, got.listing, got.err);
  if (!fault.empty()) return fault;
  auto same = [&]() -> std::string {
    if (got.status != original.status) return "exit status differs from the original deck's";
    if (got.listing != original.listing) return "listing differs from the original deck's";
    if (got.err != original.err) return "error stream differs from the original deck's";
    return "";
  };
  switch (v.expect) {
    case Expect::Anything:
      return "";
    case Expect::Original:
      return same();
    case Expect::CutShort:
      if (got.status != 24) return "a deck cut short must end in end of file (24)";
      if (original.listing.compare(0, got.listing.size(), got.listing) != 0)
        return "the listing of the cut deck is not the start of the original listing";
      return "";
    case Expect::FieldStop: {
      if (got.status != 64) {
        if (v.card == 1 && v.column <= 40) return got.status == original.status ? "" : "exit status differs";
        return same();
      }
      const auto [card, first, last] = conversion_place(got.err);
      if (card != v.card || first > v.column || last < v.column)
        return "the conversion stop names card " + std::to_string(card) + ", columns " + std::to_string(first) + "-" +
               std::to_string(last) + ", the bad character is on card " + std::to_string(v.card) + ", column " +
               std::to_string(v.column);
      return "";
    }
  }
  return "";
}

struct DeckCase {
  std::string name;
  std::string path;
};
void PrintTo(const DeckCase& d, std::ostream* os) { *os << d.path; }

std::vector<DeckCase> valid_decks() {
  std::vector<DeckCase> decks;
  const std::string acceptance = std::string(ESTMOD_TESTDATA) + "/acceptance/";
  std::ifstream manifest(acceptance + "manifest.tsv");
  std::string line;
  while (std::getline(manifest, line)) {
    std::istringstream fields(line);
    std::string name, status;
    if (std::getline(fields, name, '\t') && std::getline(fields, status, '\t') && status == "0")
      decks.push_back({name, acceptance + name + ".dat"});
  }
  const std::string examples = std::string(ESTMOD_SOURCE_DIR) + "/examples/";
  if (DIR* d = opendir(examples.c_str())) {
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
      std::string f = e->d_name;
      if (f.size() > 4 && f.substr(f.size() - 4) == ".dat") names.push_back(f);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const auto& f : names) decks.push_back({"example_" + f.substr(0, f.size() - 4), examples + f});
  }
  return decks;
}

class DeckVariants : public ::testing::TestWithParam<DeckCase> {};

TEST_P(DeckVariants, EveryVariantEndsInOneOfTheProgramsWays) {
  const std::string text = read_file(GetParam().path);
  ASSERT_FALSE(text.empty()) << GetParam().path;
  const Outcome original = run(text);
  // The decks are valid: the run reaches its normal end or a stop it explains in the listing.
  ASSERT_EQ(original.status, 0) << show(original);
  ASSERT_TRUE(check_outcome(text, kPath, original.status, original.listing, original.err).empty());

  const std::vector<Variant> variants = variants_of(text, original.cards_read);
  std::map<int, int> statuses;
  int failures = 0;
  for (const Variant& v : variants) {
    const Outcome got = run(v.text);
    ++statuses[got.status];
    const std::string fault = judge(v, original, got);
    if (!fault.empty() && ++failures <= 10)
      ADD_FAILURE() << GetParam().name << ", " << v.name << ": " << fault << "\n" << show(got);
  }
  EXPECT_EQ(failures, 0) << failures << " of " << variants.size() << " variants went wrong";
  std::ostringstream tally;
  for (auto [s, count] : statuses) tally << " status " << s << ": " << count << ";";
  RecordProperty("variants", static_cast<int>(variants.size()));
  std::printf("[ variants ] %s: %zu variants tried,%s\n", GetParam().name.c_str(), variants.size(),
              tally.str().c_str());
}

INSTANTIATE_TEST_SUITE_P(ValidDecks, DeckVariants, ::testing::ValuesIn(valid_decks()),
                         [](const ::testing::TestParamInfo<DeckCase>& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return n;
                         });

TEST(DeckVariantsSet, CoversTheAcceptanceDecksAndExamples) {
  // An empty list would make the suite above pass by trying nothing.
  EXPECT_GE(valid_decks().size(), 10u);
}

// A first line of a million columns that never ends: its first 80 columns are
// the system card, the rest is skipped to find the next card, and there is none.
TEST(DegenerateDecks, AFirstLineThatNeverEndsIsOneCard) {
  const struct {
    std::string text;
    int status;
    const char* detail;
  } cases[] = {
      {std::string(1000000, 'A'), 64,
       "estmod: card 1, columns 41-43 (number of sections): \"AAA\" is not a number for I3\n"},
      {std::string(1000000, ' '), 24,
       "estmod: the deck ends after card 1; another card was needed: depths of sections (none)\n"},
  };
  for (const auto& c : cases) {
    const Outcome o = run(c.text);
    EXPECT_EQ(o.status, c.status) << show(o);
    EXPECT_NE(o.err.find(c.detail), std::string::npos) << o.err;
    EXPECT_EQ(o.cards_read, 1);
    EXPECT_TRUE(check_outcome(c.text, kPath, o.status, o.listing, o.err).empty()) << show(o);
  }
}

// The columns a diagnostic names are counted after a byte-order mark, which is
// no part of card 1 (a deck the fuzzer found: the field of columns 53-59 is
// unreadable only when the mark is left out of the count).
TEST(DegenerateDecks, AByteOrderMarkIsNoPartOfTheColumnsNamed) {
  const std::string text =
      "\xEF\xBB\xBF MANY SECTIONS                      TH    0 -9 3        ;.     1.    ]]]]]]]]]]]]] 1.     1.\n";
  const Outcome o = run(text);
  EXPECT_EQ(o.status, 64) << show(o);
  EXPECT_NE(o.err.find("estmod: card 1, columns 53-59 (scale factor of the interface areas): \"    ;. \" is not a "
                       "number for F7.0\n"),
            std::string::npos)
      << o.err;
  EXPECT_TRUE(check_outcome(text, kPath, o.status, o.listing, o.err).empty()) << show(o);
}

TEST(DegenerateDecks, EndOfFileAtTheFirstReadSaysTheDeckHadNoCards) {
  for (const std::string& text : {std::string(), std::string(1, '\0')}) {
    const Outcome o = run(text);
    EXPECT_TRUE(check_outcome(text, kPath, o.status, o.listing, o.err).empty()) << show(o);
    if (text.empty()) {
      EXPECT_EQ(o.status, 24) << show(o);
      EXPECT_NE(o.err.find("the deck ends after card 0"), std::string::npos) << o.err;
      EXPECT_EQ(o.listing, "");
    }
  }
}

// ---- File problems, through the real binary --------------------------------

struct FileCase {
  const char* name;
  std::function<std::vector<std::string>(const std::string& dir)> args;
  int unit;       // the unit the diagnostic must name
  int named_arg;  // the argument the diagnostic must name, or -1
};

TEST(FileProblems, TheBinaryEndsWithStatus2AndADiagnosticNamingTheUnitAndTheFile) {
  const std::string deck = std::string(ESTMOD_TESTDATA) + "/acceptance/est3.dat";
  const FileCase cases[] = {
      {"a directory as the deck",
       [](const std::string& dir) {
         return std::vector<std::string>{dir, dir + "/a.lst"};
       },
       5, 0},
      {"a listing in a directory that does not exist",
       [&](const std::string& dir) {
         return std::vector<std::string>{deck, dir + "/no/such/dir/a.lst"};
       },
       6, 1},
      {"a directory as the listing",
       [&](const std::string& dir) {
         return std::vector<std::string>{deck, dir};
       },
       6, 1},
      {"a listing that cannot be written (a full device)",
       [&](const std::string&) {
         return std::vector<std::string>{deck, "/dev/full"};
       },
       6, 1},
      // No console to ask on (the child runs in a session of its own).
      {"a blank deck name and no console",
       [](const std::string& dir) {
         return std::vector<std::string>{"   ", dir + "/a.lst"};
       },
       5, -1},
      {"no listing name and no console", [&](const std::string&) { return std::vector<std::string>{deck}; }, 6, -1},
  };
  for (const auto& c : cases) {
    const std::string dir = temp_dir();
    const auto args = c.args(dir);
    const auto r = run_binary(args);
    EXPECT_EQ(r.status, 2) << c.name << "\n" << r.err;
    EXPECT_NE(r.err.find("unit " + std::to_string(c.unit)), std::string::npos) << c.name << "\n" << r.err;
    if (c.named_arg >= 0) {
      EXPECT_NE(r.err.find(args[static_cast<size_t>(c.named_arg)]), std::string::npos) << c.name << ": file not named\n"
                                                                                       << r.err;
    }
    EXPECT_EQ(r.err.find("severe"), std::string::npos) << c.name << ": the deck was run\n" << r.err;
    struct stat st {};
    if (c.unit == 5) {
      EXPECT_NE(stat((dir + "/a.lst").c_str(), &st), 0) << c.name << ": a listing was created";
    }
  }
}

TEST(FileProblems, TheBinaryWritesTheWholeListingOfAStoppedRun) {
  // A stop late in a long deck must leave every line written so far in the
  // file, also those still in the buffer: the file equals the listing of the
  // same deck run in this process. The deck is est3 with its three runs
  // repeated until the listing fills the output buffer several times.
  const std::string est3 = read_file(std::string(ESTMOD_TESTDATA) + "/acceptance/est3.dat");
  std::vector<std::string> cards;
  for (auto c : Deck::split_cards(est3)) cards.emplace_back(c);
  ASSERT_GT(cards.size(), 20u);
  ASSERT_EQ(cards[13], "-1 0") << "est3 no longer starts its runs at card 14";
  std::vector<std::string> long_deck(cards.begin(), cards.begin() + 13);
  for (int k = 0; k < 300; ++k) long_deck.insert(long_deck.end(), cards.begin() + 13, cards.end() - 1);
  long_deck.push_back(cards.back());
  std::vector<std::string> mistyped = long_deck;
  mistyped[long_deck.size() - 5][0] = 'X';
  const struct {
    std::string text;
    int status;
  } decks[] = {
      {testing::cards(std::span(long_deck).first(long_deck.size() - 3)), 24},
      {testing::cards(mistyped), 64},
  };
  for (const auto& d : decks) {
    const std::string dir = temp_dir();
    write_file(dir + "/deck.dat", d.text);
    // A longer listing of an earlier run.
    std::string old;
    for (int k = 0; k < 20; ++k) old += read_file(std::string(ESTMOD_TESTDATA) + "/acceptance/est3.lst");
    write_file(dir + "/deck.lst", old);
    const auto r = run_binary({dir + "/deck.dat", dir + "/deck.lst"});
    Deck deck(d.text, dir + "/deck.dat");
    Listing memory;
    std::string err;
    EXPECT_EQ(execute(deck, memory, err), d.status) << err;
    EXPECT_EQ(r.status, d.status) << r.err;
    const std::string file = read_file(dir + "/deck.lst");
    EXPECT_GT(memory.memory().size(), 3u * Listing::kFlushAt) << "the deck should fill the output buffer several times";
    EXPECT_TRUE(file == memory.memory()) << "listing file of " << file.size() << " bytes, the run wrote "
                                         << memory.memory().size();
  }
}

}  // namespace
}  // namespace estmod
