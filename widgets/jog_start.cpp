/*
 * Stores a drag's speed in an axis record and matches key codes against the four hot keys, by slot
 * or by axis pair.
 */
#include "widgets/jog_start.h"

#include "widgets/jog_geometry.h"

namespace quarn::widgets {

namespace eb = engine;

void WriteJogSpeed(const eb::EngineBlock& b, int32_t axis, int32_t speed) {
  if (IsJogAxis(axis)) b.SetI32(eb::AxisField(axis, eb::axis::kJogSpeed), speed);
}

std::optional<int> HotKeySlotFor(const HotKeys& keys, int32_t code) {
  // Unassigned slots hold 0, so without this test code 0 would match the first of them.
  if (code == 0) return std::nullopt;
  for (int slot = 0; slot < int(keys.size()); ++slot)
    if (keys[size_t(slot)] == code) return slot;
  return std::nullopt;
}

std::optional<JogPair> HotKeyPairFor(const HotKeys& keys, int32_t code) {
  if (code == 0) return std::nullopt;
  // Tested first to agree with HotKeySlotFor: a code held in slots 0 and 2 gives slot 0 there and
  // Horizontal here.
  if (code == keys[kHotHorizontalPlus] || code == keys[kHotHorizontalMinus]) return JogPair::Horizontal;
  if (code == keys[kHotVerticalPlus] || code == keys[kHotVerticalMinus]) return JogPair::Vertical;
  return std::nullopt;
}

}  // namespace quarn::widgets
