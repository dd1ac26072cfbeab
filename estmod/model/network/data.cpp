// DATA: the network input deck. Reads the system card, the interface, length,
// depth, temperature and volume cards; scales, completes every interface that
// only one side describes, converts to model units and prints the network.
#include "estmod/cards/fieldlist.h"
#include "estmod/model/network_stop.h"
#include "estmod/model/program.h"
#include "estmod/model/units.h"

namespace estmod {
namespace {

constexpr const FieldList& kSystemCard = field_list<"(10A4,3I3,3X,4F7.0)">;
constexpr const FieldList& kSystem = field_list<
    "('1'//40X,10A4////10X,'**SYSTEM PARAMETERS**'//10X,'NUMBER OF SECTIONS = ',I4,25X,"
    "'IPRNT = ',I4/10X,'JCON = ',I4)">;
constexpr const FieldList& kScales = field_list<
    "(//10X,'**SCALE FACTORS**'//10X,'SCALE(1) = ',F10.3,4X,'SCALE(2) = ',F10.3,4X,"
    "'SCALE(3) = ',F10.3,4X,'SCALE(4) = ',F10.3)">;
constexpr const FieldList& kInterfaceCards = field_list<"(3(3F6.0,I3))">;
constexpr const FieldList& kZeroSegment = field_list<
    "(///28X,'ZERO SEGMENT NUMBER IN INTERFACE ',I3,'-',I3,' COMPUTATION DISCONTINUED')">;
constexpr const FieldList& kInterfaceHead = field_list<
    "('1',2X,'INTERFACE',5X,'AREA',7X,'E',8X,'Q ',2(6X,'INTERFACE',5X,'AREA',9X,'E',7X,'Q')/"
    "4X,'ROW-SEG',4X,'(FT**2)',2X,'(MI**2/D)',2X,'(CFS)',6X,'ROW-SEG',5X,'(FT**2)',2X,"
    "'(MI**2/D)',2X,'(CFS)',5X,'ROW-SEG',5X,'(FT**2)',2X,'(MI**2/D)',2X,'(CFS)')">;
constexpr const FieldList& kInterfaceLine = field_list<
    "('   (',I3,'-',I3,')',2X,F8.0,4X,F6.3,F8.1,2(5X,'(',I3,'-',I3,')',2X,F8.0,4X,F6.3,F8.1))">;
constexpr const FieldList& kLengthHead = field_list<
    "('1 CHARAC. LENGTHS OF SEGMENTS (FT) '///' INTERFACE  LENGTH    INTERFACE  LENGTH    "
    "INTERFACE  LENGTH    INTERFACE  LENGTH    INTERFACE  LENGTH    INTERFACE  LENGTH')">;
constexpr const FieldList& kLengthCard = field_list<"(6(I3,F10.0))">;
constexpr const FieldList& kLengthLine = field_list<"(6(I4,' -',I4,2X,F7.0,2X))">;
constexpr const FieldList& kEightReals = field_list<"(8F10.0)">;

constexpr int kLinesPerPage = 54;

// What the cards of DATA hold.
constexpr Label kTitle{"TITLE({1})", "four characters of the run title", "", "any text"};
constexpr Label kNsec{"NSEC", "number of sections", "", "1 to 100"};
constexpr Label kIprnt{"IPRNT", "print switch", "", "1 or more lists every run matrix before and after inversion"};
constexpr Label kJcon{"JCON", "run-sequence selector", "", "which runs STORE prints tables for"};
constexpr Label kScale[4] = {
    {"SCALE(1)", "scale factor of the interface areas", "", "multiplies every area; blank makes them 0"},
    {"SCALE(2)", "scale factor of the dispersion coefficients", "",
     "multiplies every dispersion, revised ones too; blank makes them 0"},
    {"SCALE(3)", "scale factor of the flows", "", "multiplies every flow, revised ones too; blank makes them 0"},
    {"SCALE(4)", "scale factor of the characteristic lengths", "", "multiplies every length; blank makes them 0"},
};
constexpr Label kArea{"AREA({1})", "area of slot {1} of section {2}", "ft2",
                      "before SCALE(1); nonzero needs a neighbour"};
constexpr Label kDispersion{"E({1})", "dispersion of slot {1} of section {2}", "mi2/day", "before SCALE(2)"};
constexpr Label kFlow{"Q({1})", "flow through slot {1} of section {2}", "ft3/s",
                      "positive leaving section {2}, before SCALE(3)"};
constexpr Label kNeighbour{"IARAY({2},{1})", "neighbour across slot {1} of section {2}", "",
                           "0 or blank empty, {2} the boundary, else the section on the other side"};
constexpr Label kToward{"NLA({2},{1})", "section toward which length {1} of section {2} applies", "",
                        "a neighbour, or {2} for the boundary"};
constexpr Label kLength{"LA({2},{1})", "characteristic length {1} of section {2}", "ft", "before SCALE(4)"};
constexpr Label kDepth{"H({1})", "depth of section {1}", "ft", ""};
constexpr Label kTemperature{"T({1})", "temperature of section {1}", "degrees C", ""};
constexpr Label kSecondTemperature{"T(2)", "temperature of section 2", "degrees C",
                                   "0 or blank gives every section T(1)"};
constexpr Label kUniformTemperature{"T({1})", "not used: T(2) is 0, so section {1} takes T(1)", "", ""};
constexpr Label kVolume{"VOL({1})", "volume of section {1}", "millions of ft3", ""};

}  // namespace

void Program::read_system_card() {
  In in(source(), kSystemCard, {"the system card"});
  for (int I = 1; I <= 10; ++I) in >> into(TITLE(I), kTitle, I);
  in >> into(NSEC, kNsec) >> into(IPRNT, kIprnt) >> into(JCON, kJcon);
  for (int I = 1; I <= 4; ++I) in >> into(SCALE(I), kScale[I - 1]);
  in.done();
  notes.system_card = true;

  Out o(listing(), kSystem);
  for (int I = 1; I <= 10; ++I) o << TITLE(I);
  o << NSEC << IPRNT << JCON;
  o.done();
  write(kScales, SCALE(1), SCALE(2), SCALE(3), SCALE(4));
}

void Program::clear_network() {
  for (int I = 1; I <= NSEC; ++I) {
    for (int K = 1; K <= 18; ++K) ARRAY(I, K) = 0.0f;
    for (int L = 1; L <= 6; ++L) LA(I, L) = 0.0f;
    for (int K = 1; K <= 6; ++K) IARAY(I, K) = 0;
  }
}

// The two interface cards of every section, scaled into ARRAY. An area with
// no neighbour cannot be placed in the network and ends the program.
void Program::read_interfaces() {
  Table<float, 6> AREA{"AREA"};
  Table<float, 6> E{"E"};
  Table<float, 6> Q{"Q"};
  for (int I = 1; I <= NSEC; ++I) {
    In in(source(), kInterfaceCards, {"interfaces of section {1}, slots {r}", I, 0, 1, 6, 3});
    for (int K = 1; K <= 6; ++K)
      in >> into(AREA(K), kArea, K, I) >> into(E(K), kDispersion, K, I) >> into(Q(K), kFlow, K, I) >>
          into(IARAY(I, K), kNeighbour, K, I);
    in.done();
    for (int K = 1; K <= 6; ++K) {
      if (AREA(K) != 0.0f && IARAY(I, K) < 1) {
        write(kZeroSegment, I, IARAY(I, K));
        throw area_without_neighbour(I, K, AREA(K), IARAY(I, K));
      }
      ARRAY(I, 3 * K - 2) = AREA(K) * SCALE(1);
      ARRAY(I, 3 * K - 1) = E(K) * SCALE(2);
      ARRAY(I, 3 * K) = Q(K) * SCALE(3);
    }
  }
}

// Every internal interface is given to the neighbour that lacks it: into the
// neighbour's first empty slot, unless an earlier slot already names I. The
// flow changes sign because it is positive out of the slot's own section.
void Program::mirror_interfaces() {
  for (int I = 1; I <= NSEC; ++I) {
    for (int K = 1; K <= 6; ++K) {
      const int J = IARAY(I, K);
      if (J <= 0 || J == I) continue;
      for (int L = 1; L <= 6; ++L) {
        if (IARAY(J, L) == 0) {
          ARRAY(J, 3 * L - 2) = ARRAY(I, 3 * K - 2);
          ARRAY(J, 3 * L - 1) = ARRAY(I, 3 * K - 1);
          ARRAY(J, 3 * L) = 0.0f - ARRAY(I, 3 * K);
          IARAY(J, L) = I;
          break;
        }
        if (IARAY(J, L) == I) break;
      }
    }
  }
}

// One line of three slots of section I, starting at slot K.
void Program::interface_line(int I, int K) {
  Out o(listing(), kInterfaceLine);
  for (int L = K; L <= K + 2; ++L)
    o << I << IARAY(I, L) << ARRAY(I, 3 * L - 2) << ARRAY(I, 3 * L - 1) << ARRAY(I, 3 * L);
  o.done();
}

void Program::print_interfaces() {
  write(kInterfaceHead);
  int LINE = 0;
  for (int I = 1; I <= NSEC; ++I) {
    interface_line(I, 1);
    interface_line(I, 4);
    LINE += 2;
    if (LINE == kLinesPerPage) {
      write(kInterfaceHead);
      LINE = 0;
    }
  }
}

// Each section's length card is printed as soon as it is read and scaled.
void Program::read_lengths() {
  write(kLengthHead);
  int LINE = 0;
  for (int I = 1; I <= NSEC; ++I) {
    In in(source(), kLengthCard, {"characteristic lengths of section {1}", I});
    for (int L = 1; L <= 6; ++L) in >> into(NLA(I, L), kToward, L, I) >> into(LA(I, L), kLength, L, I);
    in.done();
    for (int L = 1; L <= 6; ++L) LA(I, L) = LA(I, L) * SCALE(4);
    Out o(listing(), kLengthLine);
    for (int L = 1; L <= 6; ++L) o << I << NLA(I, L) << LA(I, L);
    o.done();
    LINE += 1;
    if (LINE == kLinesPerPage) {
      write(kLengthHead);
      LINE = 0;
    }
  }
}

// Depths, then temperatures and volumes. A blank second temperature gives the
// whole network the first one.
void Program::read_sections() {
  In depths(source(), kEightReals, {"depths of sections {r}", 0, 0, 1, NSEC, 8});
  for (int I = 1; I <= NSEC; ++I) depths >> into(H(I), kDepth, I);
  depths.done();

  In temps(source(), kEightReals, {"temperatures and volumes of sections {r}", 0, 0, 1, NSEC, 4});
  for (int I = 1; I <= NSEC; ++I)
    temps >> into(T(I), I == 2 ? kSecondTemperature : I > 2 && T(2) == 0.0f ? kUniformTemperature : kTemperature, I) >>
        into(VOL(I), kVolume, I);
  temps.done();

  if (T(2) == 0.0f)
    for (int I = 1; I <= NSEC; ++I) T(I) = T(1);
}

// Flows from CFS to MGD and volumes from millions of cubic feet to millions
// of gallons, for the sections of the network only.
void Program::convert_units() {
  for (int I = 1; I <= NSEC; ++I) {
    for (int K = 1; K <= 6; ++K) ARRAY(I, 3 * K) = ARRAY(I, 3 * K) * kMgdPerCfs;
    VOL(I) = VOL(I) * kGallonsPerCubicFoot;
  }
}

void Program::DATA() {
  read_system_card();
  clear_network();
  read_interfaces();
  mirror_interfaces();
  print_interfaces();
  read_lengths();
  read_sections();
  convert_units();
}

}  // namespace estmod
