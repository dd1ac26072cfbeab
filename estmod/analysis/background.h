// What the deck holds fixed while an allocation changes its dischargers'
// loads, found through the read trace: the runs' boundary concentrations, the
// deficit runs' own load cards, oxygen terms and benthal demands, each in the
// units the deck gives it, and what the BOD of the loads is in each run.
#pragma once

#include <string_view>
#include <vector>

#include "estmod/cards/readtrace.h"
#include "estmod/results.h"

namespace estmod::analysis {

enum class FixedKind {
  BodBoundary,      // BC of a BOD run, mg/L of BOD outside the section's boundary
  DeficitBoundary,  // BC of a deficit run, mg/L of oxygen deficit
  DeficitLoad,      // WLOAD of a deficit run's load card, lb/day of oxygen deficit
  OxygenTerm,       // PMR, mg/L per day taken off the deficit source
  Benthal,          // BD as punched (at 20 C), g/m2/day: times the reciprocal depth, mg/L per day
};

// One value the deck holds fixed: none of them is zero.
struct Fixed {
  FixedKind kind = FixedKind::BodBoundary;
  int run = 0;
  int section = 0;
  int card = 0;  // the card it is punched on
  float value = 0.0f;
};

// A value a run reads once: FL or THBD of a deficit run.
struct RunValue {
  int run = 0;
  float value = 0.0f;
};

struct BodRun {
  int run = 0;
  bool nitrogenous = false;  // the BOD run of the nitrogenous pair
};

struct Background {
  std::vector<Fixed> fixed;  // in deck order
  std::vector<BodRun> bod_runs;
  std::vector<RunValue> fl;    // FL of every deficit run
  std::vector<RunValue> thbd;  // THBD of every deficit run that reads benthal cards
};

// Told of every read of a run; keeps the background in deck order.
class BackgroundFinder : public ReadTrace {
 public:
  void card(const CardTaken& c) override;
  void field(const FieldTaken& f) override;
  void missing(const CardTaken&) override { at_ = {}; }
  void unread(int, std::string_view) override {}
  void unread_end(bool, bool) override {}
  const Background& background() const { return found_; }

 private:
  void boundary(const FieldTaken& f);
  void rate(const FieldTaken& f);
  void keep(FixedKind kind, int section, float value);

  Background found_;
  ReadContext at_;  // who reads the card at hand
  int card_ = 0;
  int sections_ = 0;  // NSEC
  // The boundary list is used in ascending order of section, up to the first
  // entry out of that order or past NSEC.
  int last_boundary_ = 0;
  bool boundaries_used_ = false;
  float concentration_ = 0.0f;  // BC of the entry at hand
  float load_ = 0.0f;           // WLOAD of the load card at hand
};

}  // namespace estmod::analysis
