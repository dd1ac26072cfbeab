// The catalogue of fields and the text made from it: every entry agrees with
// the range of its quantity, a label reads as its field at the read site, a
// card's purpose names one item in the singular, and the read context is
// named from its enums.
#include "estmod/cards/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "estmod/cards/label.h"

namespace estmod {
namespace {

TEST(Catalogue, EveryEntryAgreesWithTheRangeAndTheRoleOfItsQuantity) {
  std::set<std::string> names;
  for (const FieldEntry* e = fields_begin(); e != fields_end(); ++e) {
    SCOPED_TRACE(e->name);
    EXPECT_EQ(&entry(e->field), e);
    EXPECT_NE(std::string(e->meaning), "");
    // A field with a plausible range is punched in the range's unit.
    if (const Range* r = range_of(e->quantity)) {
      EXPECT_EQ(std::string(e->unit), r->unit);
    }
    // The scale factors are SCALE(1)-SCALE(4), each once; a scaled value names a factor.
    if (e->role == Role::Scale) {
      EXPECT_EQ(e->field, scale_field(e->scale));
      EXPECT_EQ(std::string(e->name), "SCALE(" + std::to_string(e->scale) + ")");
    } else {
      EXPECT_LE(e->scale, 4);
    }
    // A uniform switch is a list's value of section 2: it has the texts of both of its uses.
    EXPECT_EQ(e->switch_note != nullptr, e->uniform != nullptr);
    EXPECT_TRUE(!e->switch_below_zero || e->switch_note != nullptr);
    EXPECT_TRUE(*e->name == '\0' || names.insert(e->name).second) << "named twice";
  }
  EXPECT_EQ(fields_end() - fields_begin(), kFields);
  // Every range belongs to a quantity some field holds.
  for (const RangeEntry* r = ranges_begin(); r != ranges_end(); ++r) {
    bool held = false;
    for (const FieldEntry* e = fields_begin(); e != fields_end(); ++e) held = held || e->quantity == r->quantity;
    EXPECT_TRUE(held) << r->range.quantity;
    EXPECT_EQ(range_of(r->quantity), &r->range);
  }
  EXPECT_EQ(range_of(Quantity::Flow), nullptr);
  EXPECT_EQ(range_of(Quantity::None), nullptr);
}

TEST(Catalogue, ALabelReadsAsItsFieldWhereTheReadSiteUsesIt) {
  struct Case {
    Label label;
    const char* text;
    Quantity quantity;
  };
  const Case cases[] = {
      {{Field::Q, 1, 2},
       "Q(1): flow through slot 1 of section 2, ft3/s, positive leaving section 2, before SCALE(3)",
       Quantity::Flow},
      {{Field::IARAY, 3, 7},
       "IARAY(7,3): neighbour across slot 3 of section 7, 0 or blank empty, 7 the boundary, else the section on the "
       "other side",
       Quantity::SectionNumber},
      {{Field::T, 2, 0, Use::Switch},
       "T(2): temperature of section 2, degrees C, 0 or blank gives every section T(1)",
       Quantity::Temperature},
      {{Field::T, 5, 0, Use::Uniform}, "T(5): not used: T(2) is 0, so section 5 takes T(1)", Quantity::None},
      {{Field::KA, 4, 0, Use::Value, Constituent::Deficit},
       "KA(4): reaeration rate of section 4, per day, at 20 degrees C",
       Quantity::Rate},
      {{Field::KA, 2, 0, Use::Switch, Constituent::Chlorides},
       "KA(2): decay rate of section 2, per day, at 20 degrees C; exactly 0 or blank gives every section KA(1)",
       Quantity::Rate},
      {{Field::KA, 9, 0, Use::Beyond, Constituent::BOD}, "KA(9): not used: section 9 is beyond NSEC", Quantity::None},
      {{Field::THKA, 0, 0, Use::Value, Constituent::BOD},
       "THKA: temperature coefficient of the BOD removal rates, theta of theta^(T - 20)",
       Quantity::Theta},
      {{Field::KD, 3, 0, Use::Uniform},
       "KD(3): not used: KD(2) is not above 0, so section 3 takes KD(1)",
       Quantity::None},
      {{Field::REVISED_E, 6, 11, Use::Beyond}, "not used: slot 6 of section 11, beyond NSEC", Quantity::None},
      {{Field::REVISED_Q, 1, 3},
       "flow through slot 1 of section 3, ft3/s, positive leaving section 3, before SCALE(3); replaces the value of "
       "the interface cards",
       Quantity::Flow},
      {{Field::WLOAD}, "WLOAD: load added to the section of this card, pounds per day", Quantity::Load},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(describe(c.label), c.text);
    EXPECT_EQ(quantity_of(c.label), c.quantity) << c.text;
  }
  EXPECT_EQ(name_of({Field::LA, 2, 5}), "LA(5,2)");
  EXPECT_EQ(name_of({Field::REVISED_E, 2, 5}), "");
  EXPECT_EQ(what_of({Field::BC, 4}), "boundary concentration of entry 4");
}

TEST(Catalogue, ACardsPurposeNamesOneItemInTheSingular) {
  const Purpose depths{"depths of section{s} {r}", 0, 0, 1, 9, 8};
  EXPECT_EQ(describe(depths, 0), "depths of sections 1-8");
  EXPECT_EQ(describe(depths, 1), "depths of section 9");
  const Purpose entries{"boundary entr{ies} {r}", 0, 0, 1, 7, 6};
  EXPECT_EQ(describe(entries, 0), "boundary entries 1-6");
  EXPECT_EQ(describe(entries, 1), "boundary entry 7");
  EXPECT_EQ(describe({"interfaces of section {1}, slot{s} {r}", 4, 0, 1, 6, 3}, 1),
            "interfaces of section 4, slots 4-6");
  // A leading coefficient is no item: THKA and one rate is one section.
  EXPECT_EQ(describe({"THKA and rate{s} of section{s} {r}", 0, 0, 0, 1, 16}, 0), "THKA and rate of section 1");
  EXPECT_EQ(describe({"rates of section{s} {r}", 0, 0, 16, 15, 16}, 0), "rates of sections (none)");
  EXPECT_EQ(describe({"the count card"}, 0), "the count card");
}

TEST(Catalogue, TheReadContextIsNamedFromItsEnums) {
  ReadContext flows{Routine::REVI, 2};
  flows.flows = true;
  ReadContext pair{Routine::RATE, 4, Constituent::Deficit};
  pair.nitrogenous = true;
  struct Case {
    ReadContext context;
    const char* text;
  };
  const Case cases[] = {
      {{}, "the run driver"},
      {{Routine::DATA}, "DATA"},
      {flows, "REVI, set 2 (flows)"},
      {{Routine::REVI, 1}, "REVI, set 1 (dispersions)"},
      {{Routine::BCC, 3, Constituent::Chlorides}, "BCC, run 3 (chlorides)"},
      {{Routine::RATE, 2, Constituent::Deficit}, "RATE, run 2 (DO deficit)"},
      {pair, "RATE, run 4 (nitrogenous deficit)"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(c.context), c.text);
  EXPECT_TRUE(reads_a_run(Routine::BCC));
  EXPECT_FALSE(reads_a_run(Routine::REVI));
}

TEST(Catalogue, ADischargerIsALoadCardOfABodRunThatNamesASection) {
  EXPECT_TRUE(is_discharger(Constituent::BOD, 3));
  EXPECT_TRUE(is_discharger(Constituent::BOD, -1));  // out of the network, yet read and counted
  EXPECT_FALSE(is_discharger(Constituent::BOD, 0));
  EXPECT_FALSE(is_discharger(Constituent::Chlorides, 3));
  EXPECT_FALSE(is_discharger(Constituent::Deficit, 3));
}

}  // namespace
}  // namespace estmod
