// RATE: the kinetics and loads of one run. Reads the run's rate cards by stage
// and constituent, corrects the rates for temperature, forms the run matrix AC
// from AB, sums the loads, prints the run summary and leaves the right-hand side B.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "estmod/cards/fieldlist.h"
#include "estmod/cards/files.h"
#include "estmod/model/program.h"
#include "estmod/model/units.h"

namespace estmod {
namespace {

constexpr const FieldList& kRates = field_list<"(16F5.0)">;
constexpr const FieldList& kLoadCard = field_list<"(F10.0,I3)">;
constexpr const FieldList& kNewPage = field_list<"('1')">;
constexpr const FieldList& kBodLoad = field_list<"(' BOD LOAD =',F10.0,' POUNDS/DAY FOR SECTION ',I3)">;
constexpr const FieldList& kDefLoad = field_list<"(' DEF LOAD =',F10.0,' POUNDS/DAY FOR SECTION ',I3)">;
constexpr const FieldList& kChlorideHead = field_list<"('1 SECTION   CHLORIDE BOUNDARY LOAD (MGD*MG/L)'///)">;
constexpr const FieldList& kChlorideLine = field_list<"(2X,I5,12X,F14.2)">;
constexpr const FieldList& kBodHead = field_list<
    "('1   THE TEMPERATURE CORRECTION FACTOR FOR THE BOD REMOVALRATE = ',F7.3///'  SECTION   "
    "BOD REM RATE  BOD WASTE LOAD   BODBOUNDARY LOAD'/12X,'*TEMP CORR*',5X,'(MGD*MG/L)',7X,"
    "'(MGD*MG/L)')">;
constexpr const FieldList& kBodLine = field_list<"(2X,I5,F12.3,7X,F12.3,5X,F12.3)">;
constexpr const FieldList& kDefHead = field_list<
    "('1  THE TEMPERATURE CORRECTION FACTOR FOR THE REAERATION RATE = ',F7.3/'   THE BOD "
    "CORRECTION FACTOR (FL) = ',F7.3/'   THE TEMPERATURE CORRECTION FACTOR FOR THE BENTHAL "
    "DEMAND = ',F7.3/' THE TEMP CORR FACTOR FOR KD = ',F7.3///'   SECTION   DEOX RATE REAER "
    "RATE   BOUND COND LOAD   TOTAL LOAD     PMR         BD'/12X,2('*TEMP CORR*  '),2('  "
    "(MGD*MG/L)',4X),'MG/L/D  *TEMP CORR*')">;
constexpr const FieldList& kDefLine = field_list<"(2X,I6,5X,F6.3,7X,F6.3,6X,F12.3,3X,F12.3,2X,F9.3,3X,F9.3)">;

// The purposes of the first rate card and of its continuation cards, by the
// constituent of the run: chlorides, BOD, deficit (Constituent).
constexpr const char* kRateCards[3][2] = {
    {"THKA and decay rates of section{s} {r}", "decay rates of section{s} {r}"},
    {"THKA and BOD removal rates of section{s} {r}", "BOD removal rates of section{s} {r}"},
    {"THKA and reaeration rates of section{s} {r}", "reaeration rates of section{s} {r}"},
};

}  // namespace

// A rate at the section's temperature: theta to the power (T - 20 C).
float Program::corrected(float rate, float theta, int I) { return rate * std::pow(theta, T(I) - 20.0f); }

// The rates of sections FIRST to NSEC, sixteen to a card, starting on a new card.
void Program::read_rates(Table<float, 100>& rate, int FIRST, const char* purpose, Label label) {
  In in(source(), kRates, {purpose, 0, 0, FIRST, NSEC, 16});
  for (int I = FIRST; I <= NSEC; ++I) {
    label.a = I;
    in >> into(rate(I), label);
  }
  in.done();
}

// The first rate card (THKA and the rates of sections 1 to 15) and, unless the
// rates are uniform, its continuation cards. Stage 5 reads nothing and takes
// back the rates kept by the stage-3 run, uncorrected.
float Program::first_card_rates() {
  float THKA = 0.0f;
  if (IPASS >= 5) {
    for (int I = 1; I <= NSEC; ++I) KA(I) = KSTOR(I);
    return THKAS;
  }
  const Constituent run = constituent_of(KRUN);
  const int c = static_cast<int>(run);
  In in(source(), kRates, {kRateCards[c][0], 0, 0, 0, NSEC < 15 ? NSEC : 15, 16});
  in >> into(THKA, {Field::THKA, 0, 0, Use::Value, run});
  // The label of each rate says whether it is used: KA(2), read before it,
  // decides the uniform rule.
  for (int I = 1; I <= 15; ++I)
    in >> into(KA(I), {Field::KA, I, 0,
                       I > NSEC                 ? Use::Beyond
                       : I == 2                 ? Use::Switch
                       : I > 2 && KA(2) == 0.0f ? Use::Uniform
                                                : Use::Value,
                       run});
  in.done();
  if (KA(2) == 0.0f) {
    for (int I = 2; I <= NSEC; ++I) KA(I) = KA(1);
  } else if (NSEC > 15) {
    read_rates(KA, 16, kRateCards[c][1], {Field::KA, 0, 0, Use::Value, run});
  }
  if (IPASS == 3) {
    for (int I = 1; I <= NSEC; ++I) KSTOR(I) = KA(I);
    THKAS = THKA;
  }
  return THKA;
}

// Load cards up to the one whose section is zero, added to LOAD in pounds per
// day. The first load card starts a page; each one is listed.
void Program::read_loads(Table<float, 100>& load, const FieldList& line) {
  int NLOAD = 0;
  for (;;) {
    float WLOAD = 0.0f;
    int32_t LSEC = 0;
    read(kLoadCard, {"load card {1} of the run; a zero section ends the list", NLOAD + 1}, into(WLOAD, Field::WLOAD),
         into(LSEC, Field::LSEC));
    if (LSEC == 0) return;
    // A discharger's load may be changed (estmod/catalogue.h says which cards are dischargers).
    if (is_discharger(constituent_of(KRUN), LSEC)) WLOAD = changed_load(WLOAD);
    if (NLOAD == 0) write(kNewPage);
    load(LSEC) = load(LSEC) + WLOAD;
    if (LSEC > NSEC)
      notes.loads.add(LSEC, deck().cards_read(), 1);
    else
      notes.loaded.add(LSEC);
    NLOAD = NLOAD + 1;
    write(line, WLOAD, LSEC);
  }
}

// The load a BOD run's next load card gives: the change asked for, or the card's own.
float Program::changed_load(float punched) {
  const size_t k = bod_loads_taken_++;
  if (load_changes_ == nullptr || k >= load_changes_->size() || !(*load_changes_)[k]) return punched;
  return *(*load_changes_)[k];
}

// Chloride and BOD runs: boundary forcing plus waste loads.
void Program::chloride_or_bod_loads(float THKA) {
  for (int I = 1; I <= NSEC; ++I) {
    W(I) = FRCBC(I);
    FRCBC(I) = FRCBC(I) / kPounds;
  }
  read_loads(W, kBodLoad);
  for (int I = 1; I <= NSEC; ++I) W(I) = W(I) / kPounds;
  if (KRUN < 0) {
    write(kChlorideHead);
    for (int I = 1; I <= NSEC; ++I) write(kChlorideLine, I, W(I));
    return;
  }
  // The BOD summary shows the waste loads apart from the boundary forcing.
  write(kBodHead, THKA);
  for (int I = 1; I <= NSEC; ++I) W(I) = W(I) - FRCBC(I);
  for (int I = 1; I <= NSEC; ++I) write(kBodLine, I, KA(I), W(I), FRCBC(I));
  for (int I = 1; I <= NSEC; ++I) W(I) = FRCBC(I) + W(I);
}

// Deficit runs: deoxygenation, oxygen-term and benthal cards, then the deficit
// source of every section from the BOD the previous run left in XK1.
void Program::deficit_loads(float THKA) {
  float THKD = 0.0f;
  float FL = 0.0f;
  In in(source(), kRates, {"THKD, FL and deoxygenation rates of section{s} {r}", 0, 0, -1, NSEC < 14 ? NSEC : 14, 16});
  in >> into(THKD, Field::THKD) >> into(FL, Field::FL);
  for (int I = 1; I <= 14; ++I)
    in >> into(KD(I), {Field::KD, I, 0,
                       I > NSEC                 ? Use::Beyond
                       : I == 2                 ? Use::Switch
                       : I > 2 && KD(2) <= 0.0f ? Use::Uniform
                                                : Use::Value});
  in.done();
  for (int I = 1; I <= NSEC; ++I) {
    Y(I) = FRCBC(I);
    FRCBC(I) = FRCBC(I) / kPounds;
  }
  if (KD(2) > 0.0f) {
    if (NSEC > 14) read_rates(KD, 15, "deoxygenation rates of section{s} {r}", {Field::KD});
  } else {
    for (int I = 2; I <= NSEC; ++I) KD(I) = KD(1);
  }
  if (IPASS >= 5) {
    for (int I = 1; I <= NSEC; ++I) {
      PMR(I) = 0.0f;
      BD(I) = 0.0f;
    }
  } else {
    read_rates(PMR, 1, "oxygen term of section{s} {r}", {Field::PMR});
    In benthal(source(), kRates, {"THBD and benthal demand of section{s} {r}", 0, 0, 0, NSEC, 16});
    benthal >> into(THBD, Field::THBD);
    for (int I = 1; I <= NSEC; ++I) benthal >> into(BD(I), Field::BD, I);
    benthal.done();
    for (int I = 1; I <= NSEC; ++I) BD(I) = corrected(BD(I), THBD, I);
  }
  for (int I = 1; I <= NSEC; ++I) {
    KD(I) = corrected(KD(I), THKD, I);
    XK1(I) = ((kPounds * VOL(I)) * ((((XK1(I) * KD(I)) * FL) - PMR(I)) + (BD(I) * H(I)))) + Y(I);
  }
  read_loads(XK1, kDefLoad);
  for (int I = 1; I <= NSEC; ++I) XK1(I) = XK1(I) / kPounds;
  write(kDefHead, THKA, FL, THBD, THKD);
  for (int I = 1; I <= NSEC; ++I) write(kDefLine, I, KD(I), KA(I), FRCBC(I), XK1(I), PMR(I), BD(I));
  for (int I = 1; I <= NSEC; ++I) W(I) = XK1(I);
}

void Program::RATE() {
  const float THKA = first_card_rates();
  // DATA has reached every section, so NSEC is at most 100 here and a row of
  // AB is copied whole, its columns unchecked.
  for (int I = 1; I <= NSEC; ++I) {
    KA(I) = corrected(KA(I), THKA, I);
    std::memcpy(AC.row(I), AB.row(I), static_cast<size_t>(NSEC) * sizeof(float));
    AC(I, I) = AB(I, I) + (KA(I) * VOL(I));
  }
  if (KRUN > 0) {
    deficit_loads(THKA);
  } else {
    chloride_or_bod_loads(THKA);
  }
  for (int I = 1; I <= NSEC; ++I) B(I) = W(I);
}

}  // namespace estmod
