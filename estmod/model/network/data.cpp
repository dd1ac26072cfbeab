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
constexpr const FieldList& kZeroSegment =
    field_list<"(///28X,'ZERO SEGMENT NUMBER IN INTERFACE ',I3,'-',I3,' COMPUTATION DISCONTINUED')">;
constexpr const FieldList& kInterfaceHead = field_list<
    "('1',2X,'INTERFACE',5X,'AREA',7X,'E',8X,'Q ',2(6X,'INTERFACE',5X,'AREA',9X,'E',7X,'Q')/"
    "4X,'ROW-SEG',4X,'(FT**2)',2X,'(MI**2/D)',2X,'(CFS)',6X,'ROW-SEG',5X,'(FT**2)',2X,"
    "'(MI**2/D)',2X,'(CFS)',5X,'ROW-SEG',5X,'(FT**2)',2X,'(MI**2/D)',2X,'(CFS)')">;
constexpr const FieldList& kInterfaceLine =
    field_list<"('   (',I3,'-',I3,')',2X,F8.0,4X,F6.3,F8.1,2(5X,'(',I3,'-',I3,')',2X,F8.0,4X,F6.3,F8.1))">;
constexpr const FieldList& kLengthHead = field_list<
    "('1 CHARAC. LENGTHS OF SEGMENTS (FT) '///' INTERFACE  LENGTH    INTERFACE  LENGTH    "
    "INTERFACE  LENGTH    INTERFACE  LENGTH    INTERFACE  LENGTH    INTERFACE  LENGTH')">;
constexpr const FieldList& kLengthCard = field_list<"(6(I3,F10.0))">;
constexpr const FieldList& kLengthLine = field_list<"(6(I4,' -',I4,2X,F7.0,2X))">;
constexpr const FieldList& kEightReals = field_list<"(8F10.0)">;

constexpr int kLinesPerPage = 54;

}  // namespace

void Program::read_system_card() {
  In in(source(), kSystemCard, {"the system card"});
  for (int I = 1; I <= 10; ++I) in >> into(TITLE(I), Field::TITLE, I);
  in >> into(NSEC, Field::NSEC) >> into(IPRNT, Field::IPRNT) >> into(JCON, Field::JCON);
  for (int I = 1; I <= 4; ++I) in >> into(SCALE(I), scale_field(I));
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
    In in(source(), kInterfaceCards, {"interfaces of section {1}, slot{s} {r}", I, 0, 1, 6, 3});
    for (int K = 1; K <= 6; ++K)
      in >> into(AREA(K), Field::AREA, K, I) >> into(E(K), Field::E, K, I) >> into(Q(K), Field::Q, K, I) >>
          into(IARAY(I, K), Field::IARAY, K, I);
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
    for (int L = 1; L <= 6; ++L) in >> into(NLA(I, L), Field::NLA, L, I) >> into(LA(I, L), Field::LA, L, I);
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
  In depths(source(), kEightReals, {"depths of section{s} {r}", 0, 0, 1, NSEC, 8});
  for (int I = 1; I <= NSEC; ++I) depths >> into(H(I), Field::H, I);
  depths.done();

  In temps(source(), kEightReals, {"temperatures and volumes of section{s} {r}", 0, 0, 1, NSEC, 4});
  // T(2), read before them, decides whether the temperatures after it are used.
  for (int I = 1; I <= NSEC; ++I)
    temps >> into(T(I), {Field::T, I, 0,
                         I == 2                  ? Use::Switch
                         : I > 2 && T(2) == 0.0f ? Use::Uniform
                                                 : Use::Value}) >>
        into(VOL(I), Field::VOL, I);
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
