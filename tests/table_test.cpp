// Table bounds: every index outside the extent stops the run with the
// subscript diagnostic naming the table, the position, the value and the bound.
#include "estmod/table.h"

#include <gtest/gtest.h>

#include "estmod/state.h"
#include "estmod/stop.h"

namespace estmod {
namespace {

// Checks the limits of the model's tables from both sides: subscripts just or far outside must
// raise Stop, and the last valid ones must hold a value until reset_state clears it. This helper
// runs one access and turns its outcome into text, so a missing stop shows up as a mismatch with
// the expected diagnostic.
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
  reset_state();
  EXPECT_EQ(stop_message([] { W(101) = 1.0f; }),
            "Subscript #1 of the array W has value 101 which is greater than the upper bound of 100");
  EXPECT_EQ(stop_message([] { (void)XK1(-3); }),
            "Subscript #1 of the array XK1 has value -3 which is less than the lower bound of 1");
  EXPECT_EQ(stop_message([] { (void)IARAY(3, 7); }),
            "Subscript #2 of the array IARAY has value 7 which is greater than the upper bound of 6");
  // With both subscripts beyond the 18 columns and 100 rows, the diagnostic names the first one.
  EXPECT_EQ(stop_message([] { (void)ARRAY(101, 19); }),
            "Subscript #1 of the array ARRAY has value 101 which is greater than the upper bound of 100");
  EXPECT_EQ(stop_message([] { (void)INDEX(1, 0); }),
            "Subscript #2 of the array INDEX has value 0 which is less than the lower bound of 1");
}

TEST(Table, FullExtentIsUsableAndResetClearsIt) {
  reset_state();
  for (int I = 1; I <= 100; ++I) {
    AC(I, 100) = static_cast<float>(I);
    W(I) = 2.0f;
  }
  EXPECT_EQ(AC(100, 100), 100.0f);
  NSEC = 7;
  reset_state();
  EXPECT_EQ(AC(100, 100), 0.0f);
  EXPECT_EQ(W(1), 0.0f);
  // The reset covers plain counters as well as tables.
  EXPECT_EQ(NSEC, 0);
}

}  // namespace
}  // namespace estmod
