// REVI: one revision set. Replaces the flow (NREV = 2) or else the dispersion
// coefficient of every slot of every section from the revision cards, then
// prints the new values in the units of the cards.
#include "estmod/cards/fieldlist.h"
#include "estmod/model/program.h"
#include "estmod/model/units.h"

namespace estmod {
namespace {

constexpr const FieldList& kRevisedHead = field_list<"('1',40X,'REVISED PARAMETER LIST'//)">;
constexpr const FieldList& kRevisionCard = field_list<"(12F5.0)">;
constexpr const FieldList& kDispersionHead = field_list<
    "(//50X,'NEW DISPERSIONS'/6X,5('INTERFACE',3X,'E',7X),'INTERFACE',3X,'E'/"
    "15X,5('(MI**2/DAY)',9X),'(MI**2/DAY)'//)">;
constexpr const FieldList& kFlowHead =
    field_list<"(//50X,'NEW FLOWS'/7X,6('INTERFACE',4X,'Q',6X)/18X,5('(CFS)',15X),'(CFS)'//)">;
constexpr const FieldList& kRevisedLine = field_list<"(3X,6(3X,I4,'-',I3,F9.3))">;
}  // namespace

// One card serves two sections: fields 1-6 the odd one, 7-12 the even one.
// Every card of the set is read before anything is printed.
void Program::read_set(bool flows) {
  Table<float, 12> REVIS{"REVIS"};
  int IR = 0;
  for (int I = 1; I <= NSEC; ++I) {
    if (I % 2 == 1) {
      const int last = I + 1 <= NSEC ? I + 1 : NSEC;
      In in(source(), kRevisionCard,
            {flows ? "revised flows of section{s} {r}" : "revised dispersions of section{s} {r}", 0, 0, I, last, 2});
      for (int M = 1; M <= 12; ++M) {
        const int section = I + (M - 1) / 6;
        const int slot = (M - 1) % 6 + 1;
        in >> into(REVIS(M), {flows ? Field::REVISED_Q : Field::REVISED_E, slot, section,
                              section > NSEC ? Use::Beyond : Use::Value});
      }
      in.done();
      IR = 0;
    }
    for (int K = 1; K <= 6; ++K) {
      IR += 1;
      if (flows)
        ARRAY(I, 3 * K) = (REVIS(IR) * SCALE(3)) * kMgdPerCfs;
      else
        ARRAY(I, 3 * K - 1) = REVIS(IR) * SCALE(2);
    }
  }
}

// The stored values divided by the factor applied on reading: the card
// values again, up to rounding.
void Program::print_set(bool flows) {
  write(flows ? kFlowHead : kDispersionHead);
  Table<float, 6> V{flows ? "Q" : "E"};
  for (int I = 1; I <= NSEC; ++I) {
    for (int K = 1; K <= 6; ++K)
      V(K) = flows ? ARRAY(I, 3 * K) / (SCALE(3) * kMgdPerCfs) : ARRAY(I, 3 * K - 1) / SCALE(2);
    Out o(listing(), kRevisedLine);
    for (int K = 1; K <= 6; ++K) o << I << IARAY(I, K) << V(K);
    o.done();
  }
}

void Program::REVI() {
  write(kRevisedHead);
  const bool flows = NREV == 2;
  read_set(flows);
  print_set(flows);
}

}  // namespace estmod
