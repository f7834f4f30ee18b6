// A drag's speed update and the hot-key slots.
#include "widgets/jog_start.h"

#include <array>

#include <gtest/gtest.h>

namespace quarn::widgets {
namespace {

namespace eb = engine;

TEST(JogSpeed, ADragSpeedIsASingleWriteWhateverJogActiveSaysAndOnlyOnXToC) {
  alignas(8) std::array<uint8_t, eb::kEngineBlockSize> block{};
  const eb::EngineBlock b(block.data());
  b.SetByte(eb::AxisField(5, eb::axis::kJogActive), 1);
  WriteJogSpeed(b, 5, 4321);
  EXPECT_EQ(b.I32(eb::AxisField(5, eb::axis::kJogSpeed)), 4321);
  EXPECT_EQ(b.Byte(eb::AxisField(5, eb::axis::kJogActive)), 1) << "the pad never clears jog active";
  // The copy is taken after the valid write to axis 5, so a single byte changed by the calls below
  // shows up.
  std::array<uint8_t, eb::kEngineBlockSize> before = block;
  // Both ends of the int32_t range are tried because an offset worked out from them before the
  // range check could overflow. The minimum is written as a subtraction to keep the list's
  // elements all int.
  for (int32_t axis : {-1, 6, 7, -2147483647 - 1, 2147483647}) WriteJogSpeed(b, axis, 77);
  EXPECT_EQ(block, before) << "the spindle record and everything past the axes are left alone";
}

TEST(HotKeys, TheFirstSlotHoldingAKeyWins) {
  // Code 0x26 sits in slots 0 and 2. The search goes from the front, so the horizontal slot
  // answers and the vertical one is never reached.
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
  EXPECT_EQ(HotKeyPairFor({0, 0, 0, 0}, 0), std::nullopt);
  // A direction is 1 for a plus slot and 0 for a minus slot, whichever pair it belongs to.
  EXPECT_EQ(HotKeyDirection(kHotHorizontalPlus), 1);
  EXPECT_EQ(HotKeyDirection(kHotVerticalMinus), 0);
}

}  // namespace
}  // namespace quarn::widgets
