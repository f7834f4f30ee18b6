// The rules both engines apply to their motion, on plain values with a fake
// clock: the lease and the faults that end motion early.
#include "driver/motion_rules.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarn::driver {
namespace {

namespace eb = quarn::engine;

struct Read {
  int64_t atMs;
  uint32_t lease;
  LeaseVerdict verdict;
};

struct LeaseCase {
  const char* name;
  std::vector<Read> reads;
};

void PrintTo(const LeaseCase& c, std::ostream* os) { *os << c.name; }

class LeaseTable : public ::testing::TestWithParam<LeaseCase> {};

TEST_P(LeaseTable, VerdictAtEveryRead) {
  LeaseWatch watch;
  for (const Read& r : GetParam().reads) {
    SCOPED_TRACE(::testing::Message() << "at " << r.atMs << " ms, lease " << r.lease);
    EXPECT_EQ(WatchLease(watch, r.lease, r.atMs * 1000), r.verdict);
  }
}

constexpr auto N = LeaseVerdict::None, H = LeaseVerdict::Held, L = LeaseVerdict::Lapsed;

INSTANTIATE_TEST_SUITE_P(
    Lease, LeaseTable,
    ::testing::Values(
        // Hosts that write jog fields by hand never lease: nothing ever lapses.
        LeaseCase{"ZeroIsNoLease", {{0, 0, N}, {1000, 0, N}, {100000, 0, N}}},
        // A renewal every 50 ms, as the control's timer makes them.
        LeaseCase{"RenewedInTime", {{0, 1, H}, {50, 2, H}, {100, 3, H}, {150, 4, H}, {400, 5, H}}},
        // The user-interface thread was busy for 100 ms, then 240 ms: late, but within the bound.
        LeaseCase{"RenewedLateButInTime", {{0, 1, H}, {100, 1, H}, {110, 2, H}, {349, 2, H}, {350, 3, H}}},
        // A frozen host: the same value for 250 ms.
        LeaseCase{"UnchangedForTheBoundLapses", {{0, 7, H}, {249, 7, H}, {250, 7, L}, {900, 7, L}}},
        // The host comes back (SIGCONT): the lease holds again, but only a new press starts a jog.
        LeaseCase{"AdvancesAgainAfterALapse", {{0, 7, H}, {300, 7, L}, {1300, 8, H}, {1400, 9, H}}},
        // The engine slept for a second while the lease stood: lapsed at the first read after.
        LeaseCase{"StaleAfterAQuietSpell", {{0, 5, H}, {1000, 5, L}}},
        // The control ended its motion (0), then leases anew: counted from the new value.
        LeaseCase{"ZeroForgetsTheOldLease", {{0, 5, H}, {300, 0, N}, {900, 5, H}, {1100, 5, H}, {1150, 5, L}}},
        // A counter that wraps is a change like any other.
        LeaseCase{"WrapIsAChange", {{0, 0xFFFFFFFF, H}, {200, 1, H}, {400, 2, H}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MotionGuard, FaultsEndOnlyTheMotionTheyConcern) {
  MotionGuard guard;
  guard.Watch(0, 0);
  for (int a = 0; a < eb::axis::kCount; ++a) EXPECT_EQ(guard.Verdict(a), eb::ext::kNotEarly) << a;

  // The host goes while X moves: X ends as host gone, Y (still) may start later.
  std::array<bool, eb::axis::kCount> moving{};
  moving[0] = true;
  guard.HostGone(moving);
  EXPECT_EQ(guard.Verdict(0), eb::ext::kHostGone);
  EXPECT_EQ(guard.Verdict(1), eb::ext::kNotEarly);
  guard.Ended(0);
  EXPECT_EQ(guard.Verdict(0), eb::ext::kNotEarly) << "a motion that began after the stop is not ended by it";

  // A lapsed lease ends every axis's motion, and a host gone is reported before it.
  guard.Watch(3, 0);
  guard.HostGone(moving);
  guard.Watch(3, 300000);
  EXPECT_EQ(guard.Verdict(0), eb::ext::kHostGone);
  EXPECT_EQ(guard.Verdict(5), eb::ext::kLeaseLapsed);
  guard.Watch(4, 310000);
  EXPECT_EQ(guard.Verdict(5), eb::ext::kNotEarly);

  // Axis numbers from outside are bounded.
  EXPECT_EQ(guard.Verdict(-1), eb::ext::kNotEarly);
  EXPECT_EQ(guard.Verdict(eb::axis::kCount), eb::ext::kNotEarly);
  guard.Ended(99);
}

// Limits: a period's levels and the axis's direction in, what is refused
// and whether the e-stop latches out.
struct LimitRead {
  bool plus, minus;
  int direction;  // +1 "++", -1 "--", 0 still
  bool refusePlus, refuseMinus, latch;
};

struct LimitCase {
  const char* name;
  bool onePin, override;
  std::vector<LimitRead> reads;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.name; }

class LimitTable : public ::testing::TestWithParam<LimitCase> {};

TEST_P(LimitTable, VerdictAtEveryRead) {
  const LimitCase& c = GetParam();
  LimitWatch watch;
  int n = 0;
  for (const LimitRead& r : c.reads) {
    SCOPED_TRACE(::testing::Message() << "read " << n++);
    const LimitVerdict v = WatchLimits(watch, LimitLevels{r.plus, r.minus, c.onePin, c.override}, r.direction);
    EXPECT_EQ(v.refusePlus, r.refusePlus);
    EXPECT_EQ(v.refuseMinus, r.refuseMinus);
    EXPECT_EQ(v.latchEstop, r.latch);
  }
}

constexpr bool T = true, F = false;

INSTANTIATE_TEST_SUITE_P(
    Limits, LimitTable,
    ::testing::Values(
        LimitCase{"NoSwitchActive", F, F, {{F, F, 1, F, F, F}, {F, F, -1, F, F, F}}},
        // Moving "++" onto the plus switch: refused and latched; backing off "--" runs.
        LimitCase{"PlusTripTowardIt", F, F, {{F, F, 1, F, F, F}, {T, F, 1, T, F, T}, {T, F, -1, T, F, F}}},
        LimitCase{"MinusTripTowardIt", F, F, {{F, F, -1, F, F, F}, {F, T, -1, F, T, T}, {F, T, 1, F, T, F}}},
        // The override silences the latch, never the refusal.
        LimitCase{"OverrideOnlySilencesTheLatch", F, T, {{F, F, 1, F, F, F}, {T, F, 1, T, F, F}}},
        // A switch touched while moving away (a bump) refuses, but it was not driven onto.
        LimitCase{"TripWhileMovingAway", F, F, {{F, F, -1, F, F, F}, {T, F, -1, T, F, F}}},
        // Active at the first read, or already active when the e-stop is released: no new latch.
        LimitCase{"ActiveFromTheStart", F, F, {{T, F, 1, T, F, F}, {T, F, 1, T, F, F}}},
        LimitCase{"ActiveAtAReleaseDoesNotLatchAgain",
                  F,
                  F,
                  {{F, F, 1, F, F, F}, {T, F, 1, T, F, T}, {T, F, 0, T, F, F}, {T, F, 1, T, F, F}}},
        LimitCase{"EachNewTripLatches",
                  F,
                  F,
                  {{F, F, 1, F, F, F}, {T, F, 1, T, F, T}, {F, F, 1, F, F, F}, {T, F, 1, T, F, T}}},
        // Both switches in series on one pin: the way it tripped is refused, the other backs off.
        LimitCase{"OnePinTripMovingMinus", T, F, {{F, F, -1, F, F, F}, {T, T, -1, F, T, T}, {T, T, 1, F, T, F}}},
        LimitCase{"OnePinTripMovingPlus", T, F, {{F, F, 1, F, F, F}, {T, T, 1, T, F, T}, {T, T, -1, T, F, F}}},
        // The way unknown (at start, or at rest): either way runs.
        LimitCase{"OnePinActiveAtStart", T, F, {{T, T, 0, F, F, F}, {T, T, 1, F, F, F}, {T, T, -1, F, F, F}}},
        LimitCase{"OnePinTrippedAtRest", T, F, {{F, F, 0, F, F, F}, {T, T, 0, F, F, F}, {T, T, 1, F, F, F}}},
        LimitCase{"OnePinClearedThenTrippedTheOtherWay",
                  T,
                  F,
                  {{F, F, -1, F, F, F}, {T, T, -1, F, T, T}, {F, F, 1, F, F, F}, {T, T, 1, T, F, T}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LimitStop, TheReasonNamesTheSwitchInTheWay) {
  const LimitVerdict plus{true, false, false}, minus{false, true, false};
  EXPECT_EQ(LimitStop(plus, 1), eb::ext::kPlusLimit);
  EXPECT_EQ(LimitStop(plus, -1), eb::ext::kNotEarly);
  EXPECT_EQ(LimitStop(minus, -1), eb::ext::kMinusLimit);
  EXPECT_EQ(LimitStop(minus, 0), eb::ext::kNotEarly);
}

// Homing as a state machine: each row one period (the switch's level after
// it, the steps moved, a fault) and the phase and direction after it.
struct HomeRead {
  bool home;
  int64_t moved;
  HomeFaults faults;
  HomePhase phase;
  int direction;
};

struct HomeCase {
  const char* name;
  int direction;
  int64_t bound;
  std::vector<HomeRead> reads;
  eb::ext::StopReason reason;
};

void PrintTo(const HomeCase& c, std::ostream* os) { *os << c.name; }

class HomeTable : public ::testing::TestWithParam<HomeCase> {};

TEST_P(HomeTable, PhaseAndDirectionAtEveryPeriod) {
  const HomeCase& c = GetParam();
  HomingSequence h;
  h.Start(c.direction, c.bound);
  EXPECT_EQ(h.Phase(), HomePhase::Search);
  EXPECT_EQ(h.Direction(), c.direction);
  int n = 0;
  for (const HomeRead& r : c.reads) {
    SCOPED_TRACE(::testing::Message() << "period " << n++);
    EXPECT_EQ(h.Advance(r.home, r.moved, r.faults), r.phase);
    EXPECT_EQ(h.Direction(), r.direction);
  }
  EXPECT_EQ(h.Reason(), c.reason);
}

using P = HomePhase;
const HomeFaults kNone{};

INSTANTIATE_TEST_SUITE_P(
    Homing, HomeTable,
    ::testing::Values(
        // "--" search, the switch found, backed off "++" until it lets go.
        HomeCase{"SearchLatchDone",
                 -1,
                 1000,
                 {{false, -50, kNone, P::Search, -1},
                  {true, -20, kNone, P::Latch, 1},
                  {true, 5, kNone, P::Latch, 1},
                  {false, 3, kNone, P::Done, 0},
                  {false, 0, kNone, P::Done, 0}},
                 eb::ext::kNotEarly},
        HomeCase{"PlusSearch",
                 1,
                 1000,
                 {{true, 10, kNone, P::Latch, -1}, {false, -2, kNone, P::Done, 0}},
                 eb::ext::kNotEarly},
        // The bound travelled without the switch: not found.
        HomeCase{"NotFound",
                 -1,
                 100,
                 {{false, -60, kNone, P::Search, -1}, {false, -40, kNone, P::Failed, 0}},
                 eb::ext::kHomeNotFound},
        // Each abort ends homing with its reason, in either moving phase.
        HomeCase{"StopRequest",
                 -1,
                 1000,
                 {{false, -5, HomeFaults{true, eb::ext::kNotEarly}, P::Failed, 0}},
                 eb::ext::kNotEarly},
        HomeCase{"Estop", -1, 1000, {{false, -5, HomeFaults{false, eb::ext::kEstop}, P::Failed, 0}}, eb::ext::kEstop},
        HomeCase{"LimitDuringLatch",
                 1,
                 1000,
                 {{true, 5, kNone, P::Latch, -1}, {true, -1, HomeFaults{false, eb::ext::kMinusLimit}, P::Failed, 0}},
                 eb::ext::kMinusLimit},
        HomeCase{"LeaseLapsed",
                 1,
                 1000,
                 {{false, 5, HomeFaults{false, eb::ext::kLeaseLapsed}, P::Failed, 0}},
                 eb::ext::kLeaseLapsed},
        // Once over, a period changes nothing.
        HomeCase{"FailedStaysFailed",
                 1,
                 1,
                 {{false, 1, kNone, P::Failed, 0}, {true, 0, kNone, P::Failed, 0}},
                 eb::ext::kHomeNotFound}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quarn::driver
