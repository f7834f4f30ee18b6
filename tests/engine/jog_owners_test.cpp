// Who owns each jog of a block, the start handshake, the lease around the
// jogs and the doorbell, on a block of our own; the engine's part (clearing
// jog active) is done by hand.
#include "engine/jog_owners.h"

#include <array>
#include <vector>

#include <gtest/gtest.h>

namespace quarn::engine {
namespace {

class Owner final : public JogOwner {
 public:
  void JogsEnded() override { ++ended; }
  int ended = 0;
};

class JogOwnersTest : public ::testing::Test {
 protected:
  EngineBlock Block() { return EngineBlock(block_.data()); }
  int32_t I32(int a, size_t field) { return Block().I32(AxisField(a, field)); }
  uint8_t Byte(int a, size_t field) { return Block().Byte(AxisField(a, field)); }
  uint32_t Lease() { return Block().U32(ext::kLease); }
  uint32_t Doorbell() { return Block().U32(ext::kDoorbell); }
  // As the engine does once an axis has stopped.
  void EngineEnds(int a) { Block().SetByte(AxisField(a, axis::kJogActive), 0); }

  alignas(8) std::array<uint8_t, kEngineBlockSize> block_{};
  int held_ = 0;
  JogOwners jogs_{block_.data(), [this] { ++held_; }};
  Owner pad_, dialog_;
};

TEST_F(JogOwnersTest, AStartWritesEveryFieldAndJogActiveOnIdleAxesOnly) {
  Block().SetByte(AxisField(2, axis::kJogStop), 1);
  ASSERT_TRUE(StartJogIfIdle(Block(), 2, {1, 1234, 40, 512000}));
  EXPECT_EQ(I32(2, axis::kJogDir), 1);
  EXPECT_EQ(I32(2, axis::kJogSpeed), 1234);
  EXPECT_EQ(I32(2, axis::kJogAccel), 40);
  EXPECT_EQ(I32(2, axis::kJogTarget), 512000);
  EXPECT_EQ(Byte(2, axis::kJogStop), 0);
  EXPECT_EQ(Byte(2, axis::kJogActive), 1);

  // Already active: nothing is written, not even the stop request.
  Block().SetByte(AxisField(2, axis::kJogStop), 1);
  EXPECT_FALSE(StartJogIfIdle(Block(), 2, {0, 9, 9, 9}));
  EXPECT_EQ(I32(2, axis::kJogDir), 1);
  EXPECT_EQ(I32(2, axis::kJogSpeed), 1234);
  EXPECT_EQ(Byte(2, axis::kJogStop), 1);
}

TEST_F(JogOwnersTest, AxesOutsideXToCTouchNothing) {
  const std::array<uint8_t, kEngineBlockSize> before = block_;
  for (int32_t a : {-1, 6, 7, 1000, -2147483647 - 1, 2147483647}) {
    EXPECT_FALSE(StartJogIfIdle(Block(), a, {1, 1, 1, 1})) << a;
    RequestJogStop(Block(), a);
    EXPECT_FALSE(jogs_.StartJog(pad_, a, {1, 1, 1, 1})) << a;
    jogs_.StopJog(a);
    EXPECT_EQ(jogs_.OwnerOf(a), nullptr);
  }
  jogs_.EndJogsOf(pad_);
  jogs_.EndAll();
  EXPECT_FALSE(jogs_.Tick());
  EXPECT_EQ(block_, before) << "the spindle record, the lease and the doorbell are left alone";
  EXPECT_EQ(held_, 0);
}

TEST_F(JogOwnersTest, TheLeaseIsLiveBeforeTheStartByteAndTheDoorbellRingsAfter) {
  ASSERT_TRUE(jogs_.StartJog(pad_, 0, {1, 100, 4, 100}));
  EXPECT_NE(Lease(), 0u);
  EXPECT_EQ(Byte(0, axis::kJogActive), 1);
  EXPECT_EQ(Doorbell(), 1u);
  EXPECT_EQ(held_, 1) << "the caller's timer is told to run";
  EXPECT_EQ(jogs_.OwnerOf(0), &pad_);
  jogs_.StopJog(0);
  EXPECT_EQ(Byte(0, axis::kJogStop), 1);
  EXPECT_EQ(Doorbell(), 2u);
}

// Each row: who starts what, then what ends it; which axes get their stop
// request, and whether the owners are told.
TEST_F(JogOwnersTest, EachEndStopsTheJogsItConcerns) {
  enum class End { ReleaseOfX, FaultOfPad, FaultOfDialog, All };
  const struct {
    const char* label;
    End end;
    std::array<uint8_t, 3> stops;  // X, Y, Z
    int padTold, dialogTold;
  } rows[] = {
      {"the pad's release stops X, whoever started it", End::ReleaseOfX, {1, 0, 0}, 0, 0},
      {"a fault of the pad ends its X and Y, not the dialog's Z", End::FaultOfPad, {1, 1, 0}, 0, 0},
      {"a fault of the dialog ends its Z only", End::FaultOfDialog, {0, 0, 1}, 0, 0},
      {"a control-wide end stops all and tells each owner once", End::All, {1, 1, 1}, 1, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.label);
    block_.fill(0);
    JogOwners jogs(block_.data(), {});
    Owner pad, dialog;
    ASSERT_TRUE(jogs.StartJog(pad, 0, {1, 1, 1, 1}));
    ASSERT_TRUE(jogs.StartJog(pad, 1, {1, 1, 1, 1}));
    ASSERT_TRUE(jogs.StartJog(dialog, 2, {1, 1, 1, 1}));
    switch (r.end) {
      case End::ReleaseOfX: jogs.StopJog(0); break;
      case End::FaultOfPad: jogs.EndJogsOf(pad); break;
      case End::FaultOfDialog: jogs.EndJogsOf(dialog); break;
      case End::All: jogs.EndAll(); break;
    }
    for (int a = 0; a < 3; ++a) EXPECT_EQ(Byte(a, axis::kJogStop), r.stops[size_t(a)]) << "axis " << a;
    EXPECT_EQ(pad.ended, r.padTold);
    EXPECT_EQ(dialog.ended, r.dialogTold);
    // An owner whose jogs were ended no longer owns them: its next fault
    // touches nothing, though the axes stay the control's until they stop.
    if (r.end == End::FaultOfPad) {
      Block().SetByte(AxisField(0, axis::kJogStop), 0);
      jogs.EndJogsOf(pad);
      EXPECT_EQ(Byte(0, axis::kJogStop), 0);
      EXPECT_EQ(jogs.OwnerOf(0), nullptr);
      EXPECT_TRUE(jogs.Running());
    }
  }
}

TEST_F(JogOwnersTest, TheLaterOfTwoOwnersIsRefusedAndTheStopOfEitherEndsTheJog) {
  ASSERT_TRUE(jogs_.StartJog(pad_, 0, {1, 100, 4, 100}));
  const uint32_t lease = Lease();
  EXPECT_FALSE(jogs_.StartJog(dialog_, 0, {0, 7, 7, 7}));
  EXPECT_EQ(I32(0, axis::kJogDir), 1) << "nothing of the refused start is written";
  EXPECT_EQ(Lease(), lease);
  EXPECT_EQ(jogs_.OwnerOf(0), &pad_);
  jogs_.EndJogsOf(dialog_);
  EXPECT_EQ(Byte(0, axis::kJogStop), 0) << "the refused owner's fault is not the pad's";
  jogs_.StopJog(0);  // the dialog's key release
  EXPECT_EQ(Byte(0, axis::kJogStop), 1);
}

TEST_F(JogOwnersTest, TheLeaseAdvancesWhileAJogRunsThroughItsRampAndIsZeroAfterTheLast) {
  ASSERT_TRUE(jogs_.StartJog(pad_, 0, {1, 1, 1, 1}));
  ASSERT_TRUE(jogs_.StartJog(dialog_, 3, {1, 1, 1, 1}));
  std::vector<uint32_t> seen{Lease()};
  jogs_.EndAll();  // stopping, not yet stopped: the ramp keeps the lease
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(jogs_.Tick());
    seen.push_back(Lease());
  }
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_NE(seen[i], seen[i - 1]) << "renewal " << i;
  EngineEnds(0);
  EXPECT_TRUE(jogs_.Tick()) << "A still runs";
  EXPECT_NE(Lease(), 0u);
  EngineEnds(3);
  EXPECT_FALSE(jogs_.Tick());
  EXPECT_EQ(Lease(), 0u);
  EXPECT_FALSE(jogs_.Running());
  // Quiet: the timer may stop; a new start holds a value other than the last.
  const uint32_t last = seen.back();
  ASSERT_TRUE(jogs_.StartJog(pad_, 0, {1, 1, 1, 1}));
  EXPECT_NE(Lease(), 0u);
  EXPECT_NE(Lease(), last);
}

TEST(NextLease, CountsAndSkipsZero) {
  const struct {
    uint32_t from, next;
  } rows[] = {{0, 1}, {1, 2}, {0x7FFFFFFF, 0x80000000}, {0xFFFFFFFE, 0xFFFFFFFF}, {0xFFFFFFFF, 1}};
  for (const auto& r : rows) EXPECT_EQ(NextLease(r.from), r.next) << r.from;
}

// A home request: its fields before the request byte, the lease until the
// engine clears the request, and a refusal while anything moves the axis.
TEST_F(JogOwnersTest, HomingHoldsTheLeaseUntilTheEngineClearsTheRequest) {
  const uint32_t bell = Doorbell();
  ASSERT_TRUE(jogs_.StartHoming(0, 1'500'000, 40));
  EXPECT_EQ(Block().I32(AxisExtField(0, ext::kStepDistance)), 1'500'000);
  EXPECT_EQ(I32(0, axis::kJogAccel), 40);
  EXPECT_EQ(Block().Byte(AxisExtField(0, ext::kHomeRequest)), 1);
  EXPECT_EQ(Doorbell(), bell + 1);
  EXPECT_EQ(held_, 1);
  EXPECT_NE(Lease(), 0u);
  EXPECT_TRUE(jogs_.Homing(0));
  EXPECT_FALSE(jogs_.StartJog(pad_, 0, {1, 1, 1, 1})) << "no jog under a homing";
  EXPECT_FALSE(jogs_.StartHoming(0, 1, 1)) << "no second request";
  EXPECT_TRUE(jogs_.Tick());
  Block().SetByte(AxisExtField(0, ext::kHomeRequest), 0);  // the engine ends it
  EXPECT_FALSE(jogs_.Tick());
  EXPECT_FALSE(jogs_.Homing(0));
  EXPECT_EQ(Lease(), 0u);

  // EndAll asks a homing to stop as it asks a jog.
  ASSERT_TRUE(jogs_.StartHoming(1, 10, 10));
  jogs_.EndAll();
  EXPECT_EQ(Byte(1, axis::kJogStop), 1);
}

TEST_F(JogOwnersTest, HomingIsRefusedWhileTheAxisMoves) {
  const struct {
    const char* label;
    size_t offset;
  } busy[] = {
      {"jog active", AxisField(2, axis::kJogActive)},
      {"step move requested", AxisExtField(2, ext::kStepRequest)},
      {"home requested by someone else", AxisExtField(2, ext::kHomeRequest)},
      {"the engine still moves it", AxisExtField(2, ext::kMotionState)},
  };
  for (const auto& b : busy) {
    SCOPED_TRACE(b.label);
    block_.fill(0);
    Block().SetByte(b.offset, 1);
    const std::array<uint8_t, kEngineBlockSize> before = block_;
    EXPECT_FALSE(jogs_.StartHoming(2, 100, 10));
    EXPECT_TRUE(before == block_) << "nothing written";
    EXPECT_FALSE(jogs_.Homing(2));
  }
  for (int32_t a : {-1, 6, 1000}) EXPECT_FALSE(jogs_.StartHoming(a, 100, 10)) << a;
}

}  // namespace
}  // namespace quarn::engine

