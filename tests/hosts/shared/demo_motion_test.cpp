// The demo's jogs in a block of its real size: nothing is written until the
// configuration is loaded and the machine released; a jog is started with
// its parameters and then the active byte, stopped after its time, and
// started the other way once the engine has cleared active.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/shared/demo_motion.h"

namespace quarn::hosts {
namespace {

using namespace demo_block;

class DemoMotionTest : public ::testing::Test {
 protected:
  DemoMotionTest() : block_(kBlockSize, 0) {}

  int32_t Word(int axis, int field) const {
    int32_t v;
    std::memcpy(&v, &block_[kAxisRecords + kAxisRecordSize * axis + field], 4);
    return v;
  }
  uint8_t Byte(int axis, int field) const { return block_[kAxisRecords + kAxisRecordSize * axis + field]; }
  void SetByte(int axis, int field, uint8_t v) { block_[kAxisRecords + kAxisRecordSize * axis + field] = v; }
  void Release() {
    block_[kConfiguredFlag] = 1;
    block_[kEmergencyFlag] = 0;
  }

  std::vector<uint8_t> block_;
};

TEST_F(DemoMotionTest, WaitsForConfigurationAndRelease) {
  DemoMotion motion;
  motion.Add({1, 2000, 1000});
  const std::vector<uint8_t> before = block_;
  motion.Tick(block_.data(), 0);  // never configured
  block_[kConfiguredFlag] = 1;
  block_[kEmergencyFlag] = 1;
  motion.Tick(block_.data(), 100);  // latched
  EXPECT_EQ(block_, [&] {
    auto b = before;
    b[kConfiguredFlag] = 1;
    b[kEmergencyFlag] = 1;
    return b;
  }());
}

TEST_F(DemoMotionTest, JogsTurnsAndRestartsAfterALatch) {
  DemoMotion motion;
  motion.Add({1, 2000, 1000});  // Y
  Release();
  motion.Tick(block_.data(), 0);
  EXPECT_EQ(Byte(1, kJogActive), 1);
  EXPECT_EQ(Word(1, kJogSpeed), 2000 * 256);
  EXPECT_EQ(Word(1, kJogTarget), 2000 * 256);
  EXPECT_EQ(Word(1, kJogAccel), 2000 * 256 / 12500);
  EXPECT_EQ(Word(1, kJogDirection), 1);
  EXPECT_EQ(Byte(1, kJogStop), 0);
  EXPECT_EQ(Byte(0, kJogActive), 0) << "only the axis asked for";

  motion.Tick(block_.data(), 999);
  EXPECT_EQ(Byte(1, kJogStop), 0) << "not before its time";
  motion.Tick(block_.data(), 1000);
  EXPECT_EQ(Byte(1, kJogStop), 1);
  EXPECT_EQ(Byte(1, kJogActive), 1) << "the engine clears active, not the demo";

  SetByte(1, kJogActive, 0);  // the engine has decelerated and stopped
  motion.Tick(block_.data(), 1100);
  EXPECT_EQ(Byte(1, kJogActive), 1);
  EXPECT_EQ(Word(1, kJogDirection), 0) << "back the other way";
  EXPECT_EQ(Byte(1, kJogStop), 0);

  // A latch drops the jog; after the release it starts again, from its
  // full time, in the direction it had.
  block_[kEmergencyFlag] = 1;
  SetByte(1, kJogActive, 0);
  motion.Tick(block_.data(), 1200);
  EXPECT_EQ(Byte(1, kJogActive), 0);
  block_[kEmergencyFlag] = 0;
  motion.Tick(block_.data(), 5000);
  EXPECT_EQ(Byte(1, kJogActive), 1);
  EXPECT_EQ(Word(1, kJogDirection), 0);
  motion.Tick(block_.data(), 5999);
  EXPECT_EQ(Byte(1, kJogStop), 0);
}

TEST_F(DemoMotionTest, OutOfRangeJogsAreLeftOut) {
  DemoMotion motion;
  motion.Add({6, 100, 1000});  // the spindle record is not an axis here
  motion.Add({-1, 100, 1000});
  motion.Add({0, 0, 1000});
  motion.Add({0, 25001, 1000});
  EXPECT_TRUE(motion.Empty());
  motion.Add({5, 25000, 1000});
  motion.Add({5, 10, 1000});  // replaces the first
  Release();
  motion.Tick(block_.data(), 0);
  EXPECT_EQ(Word(5, kJogSpeed), 10 * 256);
  EXPECT_EQ(Word(5, kJogAccel), 1) << "never zero, which would mean at once";
}

}  // namespace
}  // namespace quarn::hosts
