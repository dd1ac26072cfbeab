// Table bounds: every index outside the extent stops the run with the
// subscript diagnostic naming the table, the position, the value and the bound.
#include "estmod/cards/table.h"

#include <gtest/gtest.h>

#include <memory>

#include "estmod/cards/stop.h"
#include "estmod/model/state.h"

namespace estmod {
namespace {

std::string stop_message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Stop& s) {
    EXPECT_EQ(s.status, kExitSubscript);
    return s.message;
  }
  return "no stop";
}

TEST(Table, IndicesOutsideTheExtentStopWithTheirDiagnostic) {
  auto s = std::make_unique<State>();
  EXPECT_EQ(stop_message([&] { s->W(101) = 1.0f; }),
            "Subscript #1 of the array W has value 101 which is greater than the upper bound of 100");
  EXPECT_EQ(stop_message([&] { (void)s->XK1(-3); }),
            "Subscript #1 of the array XK1 has value -3 which is less than the lower bound of 1");
  EXPECT_EQ(stop_message([&] { (void)s->IARAY(3, 7); }),
            "Subscript #2 of the array IARAY has value 7 which is greater than the upper bound of 6");
  EXPECT_EQ(stop_message([&] { (void)s->ARRAY(101, 19); }),
            "Subscript #1 of the array ARRAY has value 101 which is greater than the upper bound of 100");
  EXPECT_EQ(stop_message([&] { (void)s->INDEX(1, 0); }),
            "Subscript #2 of the array INDEX has value 0 which is less than the lower bound of 1");
}

TEST(Table, FullExtentIsUsableAndEveryNewStateStartsAtZero) {
  auto used = std::make_unique<State>();
  for (int I = 1; I <= 100; ++I) {
    used->AC(I, 100) = static_cast<float>(I);
    used->W(I) = 2.0f;
  }
  used->NSEC = 7;
  EXPECT_EQ(used->AC(100, 100), 100.0f);
  // A second state shares nothing with the first.
  auto fresh = std::make_unique<State>();
  EXPECT_EQ(fresh->AC(100, 100), 0.0f);
  EXPECT_EQ(fresh->W(1), 0.0f);
  EXPECT_EQ(fresh->NSEC, 0);
  EXPECT_EQ(used->W(1), 2.0f);
}

// The matrices' entries come from the allocator: memory a state leaves behind
// may be handed to the next one, which must still see zeros everywhere.
TEST(Table, AStateAfterAnotherIsEndedStartsAtZero) {
  for (int round = 0; round < 3; ++round) {
    auto s = std::make_unique<State>();
    long nonzero = 0;
    for (int I = 1; I <= 100; ++I)
      for (int J = 1; J <= 100; ++J) {
        nonzero += s->AB(I, J) != 0.0f || s->AC(I, J) != 0.0f;
        s->AB(I, J) = 1.5f;
        s->AC(I, J) = -2.5f;
      }
    for (int I = 1; I <= 100; ++I)
      for (int K = 1; K <= 18; ++K) {
        nonzero += s->ARRAY(I, K) != 0.0f;
        s->ARRAY(I, K) = 3.0f;
      }
    EXPECT_EQ(nonzero, 0) << "round " << round;
  }
}

}  // namespace
}  // namespace estmod