namespace quarn::engine {
namespace {

// As the engine does when a step move has ended at rest.
void EngineEndsStep(const EngineBlock& b, int a) { b.SetByte(AxisExtField(a, ext::kStepRequest), 0); }

TEST_F(JogOwnersTest, AStepMoveWritesTheJogFieldsThenItsDistanceAndRequestButNoJogActive) {
  Block().SetByte(AxisField(0, axis::kJogStop), 1);
  ASSERT_TRUE(jogs_.StartStep(pad_, 0, {1, 1536, 40, 1536}, 100));
  EXPECT_EQ(I32(0, axis::kJogDir), 1);
  EXPECT_EQ(I32(0, axis::kJogSpeed), 1536);
  EXPECT_EQ(I32(0, axis::kJogTarget), 1536);
  EXPECT_EQ(I32(0, axis::kJogAccel), 40);
  EXPECT_EQ(Byte(0, axis::kJogStop), 0);
  EXPECT_EQ(Byte(0, axis::kJogActive), 0) << "a step move is no jog";
  EXPECT_EQ(Block().I32(AxisExtField(0, ext::kStepDistance)), 100);
  EXPECT_EQ(Block().Byte(AxisExtField(0, ext::kStepRequest)), 1);
  EXPECT_NE(Lease(), 0u);
  EXPECT_EQ(Doorbell(), 1u);
  EXPECT_EQ(held_, 1);
  EXPECT_EQ(jogs_.OwnerOf(0), &pad_);
}

TEST_F(JogOwnersTest, AStepMoveAndAJogExcludeEachOtherOnOneAxis) {
  ASSERT_TRUE(jogs_.StartStep(pad_, 1, {0, 10, 10, 10}, 5));
  EXPECT_FALSE(jogs_.StartJog(dialog_, 1, {1, 9, 9, 9})) << "a jog over a running step move";
  EXPECT_FALSE(jogs_.StartStep(dialog_, 1, {1, 9, 9, 9}, 7)) << "a second step move";
  EXPECT_EQ(Block().I32(AxisExtField(1, ext::kStepDistance)), 5);
  ASSERT_TRUE(jogs_.StartJog(dialog_, 2, {1, 9, 9, 9}));
  EXPECT_FALSE(jogs_.StartStep(pad_, 2, {1, 9, 9, 9}, 7)) << "a step move over a running jog";
  EXPECT_EQ(Block().Byte(AxisExtField(2, ext::kStepRequest)), 0);
  for (int32_t steps : {0, -1, -2147483647 - 1}) EXPECT_FALSE(jogs_.StartStep(pad_, 3, {1, 9, 9, 9}, steps)) << steps;
  EXPECT_FALSE(jogs_.StartStep(pad_, 6, {1, 9, 9, 9}, 7)) << "the spindle";
  EXPECT_EQ(Block().Byte(AxisExtField(3, ext::kStepRequest)), 0);
}

TEST_F(JogOwnersTest, TheLeaseHoldsUntilTheEngineClearsTheStepRequest) {
  ASSERT_TRUE(jogs_.StartStep(pad_, 0, {1, 10, 10, 10}, 5));
  const uint32_t first = Lease();
  EXPECT_TRUE(jogs_.Tick());
  EXPECT_NE(Lease(), first) << "renewed while the move runs";
  // A stop request ends it early, as a jog's does; the lease holds through the ramp.
  jogs_.StopJog(0);
  EXPECT_EQ(Byte(0, axis::kJogStop), 1);
  EXPECT_TRUE(jogs_.Tick());
  EngineEndsStep(Block(), 0);
  EXPECT_FALSE(jogs_.Tick());
  EXPECT_EQ(Lease(), 0u);
  EXPECT_EQ(jogs_.OwnerOf(0), nullptr);
  EXPECT_TRUE(jogs_.StartStep(pad_, 0, {1, 10, 10, 10}, 5)) << "idle again";
}

TEST_F(JogOwnersTest, EndAllStopsAStepMoveAndTellsItsOwner) {
  ASSERT_TRUE(jogs_.StartStep(pad_, 4, {1, 10, 10, 10}, 5));
  jogs_.EndAll();
  EXPECT_EQ(Byte(4, axis::kJogStop), 1);
  EXPECT_EQ(pad_.ended, 1);
}

}  // namespace
}  // namespace quarn::engine
