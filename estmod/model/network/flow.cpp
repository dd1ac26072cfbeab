// FLOW: the flow continuity check. Lists every section whose six slot flows,
// taken with their signs, do not add up to zero; changes nothing.
#include "estmod/cards/fieldlist.h"
#include "estmod/model/program.h"
#include "estmod/model/units.h"

namespace estmod {
namespace {

constexpr const FieldList& kNewPage = field_list<"('1')">;
constexpr const FieldList& kExcess = field_list<"('       SECTION ',I3,' HAS AN EXCESS FLOW   OF ',F12.5,' CFS')">;

}  // namespace

void Program::FLOW() {
  int IFIRST = 0;
  for (int I = 1; I <= NSEC; ++I) {
    float QSUM = ARRAY(I, 3) + ARRAY(I, 6) + ARRAY(I, 9) + ARRAY(I, 12) + ARRAY(I, 15) + ARRAY(I, 18);
    QSUM = QSUM / kMgdPerCfs;  // MGD back to CFS
    if (QSUM - 0.001f >= 0.0f || QSUM + 0.001f <= 0.0f) {
      if (IFIRST == 0) {
        write(kNewPage);
        IFIRST = 1;
      }
      write(kExcess, I, QSUM);
      notes.flows.add(I, QSUM);
    }
  }
}

}  // namespace estmod
