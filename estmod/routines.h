// The routines of a run, called by the driver in a fixed order. None takes
// arguments or returns a result: each reads its own cards, works on the model
// state and writes its own blocks of the listing. A routine that must end the
// program throws a Stop.
#pragma once

#include "estmod/report/results.h"

namespace estmod {

void DATA();   // network input deck: sections, interfaces, lengths, depths, temperatures, volumes
void REVI();   // one set of dispersion or flow revisions
void FLOW();   // flow continuity check of every section
void SETUP();  // transport matrix AB, exchange and weight of every interface
void BCC();    // boundary list and boundary forcing FRCBC of a run
void RATE();   // rates, run matrix AC, loads W and right-hand side B of a run
void MATN();   // in-place inversion of AC, solution in B
void WRITE();  // listing of the run matrix, initial or inverted
void STORE();  // results of a run and the dissolved-oxygen tables

// What the last STORE printed, as plain values: its results block and the
// table after it, if any. The run numbers are the driver's to fill in.
const report::RunRecord& stored_run();

// Whether the run at hand is past the dissolved-oxygen table that kept the
// carbonaceous deficit (stage 4 on): its BOD and deficit are nitrogenous.
bool in_nitrogenous_pair();

}  // namespace estmod
