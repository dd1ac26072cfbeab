// The read sites agree with the catalogue on every deck of the corpus: each
// field is read with the type its quantity takes, a field whose meaning is the
// run's is labelled with the constituent of the run that reads it, and every
// field of the catalogue is read somewhere.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "estmod/cards/catalogue.h"
#include "estmod/cards/files.h"
#include "estmod/cards/readtrace.h"
#include "estmod/driver/run.h"
#include "tests/support/corpus.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {
namespace {

// The descriptor a field of the quantity is read with.
char type_of(Quantity q) {
  switch (q) {
    case Quantity::Text:
      return 'A';
    case Quantity::Count:
    case Quantity::Switch:
    case Quantity::SectionNumber:
      return 'I';
    default:
      return 'F';
  }
}

struct Agreement : ReadTrace {
  const ReadContext* context = nullptr;
  std::set<Field> read;
  std::vector<std::string> faults;
  void card(const CardTaken& c) override { context = c.context; }
  void field(const FieldTaken& f) override {
    const FieldEntry& e = entry(f.meaning.field);
    read.insert(e.field);
    if (f.type != type_of(e.quantity)) faults.push_back(describe(f.meaning) + " read with " + f.type);
    if (e.run_meaning != nullptr && context != nullptr && context->constituent != f.meaning.constituent)
      faults.push_back(describe(f.meaning) + " read in a run of another constituent");
  }
  void missing(const CardTaken&) override {}
  void unread(int, std::string_view) override {}
  void unread_end(bool, bool) override {}
};

TEST(CatalogueReads, EveryReadSiteAgreesWithTheCatalogueOnEveryDeck) {
  std::set<Field> read;
  int decks = 0;
  for (const std::string& path : corpus_decks()) {
    SCOPED_TRACE(path);
    Agreement a;
    Deck d{read_file(path), path};
    Listing none{Listing::KeepNothing{}};
    std::string err;
    execute(d, none, err, {.quiet = true, .trace = &a});
    for (const std::string& fault : a.faults) ADD_FAILURE() << fault;
    read.insert(a.read.begin(), a.read.end());
    ++decks;
  }
  EXPECT_GE(decks, 50);
  for (const FieldEntry* e = fields_begin(); e != fields_end(); ++e)
    EXPECT_TRUE(read.count(e->field)) << "no deck reads " << e->name << " (" << e->meaning << ")";
}

}  // namespace
}  // namespace estmod::testing
