// FLOW: the sum of the six slot flows of every section, in CFS, reported when
// it reaches 0.001 in size; one new-page line before the first report only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"
#include "tests/support/deck_fixture.h"
#include "tests/support/program_fixture.h"

namespace estmod {
namespace {

using testing::call_with_deck;
using testing::Capture;
using testing::cards;
using testing::crlf;

constexpr float kMgd = 0.6463f;  // MGD per CFS, as the network input stores flows

struct Flow {
  int I, K;
  float mgd;
};

struct Flows : testing::ProgramUnderTest {
  std::string check(int nsec, const std::vector<Flow>& flows) {
    NSEC = nsec;
    for (const auto& f : flows) ARRAY(f.I, 3 * f.K) = f.mgd;
    return call_with_deck("", [&] { FLOW(); }).listing;
  }
};

class FlowCheck : public testing::WithProgram<::testing::Test, Flows> {};

// A chain of three sections carrying 10 CFS from the boundary of section 1
// to the boundary of section 3.
std::vector<Flow> balanced_chain() {
  return {{1, 1, 10.0f * kMgd}, {1, 2, -10.0f * kMgd}, {2, 1, -10.0f * kMgd},
          {2, 2, 10.0f * kMgd}, {3, 1, -10.0f * kMgd}, {3, 2, 10.0f * kMgd}};
}

struct BalanceCase {
  const char* what;
  int nsec;
  std::vector<Flow> flows;
  std::vector<std::string> listing;
};

class FlowBalance : public testing::WithProgram<::testing::TestWithParam<BalanceCase>, Flows> {};

TEST_P(FlowBalance, ReportsEverySectionOutOfBalanceAfterOneNewPageLine) {
  const BalanceCase& k = GetParam();
  EXPECT_EQ(check(k.nsec, k.flows), crlf(k.listing)) << k.what;
}

// 0.001 CFS as stored in MGD: the flow whose sum comes back to exactly
// 0.001f, and the next float below it, which comes back just under.
constexpr float kAtBound = 0x1.52d8ecp-11f;
constexpr float kBelowBound = 0x1.52d8eap-11f;

INSTANTIATE_TEST_SUITE_P(
    Cases, FlowBalance,
    ::testing::Values(BalanceCase{"balanced chain", 3, balanced_chain(), {}},
                      BalanceCase{"no sections", 0, {{1, 1, 5.0f}}, {}},
                      BalanceCase{"10 out, 9.5 in",
                                  2,
                                  {{2, 1, 10.0f * kMgd}, {2, 2, -9.5f * kMgd}},
                                  {"1", "       SECTION   2 HAS AN EXCESS FLOW   OF      0.50000 CFS"}},
                      BalanceCase{"more in than out",
                                  2,
                                  {{2, 1, 9.5f * kMgd}, {2, 2, -10.0f * kMgd}},
                                  {"1", "       SECTION   2 HAS AN EXCESS FLOW   OF     -0.50000 CFS"}},
                      BalanceCase{"exactly 0.001 out",
                                  1,
                                  {{1, 4, kAtBound}},
                                  {"1", "       SECTION   1 HAS AN EXCESS FLOW   OF      0.00100 CFS"}},
                      BalanceCase{"exactly 0.001 in",
                                  1,
                                  {{1, 4, -kAtBound}},
                                  {"1", "       SECTION   1 HAS AN EXCESS FLOW   OF     -0.00100 CFS"}},
                      BalanceCase{"just under 0.001", 2, {{1, 4, kBelowBound}, {2, 5, -kBelowBound}}, {}},
                      BalanceCase{"boundary flow missing, every slot counts",
                                  3,
                                  {{1, 1, 10.0f * kMgd},
                                   {2, 1, -10.0f * kMgd},
                                   {2, 2, 10.0f * kMgd},
                                   {3, 1, -10.0f * kMgd},
                                   {3, 6, 4.0f * kMgd}},
                                  {"1", "       SECTION   1 HAS AN EXCESS FLOW   OF     10.00000 CFS",
                                   "       SECTION   3 HAS AN EXCESS FLOW   OF     -6.00000 CFS"}}),
    testing::NamedByWhat{});

TEST_F(FlowCheck, RevisedFlowUnbalancesOnlyTheSectionItWasGivenTo) {
  // Section 1 takes 10 CFS from its boundary and passes it to section 2,
  // which is described only by the mirror copy and sends it out again.
  const Capture network =
      call_with_deck(cards({
                         "REVISED FLOW                              2  0  3        1.     1.     1.     1.",
                         " 1000.   0.5   10.  2  500.   1.0  -10.  1",
                         "",
                         "                       500.   1.0   10.  2",
                         "",
                         "  2     5000.  1     2500.",
                         "  1     5000.  2     2500.",
                         "       10.       10.",
                         "       20.        1.       20.        1.",
                     }),
                     [&] { DATA(); });
  ASSERT_FALSE(network.stop.has_value());
  EXPECT_EQ(call_with_deck("", [&] { FLOW(); }).listing, "");

  NREV = 2;
  // Section 1 now sends 12 CFS toward section 2; section 2 still takes in 10.
  const Capture revision = call_with_deck(cards({"  12. -10.                     -10.  10."}), [&] { REVI(); });
  ASSERT_FALSE(revision.stop.has_value());
  EXPECT_EQ(call_with_deck("", [&] { FLOW(); }).listing,
            crlf({"1", "       SECTION   1 HAS AN EXCESS FLOW   OF      2.00000 CFS"}));
}

}  // namespace
}  // namespace estmod
