// A test that owns a program: the model state and routines of one execution,
// fresh for every test, whose routines run on decks and listings in memory.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "estmod/model/program.h"
#include "tests/support/deck_fixture.h"

namespace estmod::testing {

// A program whose routines a test calls: the helpers of a test file that
// set up or run its tables derive from it.
class ProgramUnderTest : public Program {
 protected:
  // A memory deck and listing connected to this program, then routine().
  Capture call_with_deck(const std::string& deck, const std::function<void()>& routine) {
    return testing::call_with_deck(*this, deck, routine);
  }
};

// Base is ::testing::Test or ::testing::TestWithParam<...>; P the program
// with the helpers of the test file. The test's body names the tables and
// routines of its own program: NSEC, AC, DATA().
template <class Base = ::testing::Test, class P = ProgramUnderTest>
class WithProgram : public Base, public P {};

using ProgramTest = WithProgram<>;

}  // namespace estmod::testing
