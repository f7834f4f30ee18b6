// The jog handshake in the axis records and the hot-key slots.
#include "widgets/jog_start.h"

#include <array>

#include <gtest/gtest.h>

namespace quarn::widgets {
namespace {

namespace eb = engine;

// Block() builds a new view over the same bytes on each call, so what one call writes the next one
// reads. The tests compare what lands in the fields with their own copies of the numbers.
class JogStartTest : public ::testing::Test {
 protected:
  eb::EngineBlock Block() { return eb::EngineBlock(block_.data()); }
  int32_t I32(int a, size_t field) { return Block().I32(eb::AxisField(a, field)); }
  uint8_t Byte(int a, size_t field) { return Block().Byte(eb::AxisField(a, field)); }

  // Zeroed for each test, because gtest builds a new fixture every time; jog active therefore
  // starts at 0 and the axis is idle.
  alignas(8) std::array<uint8_t, eb::kEngineBlockSize> block_{};
};

TEST_F(JogStartTest, AStartWritesEveryFieldAndJogActiveOnIdleAxesOnly) {
  Block().SetByte(eb::AxisField(2, eb::axis::kJogStop), 1);
  // The four numbers go to direction, speed, acceleration and target in that order. The stop
  // request set beforehand shows that a start also clears it.
  ASSERT_TRUE(StartJogIfIdle(Block(), 2, {1, 1234, 40, 512000}));
  EXPECT_EQ(I32(2, eb::axis::kJogDir), 1);
  EXPECT_EQ(I32(2, eb::axis::kJogSpeed), 1234);
  EXPECT_EQ(I32(2, eb::axis::kJogAccel), 40);
  EXPECT_EQ(I32(2, eb::axis::kJogTarget), 512000);
  EXPECT_EQ(Byte(2, eb::axis::kJogStop), 0);
  EXPECT_EQ(Byte(2, eb::axis::kJogActive), 1);

  // Already active: nothing is written, not even the stop request.
  Block().SetByte(eb::AxisField(2, eb::axis::kJogStop), 1);
  // Each number differs from the first start's, so a single stray write would show up below.
  EXPECT_FALSE(StartJogIfIdle(Block(), 2, {0, 9, 9, 9}));
  EXPECT_EQ(I32(2, eb::axis::kJogDir), 1);
  EXPECT_EQ(I32(2, eb::axis::kJogSpeed), 1234);
  EXPECT_EQ(Byte(2, eb::axis::kJogStop), 1);
}

TEST_F(JogStartTest, AxesOutsideXToCTouchNothing) {
  const std::array<uint8_t, eb::kEngineBlockSize> before = block_;
  // 0 to 5 are X to C, so 6 is the first index past them. The two 32-bit extremes would overflow
  // if an offset were computed before the range check.
  for (int32_t axis : {-1, 6, 7, 1000, -2147483647 - 1, 2147483647}) {
    EXPECT_FALSE(StartJogIfIdle(Block(), axis, {1, 1, 1, 1})) << axis;
    RequestJogStop(Block(), axis);
    WriteJogSpeed(Block(), axis, 77);
  }
  EXPECT_EQ(block_, before) << "the spindle record and everything past the axes are left alone";
}

TEST_F(JogStartTest, StopAndDragSpeedAreSingleWritesWhateverJogActiveSays) {
  Block().SetByte(eb::AxisField(5, eb::axis::kJogActive), 1);
  WriteJogSpeed(Block(), 5, 4321);
  RequestJogStop(Block(), 5);
  EXPECT_EQ(I32(5, eb::axis::kJogSpeed), 4321);
  EXPECT_EQ(Byte(5, eb::axis::kJogStop), 1);
  EXPECT_EQ(Byte(5, eb::axis::kJogActive), 1) << "the pad never clears jog active";
}

TEST(HotKeys, TheFirstSlotHoldingAKeyWins) {
  const HotKeys keys = {0x26, 0x28, 0x26, 0x41};  // Up twice: horizontal plus takes it
  EXPECT_EQ(HotKeySlotFor(keys, 0x26), kHotHorizontalPlus);
  EXPECT_EQ(HotKeySlotFor(keys, 0x28), kHotHorizontalMinus);
  EXPECT_EQ(HotKeySlotFor(keys, 0x41), kHotVerticalMinus);
  EXPECT_EQ(HotKeySlotFor(keys, 0x42), std::nullopt);
  EXPECT_EQ(HotKeyPairFor(keys, 0x26), JogPair::Horizontal);
  EXPECT_EQ(HotKeyPairFor(keys, 0x41), JogPair::Vertical);
  EXPECT_EQ(HotKeyPairFor(keys, 0x42), std::nullopt);
  // An empty slot is no key: code 0 matches nothing.
  EXPECT_EQ(HotKeySlotFor({0, 0, 0, 0}, 0), std::nullopt);
  // A plain comparison would find 0 in the first slot and report the horizontal pair.
  EXPECT_EQ(HotKeyPairFor({0, 0, 0, 0}, 0), std::nullopt);
  EXPECT_EQ(HotKeyDirection(kHotHorizontalPlus), 1);
  EXPECT_EQ(HotKeyDirection(kHotVerticalMinus), 0);
}

}  // namespace
}  // namespace quarn::widgets
