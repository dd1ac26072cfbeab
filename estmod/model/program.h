// One execution of one deck: the model state, the two units it reads and
// writes, the read trace and context, the notes and the record of the last
// run. The routines of the rules are its members and take no arguments, so
// the tables they name are this program's; a second deck is a second object.
#pragma once

#include "estmod/cards/fieldlist.h"
#include "estmod/cards/files.h"
#include "estmod/cards/readtrace.h"
#include "estmod/loadchange.h"
#include "estmod/model/notes.h"
#include "estmod/model/state.h"
#include "estmod/results.h"

namespace estmod {

class Program : public State {
 public:
  Program() = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The units the reads and writes of the routines go to, until connected
  // again; neither is owned. Connects unit 5 and unit 6 (IN and IOUT).
  void connect(Deck& deck, Listing& listing);
  Deck& deck() { return *deck_; }
  Listing& listing() { return *listing_; }

  // Told of every card and field read; null (the default) for none. Not owned.
  void attach_trace(ReadTrace* trace) { trace_ = trace; }

  // Who reads next: set by the driver before each routine and its own cards.
  void set_read_context(const ReadContext& c) { context_ = c; }

  // Where the next read statement takes its cards from and whom it tells.
  Source source() { return {deck_, trace_, &context_, IN, hook_}; }

  // Gives the fields a change names their changed value as they are read;
  // null (the default) for the deck as punched. Not owned.
  void attach_hook(FieldHook* hook) { hook_ = hook; }

  // A whole statement at once, for fixed lists of values or destinations.
  template <typename... Values>
  void write(const FieldList& f, const Values&... values) {
    estmod::write(*listing_, f, values...);
  }
  template <typename... Dest>
  void read(const FieldList& f, const Purpose& purpose, const Into<Dest>&... dest) {
    estmod::read(source(), f, purpose, dest...);
  }

  // The routines of a run, called by the driver in a fixed order. Each reads
  // its own cards, works on the model state and writes its own blocks of the
  // listing; one that must end the program throws a Stop.
  void DATA();   // network input deck: sections, interfaces, lengths, depths, temperatures, volumes
  void REVI();   // one set of dispersion or flow revisions
  void FLOW();   // flow continuity check of every section
  void SETUP();  // transport matrix AB, exchange and weight of every interface
  void BCC();    // boundary list and boundary forcing FRCBC of a run
  void RATE();   // rates, run matrix AC, loads W and right-hand side B of a run
  void MATN();   // in-place inversion of AC, solution in B
  void WRITE();  // listing of the run matrix, initial or inverted
  void STORE();  // results of a run and the dissolved-oxygen tables

  // What the routines noticed for the warnings (notes.h).
  Notes notes;

  // The loads of the BOD runs' cards as an analysis changes them; null (the
  // default) for the deck's own. Not owned.
  void change_loads(const LoadChanges* changes) { load_changes_ = changes; }

  // What the last STORE printed, as plain values: its results block and the
  // table after it, if any. The run numbers are the driver's to fill in.
  RunRecord take_stored_run() { return std::move(stored_); }

 private:
  // DATA
  void read_system_card();
  void clear_network();
  void read_interfaces();
  void mirror_interfaces();
  void interface_line(int I, int K);
  void print_interfaces();
  void read_lengths();
  void read_sections();
  void convert_units();
  // REVI
  void read_set(bool flows);
  void print_set(bool flows);
  // SETUP
  float length_toward(int I, int J);
  void exchange_and_weight(int I, int K, float XLI, float XLJ);
  void matrix_terms(int I, int K, int J);
  // BCC
  void boundary_forcing(int I, int K);
  // RATE
  float corrected(float rate, float theta, int I);
  void read_rates(Table<float, 100>& rate, int FIRST, const char* purpose, Label label);
  float first_card_rates();
  void read_loads(Table<float, 100>& load, const FieldList& line);
  void chloride_or_bod_loads(float THKA);
  void deficit_loads(float THKA);
  float changed_load(float punched);
  // WRITE
  void put_row(int I, const float* v, int n);
  void list_rows(int N);
  // STORE
  float saturation(int I);
  void results_block();
  OxygenTable& start_table(TableKind kind);
  void oxygen_line(OxygenTable& table, int I);

  Deck* deck_ = nullptr;
  Listing* listing_ = nullptr;
  ReadTrace* trace_ = nullptr;
  FieldHook* hook_ = nullptr;
  ReadContext context_;
  RunRecord stored_;
  const LoadChanges* load_changes_ = nullptr;
  size_t bod_loads_taken_ = 0;  // load cards of the BOD runs read so far
};

}  // namespace estmod
